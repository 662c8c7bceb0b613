/* Loads the shared library the way an outside host does (LoadLibraryA /
 * GetProcAddress on Windows, dlopen / dlsym elsewhere) and runs a table of
 * calls against the inputs make_inputs wrote. Each case checks its status,
 * its reported size and what happened to the output file; every output and
 * the log are then compared byte for byte across platforms by the driver.
 *
 *   host LIBRARY INPUT_DIR OUTPUT_DIR   (writes OUTPUT_DIR/log.txt)
 *
 * Exits 0 only when every case held. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dpx2raw.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

typedef int32_t(DPX2RAW_CALL* convert_fn)(const char*, char*, int32_t, int32_t, int32_t, int32_t,
                                          int32_t*, int32_t*);

static convert_fn load_convert(const char* library) {
    void (*sym)(void) = NULL;
#if defined(_WIN32)
    /* The build passes Unix-style paths; LoadLibraryA wants backslashes. */
    char native[1024];
    snprintf(native, sizeof native, "%s", library);
    for (char* c = native; *c; ++c)
        if (*c == '/') *c = '\\';
    HMODULE h = LoadLibraryA(native);
    if (!h) {
        fprintf(stderr, "LoadLibraryA(%s) failed: error %lu\n", library, GetLastError());
        return NULL;
    }
    FARPROC p = GetProcAddress(h, "convert");
    if (!p) {
        fprintf(stderr, "GetProcAddress(convert) failed: error %lu\n", GetLastError());
        return NULL;
    }
    memcpy(&sym, &p, sizeof sym);
#else
    void* h = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        fprintf(stderr, "dlopen(%s) failed: %s\n", library, dlerror());
        return NULL;
    }
    void* p = dlsym(h, "convert");
    if (!p) {
        fprintf(stderr, "dlsym(convert) failed: %s\n", dlerror());
        return NULL;
    }
    memcpy(&sym, &p, sizeof sym);
#endif
    convert_fn f;
    memcpy(&f, &sym, sizeof f);
    return f;
}

/* -1 when missing. Outputs here stay far below 2 GiB, so ftell's long is enough. */
static long file_size(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return -1;
    long n = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -2;
    fclose(f);
    return n;
}

static int same_bytes(const char* a, const char* b) {
    FILE* fa = fopen(a, "rb");
    FILE* fb = fopen(b, "rb");
    int same = fa && fb;
    while (same) {
        int ca = getc(fa), cb = getc(fb);
        if (ca != cb) same = 0;
        if (ca == EOF || cb == EOF) break;
    }
    if (fa) fclose(fa);
    if (fb) fclose(fb);
    return same;
}

static long frame_bytes(int32_t format, long w, long h) {
    if (format == format_yuv420) return w * h + 2 * ((w + 1) / 2) * ((h + 1) / 2);
    return 3 * w * h;
}

enum { S = flag_size_suffix, C = flag_centre_crop, A = flag_align16 };

struct Case {
    const char* name;
    const char* input;  /* in INPUT_DIR; NULL passes a NULL input_path */
    const char* output; /* in OUTPUT_DIR, several cases may append to one; NULL passes NULL */
    int32_t flags, target_height, target_width, format;
    int32_t status, width, height; /* width and height expected on success only */
    const char* suffixed;          /* the output name after the call, when it changes */
    const char* same_as;           /* an earlier output this one must equal */
};

