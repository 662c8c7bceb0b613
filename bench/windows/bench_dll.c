/* The DLL as a Windows host sees it, timed against the I/O floor built with
 * the same C runtime: fopen, one fread of the whole DPX file, fclose, then
 * fopen "ab", one fwrite of the frame's bytes, fclose, with every buffer
 * allocated once and reused (the floor's best case).
 *
 *   bench_dll DLL WORK_DIR [CASE]  prints one line per case (or for case
 *   <case> <DLL ms> <floor ms>     CASE, 0-3, alone): medians per frame
 *                                  over every round
 *
 * Frames are distinct files, read once before timing so both sides read
 * from the cache; DLL and floor alternate round by round. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "dpx2raw.h"

/* Has to match the exported convert in argument order and calling convention: the pointer comes
   from GetProcAddress, so the compiler cannot check it. */
typedef int32_t(DPX2RAW_CALL* convert_fn)(const char*, char*, int32_t, int32_t, int32_t, int32_t,
                                          int32_t*, int32_t*);

/* Enumerators rather than const ints, since C needs constant expressions for the sizes of the
   static arrays in main. */
enum { frames = 24, rounds = 9, width = 1920, height = 1080, header = 2048 };

static double now_ms(void) {
    /* The counter's frequency is fixed while the system runs, so it is queried once and kept. */
    static LARGE_INTEGER freq;
    LARGE_INTEGER t;
    if (!freq.QuadPart) QueryPerformanceFrequency(&freq);
    QueryPerformanceCounter(&t);
    return 1000.0 * (double)t.QuadPart / (double)freq.QuadPart;
}

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    /* Compares instead of subtracting: a difference of 0.4 ms cut to int would be 0 and make
       unequal times look equal. */
    return x < y ? -1 : x > y;
}

/* Sorts the caller's array in place, so the order of the samples is lost. With 24 frames and 9
   rounds n is 216, and the result is the mean of v[107] and v[108]. */
static double median(double* v, int n) {
    qsort(v, (size_t)n, sizeof *v, by_value);
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

static void die(const char* what) {
    fprintf(stderr, "bench_dll: %s\n", what);
    exit(1);
}

/* A big-endian 10-bit RGB frame of changing values, so no two files match. */
static void write_frame(const char* path, uint32_t seed, uint8_t* buf, size_t bytes) {
    memset(buf, 0, header);
    memcpy(buf, "SDPX", 4);
    /* Pairs of byte offset and value: where the pixels start, then width and height. */
    const uint32_t fields[3][2] = {{4, header}, {772, width}, {776, height}};
    for (int f = 0; f < 3; ++f)
        for (uint32_t i = 0; i < 4; ++i)
            buf[fields[f][0] + i] = (uint8_t)(fields[f][1] >> (24 - 8 * i));
    /* The shifts and xors below would keep a zero state at zero forever; seed 0 starts from 1. The
       multiplier is odd, so different seeds give different starting states. */
    uint32_t x = seed * 2654435761u + 1;
    for (size_t at = header; at < bytes; at += 4) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        /* Clears the two padding bits under the three 10-bit samples. */
        const uint32_t w = x & 0xFFFFFFFCu;
        buf[at] = (uint8_t)(w >> 24), buf[at + 1] = (uint8_t)(w >> 16);
        buf[at + 2] = (uint8_t)(w >> 8), buf[at + 3] = (uint8_t)w;
    }
    FILE* f = fopen(path, "wb");
    /* fclose is checked too, because buffered bytes may fail to reach the file only then. */
    if (!f || fwrite(buf, 1, bytes, f) != bytes || fclose(f) != 0) die("cannot write an input");
}

/* Returns the bytes read and leaves a short read to the caller: the warm-up loop ignores the
   count, the timed loop insists on the full size. */
static size_t read_whole(const char* path, uint8_t* buf, size_t room) {
    FILE* f = fopen(path, "rb");
    if (!f) die("cannot open an input");
    const size_t n = fread(buf, 1, room, f);
    fclose(f);
    return n;
}

/* out_w and out_h are the expected output size even without a resize; main compares them with the
   source size to decide whether to ask for one. */