static const struct Case cases[] = {
    /* Every layout, both byte orders, with the product mark (353 x 289). */
    {"mark_be_444", "be_353x289.dpx", "mark_be_444.yuv", 0, 0, 0, 0, 3, 353, 289, NULL, NULL},
    {"mark_be_420", "be_353x289.dpx", "mark_be_420.yuv", 0, 0, 0, 1, 3, 353, 289, NULL, NULL},
    {"mark_be_rgb", "be_353x289.dpx", "mark_be_rgb.rgb", 0, 0, 0, 2, 3, 353, 289, NULL, NULL},
    {"mark_le_444", "le_353x289.dpx", "mark_le_444.yuv", 0, 0, 0, 0, 3, 353, 289, NULL,
     "mark_be_444.yuv"},
    {"mark_le_420", "le_353x289.dpx", "mark_le_420.yuv", 0, 0, 0, 1, 3, 353, 289, NULL,
     "mark_be_420.yuv"},
    {"mark_le_rgb", "le_353x289.dpx", "mark_le_rgb.rgb", 0, 0, 0, 2, 3, 353, 289, NULL,
     "mark_be_rgb.rgb"},
    {"format_below_0", "be_353x289.dpx", "fmt_m1.yuv", 0, 0, 0, -1, 3, 353, 289, NULL,
     "mark_be_444.yuv"},
    {"format_above_2", "be_353x289.dpx", "fmt_5.rgb", 0, 0, 0, 5, 3, 353, 289, NULL,
     "mark_be_rgb.rgb"},
    {"unknown_flag_bits", "be_353x289.dpx", "flags_8.yuv", 8 | 64, 0, 0, 1, 3, 353, 289, NULL,
     "mark_be_420.yuv"},
    /* Random colours over a 1280 x 720 frame: the mark and the HD badge. */
    {"hd_be_444", "be_1280x720.dpx", "hd_be_444.yuv", 0, 0, 0, 0, 3, 1280, 720, NULL, NULL},
    {"hd_be_420", "be_1280x720.dpx", "hd_be_420.yuv", 0, 0, 0, 1, 3, 1280, 720, NULL, NULL},
    {"hd_be_rgb", "be_1280x720.dpx", "hd_be_rgb.rgb", 0, 0, 0, 2, 3, 1280, 720, NULL, NULL},
    {"hd_le_444", "le_1280x720.dpx", "hd_le_444.yuv", 0, 0, 0, 0, 3, 1280, 720, NULL,
     "hd_be_444.yuv"},
    {"hd_le_420", "le_1280x720.dpx", "hd_le_420.yuv", 0, 0, 0, 1, 3, 1280, 720, NULL,
     "hd_be_420.yuv"},
    {"hd_le_rgb", "le_1280x720.dpx", "hd_le_rgb.rgb", 0, 0, 0, 2, 3, 1280, 720, NULL,
     "hd_be_rgb.rgb"},
    /* Odd sizes: chroma blocks cut at the edges, no mark. */
    {"odd_444", "le_37x19.dpx", "odd_444.yuv", 0, 0, 0, 0, 3, 37, 19, NULL, NULL},
    {"odd_420", "le_37x19.dpx", "odd_420.yuv", 0, 0, 0, 1, 3, 37, 19, NULL, NULL},
    {"odd_rgb", "le_37x19.dpx", "odd_rgb.rgb", 0, 0, 0, 2, 3, 37, 19, NULL, NULL},
    /* Scaling, down below the mark's threshold and up past the badge's. */
    {"scale_down_444", "be_353x289.dpx", "scale_down_444.yuv", 0, 150, 200, 0, 3, 200, 150, NULL,
     NULL},
    {"scale_down_420", "be_353x289.dpx", "scale_down_420.yuv", 0, 150, 200, 1, 3, 200, 150, NULL,
     NULL},
    {"scale_up_420", "be_353x289.dpx", "scale_up_420.yuv", 0, 576, 720, 1, 3, 720, 576, NULL, NULL},
    {"scale_hd_up_420", "le_1280x720.dpx", "scale_hd_up_420.yuv", 0, 1080, 1920, 1, 3, 1920, 1080,
     NULL, NULL},
    {"scale_hd_down_rgb", "be_1280x720.dpx", "scale_hd_down.rgb", 0, 359, 641, 2, 3, 641, 359, NULL,
     NULL},
    {"scale_to_1x1", "le_37x19.dpx", "scale_1x1.yuv", 0, 1, 1, 0, 3, 1, 1, NULL, NULL},
    {"scale_one_row", "le_37x19.dpx", "scale_row.yuv", 0, 1, 80, 1, 3, 80, 1, NULL, NULL},
    /* Centred crops and the 16 alignment. */
    {"crop_hd_420", "be_1280x720.dpx", "crop_hd_420.yuv", C, 576, 704, 1, 3, 704, 576, NULL, NULL},
    {"crop_to_352x288", "be_353x289.dpx", "crop_352.yuv", C, 288, 352, 0, 3, 352, 288, NULL, NULL},
    {"crop_odd_rgb", "le_37x19.dpx", "crop_odd.rgb", C, 7, 9, 2, 3, 9, 7, NULL, NULL},
    {"align_source", "be_353x289.dpx", "align_src.yuv", A, 0, 0, 0, 3, 352, 288, NULL, NULL},
    {"align_request", "le_37x19.dpx", "align_req.yuv", A, 47, 33, 1, 3, 32, 32, NULL, NULL},
    {"align_crop", "be_1280x720.dpx", "align_crop.yuv", A | C, 500, 300, 0, 3, 288, 496, NULL,
     NULL},
    /* The size suffix, kept size and requested size. */
    {"suffix_keep", "be_353x289.dpx", "sfx.yuv", S, 0, 0, 1, 3, 353, 289, "sfx_353X289.yuv",
     "mark_be_420.yuv"},
    {"suffix_scaled", "be_353x289.dpx", "sfx.yuv", S, 150, 200, 1, 3, 200, 150, "sfx_200X150.yuv",
     "scale_down_420.yuv"},
    /* A sequence: frames appended back to back. */
    {"sequence_1", "be_353x289.dpx", "seq.yuv", 0, 0, 0, 1, 3, 353, 289, NULL, NULL},
    {"sequence_2", "le_1280x720.dpx", "seq.yuv", 0, 288, 352, 1, 3, 352, 288, NULL, NULL},
    {"sequence_3", "le_353x289.dpx", "seq.yuv", 0, 0, 0, 1, 3, 353, 289, NULL, NULL},
    /* Pixels that start 2.25 GiB into the file. */
    {"over_2gib_444", "over_2gib.dpx", "big_444.yuv", 0, 0, 0, 0, 3, 64, 64, NULL, NULL},
    {"over_2gib_420", "over_2gib.dpx", "big_420.yuv", 0, 0, 0, 1, 3, 64, 64, NULL, NULL},
    {"over_2gib_rgb", "over_2gib.dpx", "big_rgb.rgb", 0, 0, 0, 2, 3, 64, 64, NULL, NULL},
    {"over_2gib_scaled", "over_2gib.dpx", "big_scaled.yuv", 0, 50, 70, 1, 3, 70, 50, NULL, NULL},
    /* Failures. */
    {"missing_input", "missing.dpx", "f_missing.yuv", 0, 0, 0, 0, 1, 0, 0, NULL, NULL},
    {"missing_input_suffix", "missing.dpx", "f_missing2.yuv", S, 0, 0, 0, 1, 0, 0, NULL, NULL},
    {"bad_output_dir", "le_37x19.dpx", "no/such/dir/f.yuv", 0, 0, 0, 0, 2, 0, 0, NULL, NULL},
    {"bad_output_dir_suffix", "le_37x19.dpx", "no/such/dir/f.yuv", S, 0, 0, 0, 2, 0, 0,
     "no/such/dir/f_37X19.yuv", NULL},
    {"not_dpx", "not_dpx.dpx", "f_not_dpx.yuv", 0, 0, 0, 0, 4, 0, 0, NULL, NULL},
    {"header_under_780", "header_700.dpx", "f_header.yuv", 0, 0, 0, 1, 4, 0, 0, NULL, NULL},
    {"short_image", "short.dpx", "f_short.yuv", 0, 0, 0, 0, 6, 0, 0, NULL, NULL},
    {"short_image_huge_claim", "huge_claim.dpx", "f_huge.yuv", 0, 0, 0, 1, 6, 0, 0, NULL, NULL},
    {"height_without_width", "be_353x289.dpx", "f_h_only.yuv", 0, 16, 0, 0, 8, 0, 0, NULL, NULL},
    {"negative_scale", "be_353x289.dpx", "f_neg.yuv", 0, 16, -16, 1, 8, 0, 0, NULL, NULL},
    {"crop_too_large", "be_353x289.dpx", "f_crop.yuv", C, 300, 400, 0, 9, 0, 0, NULL, NULL},
    {"crop_too_tall", "le_37x19.dpx", "f_crop_tall.yuv", C, 20, 37, 2, 9, 0, 0, NULL, NULL},
    /* NULL paths: refused before the input is opened or the suffix written. */
    {"null_input", NULL, "f_null_in.yuv", 0, 0, 0, 1, 1, 0, 0, NULL, NULL},
    {"null_input_suffix", NULL, "f_null_in.yuv", S, 0, 0, 1, 1, 0, 0, NULL, NULL},
    {"null_output", "le_37x19.dpx", NULL, 0, 0, 0, 1, 2, 0, 0, NULL, NULL},
    {"null_output_suffix", "le_37x19.dpx", NULL, S, 0, 0, 1, 2, 0, 0, NULL, NULL},
    {"null_output_missing_input", "missing.dpx", NULL, 0, 0, 0, 1, 2, 0, 0, NULL, NULL},
    {"null_both", NULL, NULL, S, 0, 0, 1, 1, 0, 0, NULL, NULL},
    /* The output is the input, spelt from OUTPUT_DIR: 2, the DPX unchanged. Last, so a
     * write into the input could not change another case. */
    {"output_is_input", "le_37x19.dpx", "../in/le_37x19.dpx", 0, 0, 0, 1, 2, 0, 0, NULL, NULL},
    {"output_is_input_dotted", "be_353x289.dpx", "../in/./be_353x289.dpx", 0, 0, 0, 0, 2, 0, 0,
     NULL, NULL},
};

/* dpx2raw_status_name from C: each status by its name, others "unknown".
 * Returns how many differ; each line goes to the log. */
static int check_status_names(FILE* log) {
    static const char* const names[] = {"unknown",
                                        "status_input_unopened",
                                        "status_output_unopened",
                                        "status_ok",
                                        "status_not_dpx",
                                        "status_seek_failed",
                                        "status_short_image",
                                        "status_write_failed",
                                        "status_size_mismatch",
                                        "status_crop_too_large",
                                        "status_no_memory",
                                        "unknown"};
    int failed = 0;
    int32_t s;
    for (s = -1; s <= 11; ++s) {
        const char* want = s < 0 ? "unknown" : names[s];
        const char* got = dpx2raw_status_name(s);
        fprintf(log, "status_name %d %s\n", (int)s, got);
        if (strcmp(got, want) != 0) {
            ++failed;
            fprintf(stderr, "FAIL dpx2raw_status_name(%d): %s, expected %s\n", (int)s, got, want);
        }
    }
    if (strcmp(dpx2raw_status_name(INT32_MIN), "unknown") != 0 ||
        strcmp(dpx2raw_status_name(INT32_MAX), "unknown") != 0) {
        ++failed;
        fprintf(stderr, "FAIL dpx2raw_status_name: INT32_MIN or INT32_MAX has a name\n");
    }
    return failed;
}

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s LIBRARY INPUT_DIR OUTPUT_DIR\n", argv[0]);
        return 2;
    }
    convert_fn convert_call = load_convert(argv[1]);
    if (!convert_call) return 1;

    char log_path[1024];
    snprintf(log_path, sizeof log_path, "%s/log.txt", argv[3]);
    /* Binary mode: the logs are compared byte for byte with Linux's. */
    FILE* log = fopen(log_path, "wb");
    if (!log) {
        fprintf(stderr, "cannot write %s\n", log_path);
        return 1;
    }

    const size_t count = sizeof cases / sizeof cases[0];
    int failed = check_status_names(log);
    for (size_t i = 0; i < count; ++i) {
        const struct Case* c = &cases[i];
        char in[1024], out[1024 + dpx2raw_suffix_room], expect_path[1024], written[1024];
        /* A NULL output is checked under this name, which must stay missing. */
        const char* out_name = c->output ? c->output : "unnamed.yuv";
        snprintf(in, sizeof in, "%s/%s", argv[2], c->input ? c->input : "");
        snprintf(out, sizeof out, "%s/%s", argv[3], out_name);
        snprintf(expect_path, sizeof expect_path, "%s/%s", argv[3],
                 c->suffixed ? c->suffixed : out_name);
        const long before = file_size(expect_path);

        int32_t w = -7, h = -7;
        const int32_t status = convert_call(c->input ? in : NULL, c->output ? out : NULL, c->flags,
                                            c->target_height, c->target_width, c->format, &w, &h);
        const long after = file_size(expect_path);
        const char* rel = c->output ? out + strlen(argv[3]) + 1 : "NULL";
        fprintf(log, "%s status=%d width=%d height=%d output=%s bytes=%ld\n", c->name, (int)status,
                (int)w, (int)h, rel, after);

        char why[256] = "";
        long want_after;
        if (status_ok == c->status)
            want_after = (before < 0 ? 0 : before) + frame_bytes(c->format, c->width, c->height);
        else if (c->status == status_input_unopened || c->status == status_not_dpx ||
                 c->status == status_output_unopened)
            want_after = before; /* never touched */
        else
            want_after = before < 0 ? 0 : before; /* opened, unchanged */
        if (status != c->status)
            snprintf(why, sizeof why, "status %d, expected %d", (int)status, (int)c->status);
        else if (status == status_ok && (w != c->width || h != c->height))
            snprintf(why, sizeof why, "size %dx%d, expected %dx%d", (int)w, (int)h, (int)c->width,
                     (int)c->height);
        else if (status != status_ok && (w != -7 || h != -7))
            snprintf(why, sizeof why, "size written on failure: %dx%d", (int)w, (int)h);
        else if (strcmp(out, expect_path) != 0)
            snprintf(why, sizeof why, "output path became %s", rel);
        else if (after != want_after)
            snprintf(why, sizeof why, "output holds %ld bytes, expected %ld", after, want_after);
        else if (c->same_as) {
            snprintf(written, sizeof written, "%s/%s", argv[3], c->same_as);
            if (!same_bytes(expect_path, written))
                snprintf(why, sizeof why, "differs from %s", c->same_as);
        }
        if (why[0]) {
            ++failed;
            fprintf(stderr, "FAIL %s: %s\n", c->name, why);
        }
    }
    fclose(log);
    printf("host: %d passed, %d failed\n", (int)count - failed, failed);
    return failed ? 1 : 0;
}