struct Case {
    const char* name;
    int32_t format, out_w, out_h;
};

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: bench_dll DLL WORK_DIR [CASE]\n");
        return 2;
    }
    char native[1024];
    snprintf(native, sizeof native, "%s", argv[1]);
    for (char* c = native; *c; ++c)
        if (*c == '/') *c = '\\';
    HMODULE lib = LoadLibraryA(native);
    FARPROC p = lib ? GetProcAddress(lib, "convert") : NULL;
    if (!p) die("cannot load convert from the DLL");
    convert_fn convert_call;
    memcpy(&convert_call, &p, sizeof convert_call);

    const size_t in_bytes = header + (size_t)4 * width * height;
    uint8_t* in_buf = malloc(in_bytes);
    /* Three bytes a pixel at full size is the largest output of the cases below, so one buffer
       serves them all. */
    uint8_t* out_buf = malloc((size_t)3 * width * height);
    if (!in_buf || !out_buf) die("no memory");
    /* Touches every page now, so that the floor's first timed fwrite does not pay for mapping
       them. */
    memset(out_buf, 0x5a, (size_t)3 * width * height);
    char in_path[frames][512], out_dll[512], out_floor[512];
    for (int i = 0; i < frames; ++i) {
        snprintf(in_path[i], sizeof in_path[i], "%s/bench_%02d.dpx", argv[2], i);
        write_frame(in_path[i], (uint32_t)i, in_buf, in_bytes);
    }
    snprintf(out_dll, sizeof out_dll, "%s/bench_dll.raw", argv[2]);
    snprintf(out_floor, sizeof out_floor, "%s/bench_floor.raw", argv[2]);
    for (int i = 0; i < frames; ++i) read_whole(in_path[i], in_buf, in_bytes);

    const struct Case cases[] = {
        {"1920x1080 I420", format_yuv420, width, height},
        {"1920x1080 4:4:4", format_yuv444, width, height},
        {"1920x1080 RGB24", format_rgb24, width, height},
        {"1920x1080->1280x720 I420", format_yuv420, 1280, 720},
    };
    static double dll_ms[frames * rounds], floor_ms[frames * rounds];
    const size_t case_count = sizeof cases / sizeof cases[0];
    /* case_count doubles as the mark for "run them all". A negative CASE turns into a huge size_t
       and is refused by the range check. */
    const size_t only = argc == 4 ? (size_t)atoi(argv[3]) : case_count;
    if (argc == 4 && only >= case_count) die("no such case");
    for (size_t c = 0; c < case_count; ++c) {
        if (only != case_count && c != only) continue;
        const struct Case* k = &cases[c];
        const int scaled = k->out_w != width || k->out_h != height;
        const size_t px = (size_t)k->out_w * (size_t)k->out_h;
        /* Halves round up, so an odd width or height keeps its last chroma column or row. For
           1280x720 this is 640 * 360 = 230400, and the I420 frame takes 921600 + 2 * 230400 =
           1382400 bytes. */
        const size_t chroma = (size_t)((k->out_w + 1) / 2) * (size_t)((k->out_h + 1) / 2);
        const size_t out_bytes = k->format == format_yuv420 ? px + 2 * chroma : 3 * px;
        int n = 0;
        for (int r = 0; r < rounds; ++r) {
            /* The floor opens its file for appending, so without this the output would grow from
               round to round. In the first round there may be nothing to delete, and that failure
               is ignored. */
            DeleteFileA(out_dll);
            DeleteFileA(out_floor);
            for (int side = 0; side < 2; ++side) {
                const int dll = (side + r) % 2 == 0; /* who goes first alternates */
                for (int i = 0; i < frames; ++i) {
                    const double t0 = now_ms();
                    if (dll) {
                        char out[512 + dpx2raw_suffix_room];
                        int32_t w = 0, h = 0;
                        snprintf(out, sizeof out, "%s", out_dll);
                        /* Height goes before width, and 0 for both asks for the source size. */
                        const int32_t s = convert_call(in_path[i], out, 0, scaled ? k->out_h : 0,
                                                       scaled ? k->out_w : 0, k->format, &w, &h);
                        if (s != status_ok || w != k->out_w || h != k->out_h) die("convert failed");
                        dll_ms[n + i] = now_ms() - t0;
                    } else {
                        if (read_whole(in_path[i], in_buf, in_bytes) != in_bytes) die("short read");
                        FILE* f = fopen(out_floor, "ab");
                        if (!f || fwrite(out_buf, 1, out_bytes, f) != out_bytes || fclose(f) != 0)
                            die("cannot write the floor's output");
                        floor_ms[n + i] = now_ms() - t0;
                    }
                }
            }
            /* Advances only after both sides have run, so they fill the same slots n to n + 23 of
               their own arrays in each round. */
            n += frames;
        }
        /* Tabs separate the fields because the case names contain spaces. The flush below lets a
           reader on a pipe see each case as it finishes. */
        printf("%s\t%.2f\t%.2f\n", k->name, median(dll_ms, n), median(floor_ms, n));
        fflush(stdout);
    }
    DeleteFileA(out_dll);
    DeleteFileA(out_floor);
    for (int i = 0; i < frames; ++i) DeleteFileA(in_path[i]);
    return 0;
}
