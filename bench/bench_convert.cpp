// End-to-end benchmark: two tables from one run. Every row of the first
// converts a sequence of distinct DPX files (in the page cache) with dpx2raw's
// `convert` and with three anchors doing the same job: the bare I/O floor
// (read the file, append the output's bytes), a libyuv pipeline and the
// ffmpeg command line. Times are per-frame medians; the process is pinned to
// one core. It also reports how much one `convert` call allocates at its
// peak, through a counting operator new. The second, the sequence table,
// times whole `dpx2raw convert` and ffmpeg commands on all cores. The exit
// code is 0 whenever the run completes: the tables are a report, missed
// goals show as FAIL in them.

#include <libyuv.h>
#include <malloc.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "commands/sample.h"
#include "common/output_format.h"
#include "dpx2raw.h"
#include "dpx_writer.h"

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Counting allocator. The library allocates only through operator new, and it
// is linked statically, so these replacements see every byte it asks for.
// malloc_usable_size counts what malloc really hands out (slightly more than
// asked), so the figure errs on the strict side.

namespace {

size_t live_bytes = 0, peak_bytes = 0;  // one thread: no atomics needed

void* counted(void* p) {
    if (p) {
        live_bytes += malloc_usable_size(p);
        peak_bytes = std::max(peak_bytes, live_bytes);
    }
    return p;
}

void* alloc_plain(size_t n) { return counted(std::malloc(n ? n : 1)); }

void* alloc_aligned(size_t n, std::align_val_t a) {
    void* p = nullptr;
    const size_t align = std::max(size_t(a), sizeof(void*));
    return counted(posix_memalign(&p, align, n ? n : 1) == 0 ? p : nullptr);
}

void release(void* p) noexcept {
    if (!p) return;
    live_bytes -= malloc_usable_size(p);
    std::free(p);
}

void* or_throw(void* p) {
    if (!p) throw std::bad_alloc();
    return p;
}

}  // namespace

void* operator new(size_t n) { return or_throw(alloc_plain(n)); }
void* operator new[](size_t n) { return or_throw(alloc_plain(n)); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return alloc_plain(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return alloc_plain(n); }
void* operator new(size_t n, std::align_val_t a) { return or_throw(alloc_aligned(n, a)); }
void* operator new[](size_t n, std::align_val_t a) { return or_throw(alloc_aligned(n, a)); }
void* operator new(size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return alloc_aligned(n, a);
}
void* operator new[](size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return alloc_aligned(n, a);
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete(void* p, size_t) noexcept { release(p); }
void operator delete[](void* p, size_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }

namespace {

using clock_type = std::chrono::steady_clock;

// Enough rounds for stable medians while the whole run stays near 2 minutes;
// sequences long enough that a frame is out of the CPU caches when its turn
// comes again.
constexpr int rounds = 7, hd_frames = 12, sd_frames = 16;

// Named after the process, so two runs at once (or another benchmark's
// scratch folder) never delete each other's frames.
const fs::path scratch_dir =
    fs::temp_directory_path() / ("dpx2raw_bench." + std::to_string(getpid()));

[[noreturn]] void die(const std::string& message) {
    std::fprintf(stderr, "bench_convert: %s\n", message.c_str());
    std::error_code ec;
    fs::remove_all(scratch_dir, ec);
    std::exit(1);
}

double ms_since(clock_type::time_point t0) {
    return std::chrono::duration<double, std::milli>(clock_type::now() - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// ---------------------------------------------------------------------------
// Inputs: one directory of distinct frames per source size, byte order and
// content, written once and read once so every peer finds them cached.

struct FrameSet {
    fs::path dir;
    int width, height, frames;
    bool big_endian, random;
    size_t file_bytes = 0;
    std::vector<std::string> paths;
};

void write_random_frames(const FrameSet& s) {
    for (int i = 0; i < s.frames; ++i) {
        // Seeded per frame index, so both byte orders carry the same pictures.
        std::mt19937 rng(20240601u + unsigned(i));
        dpxtest::DpxFixture f;
        f.big_endian = s.big_endian;
        f.width = uint32_t(s.width);
        f.height = uint32_t(s.height);
        f.words.resize(size_t(s.width) * size_t(s.height));
        for (uint32_t& w : f.words) w = uint32_t(rng()) & ~3u;  // random R, G, B; padding bits 0
        dpxtest::write_dpx(s.paths[size_t(i)], f);
    }
}

FrameSet make_frame_set(const fs::path& root, int w, int h, int frames, bool big_endian,
                        bool random) {
    FrameSet s{root / "in", w, h, frames, big_endian, random, 0, {}};
    fs::remove_all(s.dir);
    fs::create_directories(s.dir);
    for (int i = 0; i < frames; ++i)
        s.paths.push_back((s.dir / dpxcli::sample_file_name(i)).string());
    if (random) {
        write_random_frames(s);
    } else {
        const std::string err = dpxcli::write_sample_sequence(
            {s.dir, frames, uint32_t(w), uint32_t(h), big_endian, {}, 0});
        if (!err.empty()) die(err);
    }
    s.file_bytes = fs::file_size(s.paths[0]);
    std::vector<char> buf(s.file_bytes);
    for (const std::string& p : s.paths) {
        if (fs::file_size(p) != s.file_bytes) die("frames of unequal size in " + s.dir.string());
        std::ifstream(p, std::ios::binary).read(buf.data(), std::streamsize(buf.size()));
    }
    return s;
}

// ---------------------------------------------------------------------------
// The cases and the peers.

struct Case {
    const char* name;
    int src_w, src_h, dst_w, dst_h;  // dst 0: no resize
    int format;
    double goal;    // ratio that must not be exceeded
    bool vs_floor;  // the goal is against the I/O floor, else the libyuv pipeline
};

struct Job {
    const FrameSet& in;
    const Case& c;
    int out_w, out_h;
    size_t out_bytes;
    std::string out_path;
    std::vector<char> out_buf;
};

// The path is copied back before every call, as a host does; the buffer has
// the room the API documents for a suffix, though no flag asks for one.
int32_t call_convert(Job& j, const std::string& input, int32_t* w, int32_t* h) {
    std::memcpy(j.out_buf.data(), j.out_path.c_str(), j.out_path.size() + 1);
    return convert(input.c_str(), j.out_buf.data(), 0, j.c.dst_h, j.c.dst_w, j.c.format, w, h);
}

void run_dpx2raw(Job& j, const std::string& input) {
    int32_t w, h;
    const int32_t s = call_convert(j, input, &w, &h);
    if (s != status_ok) die("convert(" + input + ") returned status " + std::to_string(s));
}

// Buffers shared by the anchors, sized once per row and reused across frames.
struct Buffers {
    std::vector<uint8_t> file, argb, scaled, out;
};

void read_whole(const std::string& path, std::vector<uint8_t>& buf, size_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) die("cannot open " + path);
    const size_t got = std::fread(buf.data(), 1, bytes, f);
    std::fclose(f);
    if (got != bytes) die("short read from " + path);
}

void append_whole(const std::string& path, const std::vector<uint8_t>& buf, size_t bytes) {
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) die("cannot open " + path);
    const size_t put = std::fwrite(buf.data(), 1, bytes, f);
    std::fclose(f);
    if (put != bytes) die("short write to " + path);
}

void run_floor(const Job& j, const std::string& input, Buffers& b, const std::string& out) {
    read_whole(input, b.file, j.in.file_bytes);
    append_whole(out, b.out, j.out_bytes);
}

// DPX words, once in native order, are R10:G10:B10:2 from the top bit; a
// shift by 2 gives AR30, which libyuv::AR30ToARGB turns into ARGB. Debian's
// libyuv has that row in plain C only (3-5 ms a 1080p frame, more than the
// whole pipeline should take), so this loop does the swap, the shift and
// AR30ToARGB's work in one vectorised pass, as a SIMD AR30ToARGB row would.
// Written as a plain loop for the vectoriser; the AVX2 clone is taken when
// the CPU has it, so the anchor is as fast as this pipeline can be.
template <bool swap>
[[gnu::always_inline]] inline void words_to_argb(const uint8_t* __restrict src,
                                                 uint32_t* __restrict dst, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, src + 4 * i, 4);
        if (swap) w = __builtin_bswap32(w);
        dst[i] = 0xFF000000u | (w >> 24) << 16 | ((w >> 14) & 0xFF) << 8 | ((w >> 4) & 0xFF);
    }
}

void to_argb_base(const uint8_t* src, uint32_t* dst, size_t n, bool big_endian) {
    big_endian ? words_to_argb<true>(src, dst, n) : words_to_argb<false>(src, dst, n);
}

[[gnu::target("avx2")]] void to_argb_avx2(const uint8_t* src, uint32_t* dst, size_t n,
                                          bool big_endian) {
    big_endian ? words_to_argb<true>(src, dst, n) : words_to_argb<false>(src, dst, n);
}

const bool have_avx2 = __builtin_cpu_supports("avx2");

// Writes `rows` rows of ARGB as rows y0.. of the output frame. y0 is even,
// so I420 chroma rows line up with the strip.
void encode_rows(const Job& j, const uint8_t* argb, int y0, int rows, uint8_t* frame) {
    const int ow = j.out_w, oh = j.out_h;
    const size_t luma = size_t(ow) * size_t(oh), first = size_t(ow) * size_t(y0);
    if (j.c.format == format_yuv420) {
        const int cw = (ow + 1) / 2, ch = (oh + 1) / 2;
        uint8_t* u = frame + luma + size_t(cw) * size_t(y0 / 2);
        libyuv::ARGBToI420(argb, ow * 4, frame + first, ow, u, cw, u + size_t(cw) * size_t(ch), cw,
                           ow, rows);
    } else if (j.c.format == format_yuv444) {
        uint8_t* y = frame + first;
        libyuv::ARGBToI444(argb, ow * 4, y, ow, y + luma, ow, y + 2 * luma, ow, ow, rows);
    } else {
        libyuv::ARGBToRAW(argb, ow * 4, frame + 3 * first, ow * 3, ow, rows);
    }
}

// Strips of rows small enough for the intermediates to stay in L2: the
// anchor then pays for libyuv's work, not for memory round trips of
// full-frame temporaries (about 1 ms a 1080p frame on this machine).
constexpr int strip_rows = 16;

void run_libyuv(const Job& j, const std::string& input, Buffers& b, const std::string& out) {
    const int w = j.in.width, h = j.in.height;
    read_whole(input, b.file, j.in.file_bytes);
    const uint8_t* header = b.file.data();
    const bool be = std::memcmp(header, "SDPX", 4) == 0;
    const uint32_t offset = be ? uint32_t(header[4]) << 24 | uint32_t(header[5]) << 16 |
                                     uint32_t(header[6]) << 8 | header[7]
                               : uint32_t(header[7]) << 24 | uint32_t(header[6]) << 16 |
                                     uint32_t(header[5]) << 8 | header[4];
    const bool resize = j.c.dst_w != 0;
    for (int y0 = 0; y0 < h; y0 += strip_rows) {
        const int rows = std::min(strip_rows, h - y0);
        const size_t at = size_t(4) * size_t(w) * size_t(y0);  // the strip's first byte
        // A resize needs the whole source frame; otherwise the strip goes straight out.
        uint8_t* argb = resize ? b.argb.data() + at : b.argb.data();
        (have_avx2 ? to_argb_avx2 : to_argb_base)(
            header + offset + at, reinterpret_cast<uint32_t*>(argb), size_t(w) * size_t(rows), be);
        if (!resize) encode_rows(j, argb, y0, rows, b.out.data());
    }
    if (resize) {
        libyuv::ARGBScale(b.argb.data(), w * 4, w, h, b.scaled.data(), j.out_w * 4, j.out_w,
                          j.out_h, libyuv::kFilterBilinear);
        encode_rows(j, b.scaled.data(), 0, j.out_h, b.out.data());
    }
    append_whole(out, b.out, j.out_bytes);
}

const bool have_ffmpeg = std::system("ffmpeg -version >/dev/null 2>&1") == 0;

// The whole sequence in one process; its per-frame time includes start-up,
// as a user running it per shot would see.
double run_ffmpeg(const Job& j, const std::string& out) {
    static const char* pix_fmt[] = {"yuv444p", "yuv420p", "rgb24"};
    std::string cmd = "ffmpeg -v error -nostdin -y -threads 1 -filter_threads 1 -f image2 -i '" +
                      (j.in.dir / "sample_%05d.dpx").string() + "'";
    if (j.c.dst_w)
        cmd += " -vf scale=" + std::to_string(j.c.dst_w) + ":" + std::to_string(j.c.dst_h) +
               ":flags=bilinear";
    cmd += std::string(" -pix_fmt ") + pix_fmt[j.c.format] + " -f rawvideo '" + out + "'";
    fs::remove(out);
    const auto t0 = clock_type::now();
    if (std::system(cmd.c_str()) != 0) die("ffmpeg failed: " + cmd);
    return ms_since(t0) / j.in.frames;
}

// ---------------------------------------------------------------------------
// One row: check every peer's output size, measure the peak of one call, then
// time all peers in interleaved rounds.

struct Row {
    const Case* c = nullptr;
    bool big_endian = true, random = false;
    double ours = 0, floor = 0, yuv = 0, ffmpeg = -1;  // ffmpeg -1: not available
    size_t peak = 0, limit = 0;
};

void check_size(const std::string& path, size_t expected, const char* who) {
    const size_t got = fs::file_size(path);
    if (got != expected)
        die(std::string(who) + " wrote " + std::to_string(got) + " bytes, expected " +
            std::to_string(expected));
}

Row run_row(const FrameSet& in, const Case& c, const fs::path& root) {
    const int ow = c.dst_w ? c.dst_w : in.width, oh = c.dst_h ? c.dst_h : in.height;
    Job j{in,
          c,
          ow,
          oh,
          size_t(dpx2raw::frame_bytes(uint32_t(ow), uint32_t(oh), c.format)),
          (root / "dpx2raw.raw").string(),
          {}};
    j.out_buf.resize(j.out_path.size() + 1 + dpx2raw_suffix_room);
    const std::string floor_out = (root / "floor.raw").string(),
                      yuv_out = (root / "libyuv.raw").string(),
                      ff_out = (root / "ffmpeg.raw").string();
    Buffers b;
    b.file.resize(in.file_bytes);
    b.argb.resize(4 * size_t(in.width) * size_t(c.dst_w ? in.height : strip_rows));
    b.scaled.resize(4 * size_t(ow) * size_t(oh));
    b.out.resize(j.out_bytes);

    // First frame once per peer: output sizes must agree before any timing.
    const auto remove_outputs = [&] {
        for (const std::string& p : {j.out_path, floor_out, yuv_out}) fs::remove(p);
    };
    remove_outputs();
    Row r;
    r.c = &c;
    r.big_endian = in.big_endian;
    r.random = in.random;
    int32_t w = 0, h = 0;
    const size_t base = live_bytes;
    peak_bytes = live_bytes;
    const int32_t s = call_convert(j, in.paths[0], &w, &h);
    r.peak = peak_bytes - base;
    r.limit = j.out_bytes + (size_t(2) << 20);
    if (s != status_ok) die("convert(" + in.paths[0] + ") returned status " + std::to_string(s));
    if (w != ow || h != oh) die("convert wrote " + std::to_string(w) + "x" + std::to_string(h));
    check_size(j.out_path, j.out_bytes, "dpx2raw");
    run_floor(j, in.paths[0], b, floor_out);
    check_size(floor_out, j.out_bytes, "the I/O floor");
    run_libyuv(j, in.paths[0], b, yuv_out);
    check_size(yuv_out, j.out_bytes, "the libyuv pipeline");
    if (have_ffmpeg) {
        run_ffmpeg(j, ff_out);
        check_size(ff_out, j.out_bytes * size_t(in.frames), "ffmpeg");
    }

    std::vector<double> ours, floor, yuv, ff;
    for (int round = 0; round < rounds; ++round) {
        remove_outputs();
        // The starting peer rotates, so none always follows the same neighbour.
        for (int k = 0; k < 4; ++k) {
            const int peer = (round + k) % 4;
            if (peer == 3) {
                if (have_ffmpeg) ff.push_back(run_ffmpeg(j, ff_out));
                continue;
            }
            for (const std::string& input : in.paths) {
                const auto t0 = clock_type::now();
                if (peer == 0)
                    run_dpx2raw(j, input);
                else if (peer == 1)
                    run_floor(j, input, b, floor_out);
                else
                    run_libyuv(j, input, b, yuv_out);
                (peer == 0 ? ours : peer == 1 ? floor : yuv).push_back(ms_since(t0));
            }
        }
    }
    r.ours = median(ours);
    r.floor = median(floor);
    r.yuv = median(yuv);
    if (have_ffmpeg) r.ffmpeg = median(ff);
    return r;
}

std::string cpu_model() {
    std::ifstream f("/proc/cpuinfo");
    for (std::string line; std::getline(f, line);)
        if (line.rfind("model name", 0) == 0) return line.substr(line.find(':') + 2);
    return "unknown CPU";
}

// The one libyuv step the anchor cannot speed up, shown on its own so the
// libyuv column can be read against it.
double ar30_to_argb_ms() {
    const int w = 1920, h = 1080;
    std::vector<uint8_t> ar30(size_t(4) * w * h, 0x5a), argb(ar30.size());
    std::vector<double> t;
    for (int i = 0; i < 9; ++i) {
        const auto t0 = clock_type::now();
        libyuv::AR30ToARGB(ar30.data(), w * 4, argb.data(), w * 4, w, h);
        t.push_back(ms_since(t0));
    }
    return median(t);
}

void print_table(std::vector<Row> rows, size_t core) {
    std::printf(
        "CPU: %s, pinned to core %zu, one thread; libyuv word loop: %s; "
        "libyuv::AR30ToARGB alone: %.2f ms a 1080p frame\n",
        cpu_model().c_str(), core, have_avx2 ? "AVX2" : "baseline SIMD", ar30_to_argb_ms());
    std::printf(
        "Columns: ms per frame, medians of %d rounds over each sequence (1080p: %d frames, 576p: "
        "%d);\n"
        "  dpx2raw = one convert call; floor = fopen+fread whole DPX+fclose, fopen+fwrite output "
        "bytes+fclose;\n"
        "  libyuv = same I/O + words to ARGB (swap, shift, AR30ToARGB's work, vectorised), "
        "[ARGBScale bilinear],\n"
        "           ARGBToI420/I444/RAW;\n"
        "  ffmpeg = ffmpeg -threads 1 -filter_threads 1 over the sequence, wall time / frames "
        "(start-up "
        "included);\n"
        "  ratio = dpx2raw / floor (cases 1-3) or dpx2raw / libyuv (cases 4-5), against goal;\n"
        "  peak = most bytes one convert call held through operator new, limit = output frame + 2 "
        "MiB.\n\n",
        rounds, hd_frames, sd_frames);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return a.c < b.c; });
    std::printf("%-26s %-3s %-6s %8s %6s %7s %7s %6s %-13s %-4s %8s %8s %-4s\n", "case", "end",
                "content", "dpx2raw", "floor", "libyuv", "ffmpeg", "ratio", "goal", "", "peakMiB",
                "limMiB", "");
    for (const Row& r : rows) {
        const double ratio = r.ours / (r.c->vs_floor ? r.floor : r.yuv);
        char ff[16] = "n/a", goal[16];
        if (r.ffmpeg >= 0) std::snprintf(ff, sizeof ff, "%.2f", r.ffmpeg);
        std::snprintf(goal, sizeof goal, "<=%.2f %s", r.c->goal,
                      r.c->vs_floor ? "floor" : "libyuv");
        std::printf("%-26s %-3s %-6s %8.2f %6.2f %7.2f %7s %6.2f %-13s %-4s %8.2f %8.2f %-4s\n",
                    r.c->name, r.big_endian ? "BE" : "LE", r.random ? "random" : "sample", r.ours,
                    r.floor, r.yuv, ff, ratio, goal, ratio <= r.c->goal ? "pass" : "FAIL",
                    double(r.peak) / 1048576.0, double(r.limit) / 1048576.0,
                    r.peak <= r.limit ? "pass" : "FAIL");
    }
}

// The table lists rows in this order (it sorts by address in this array).
const Case cases[] = {
    {"1 1920x1080 I420", 1920, 1080, 0, 0, format_yuv420, 1.3, true},
    {"2 1920x1080 4:4:4", 1920, 1080, 0, 0, format_yuv444, 1.5, true},
    {"3 1920x1080 RGB24", 1920, 1080, 0, 0, format_rgb24, 1.5, true},
    {"4 1920x1080->1280x720 I420", 1920, 1080, 1280, 720, format_yuv420, 0.8, false},
    {"5 720x576->352x288 I420", 720, 576, 352, 288, format_yuv420, 0.8, false},
};

// ---------------------------------------------------------------------------
// Sequence table: whole commands on all cores, the way a user runs the tool,
// against ffmpeg doing the same job. Wall time includes process start-up.

#ifdef DPX2RAW_CLI
// Whole commands on a shared machine spread widely from run to run: more
// rounds than the first table, so the median is a typical run.
constexpr int seq_frames = 48, seq_rounds = 9;

struct SeqPeer {
    std::string label, cmd;
    double fps = 0;
};

// One run of a command that must write `bytes`; the output is removed before
// (so no tool sees an old file) and after (so the disk holds one at a time).
double time_command(const SeqPeer& p, const fs::path& out, size_t bytes) {
    fs::remove(out);
    const auto t0 = clock_type::now();
    if (std::system(p.cmd.c_str()) != 0) die("failed: " + p.cmd);
    const double ms = ms_since(t0);
    check_size(out.string(), bytes, p.label.c_str());
    fs::remove(out);
    return ms;
}

void run_sequence_table(unsigned cores) {
    // -j N asks for one worker per core (at most 16); the tool's default
    // starts only as many as keep its writer busy, which is the run the goal
    // is about: what a user who gives no -j gets.
    const int jobs = int(std::clamp(cores, 1u, 16u));
    const FrameSet in = make_frame_set(scratch_dir / "seq", 1920, 1080, seq_frames, true, false);
    // The frames just written go to disk now, not under some peer's timed run.
    sync();
    const fs::path out = scratch_dir / "seq" / "out.yuv";
    const std::string q_in = "'" + in.dir.string() + "'", q_out = " '" + out.string() + "'";
    const std::string tool =
        std::string("'") + DPX2RAW_CLI + "' convert " + q_in + " -q -f yuv420 -o" + q_out;
    const std::string ff_tail = " -f image2 -i '" + (in.dir / "sample_%05d.dpx").string() +
                                "' -pix_fmt yuv420p -f rawvideo" + q_out;
    std::vector<SeqPeer> peers = {
        {"dpx2raw convert -j 1", tool + " -j 1"},
        {"dpx2raw convert (default -j)", tool},
        {"dpx2raw convert -j " + std::to_string(jobs), tool + " -j " + std::to_string(jobs)}};
    if (have_ffmpeg) {
        peers.push_back({"ffmpeg -threads 1", "ffmpeg -v error -nostdin -y -threads 1" + ff_tail});
        peers.push_back({"ffmpeg (default threads)", "ffmpeg -v error -nostdin -y" + ff_tail});
    }
    const size_t bytes = size_t(dpx2raw::frame_bytes(1920, 1080, format_yuv420)) * seq_frames;
    // One untimed run each: checks the output size and warms the binaries.
    for (const SeqPeer& p : peers) time_command(p, out, bytes);
    std::vector<std::vector<double>> ms(peers.size());
    for (int round = 0; round < seq_rounds; ++round)
        for (size_t k = 0; k < peers.size(); ++k) {
            // Rotating start, as in the first table: no peer always runs first.
            const size_t i = (size_t(round) + k) % peers.size();
            std::fprintf(stderr, "bench: sequence, %s, round %d\n", peers[i].label.c_str(),
                         round + 1);
            ms[i].push_back(time_command(peers[i], out, bytes));
        }
    fs::remove_all(scratch_dir);
    for (size_t i = 0; i < peers.size(); ++i) peers[i].fps = seq_frames * 1000.0 / median(ms[i]);

    std::printf(
        "\nSequence: %d frames 1920x1080 DPX (BE sample, in the page cache) to I420, %u cores, all "
        "allowed;\n"
        "  frames per second from the wall time of each whole command (start-up included), "
        "median of %d rounds.\n",
        seq_frames, cores, seq_rounds);
    for (const SeqPeer& p : peers) std::printf("%-28s %8.1f fps\n", p.label.c_str(), p.fps);
    const std::string ratio_label = "ratio default -j / faster ffmpeg";
    if (!have_ffmpeg) {
        std::printf("%-28s %8s     goal >=10 x (on 8 or more cores)  n/a\n", ratio_label.c_str(),
                    "n/a");
        return;
    }
    const double ratio = peers[1].fps / std::max(peers[3].fps, peers[4].fps);
    std::printf("%-28s %8.2f x   goal >=10 x (on 8 or more cores)  %s\n", ratio_label.c_str(),
                ratio,
                cores < 8     ? "n/a"
                : ratio >= 10 ? "pass"
                              : "FAIL");
}
#endif

}  // namespace

int main(int argc, char** argv) {
    // "sequence": only the second table, for work on the tool alone.
    const bool sequence_only = argc > 1 && std::string(argv[1]) == "sequence";
    // One core for every peer, ffmpeg included (children inherit the mask),
    // so no peer gains from threads and none migrates mid-frame. The highest
    // allowed CPU: the same one run after run, and not CPU 0, which usually
    // takes the device interrupts.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) != 0) die("cannot read the CPU mask");
    [[maybe_unused]] const cpu_set_t all_cpus = set;  // given back for the sequence table
    size_t core = CPU_SETSIZE - 1;
    while (core > 0 && !CPU_ISSET(core, &set)) --core;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    if (sched_setaffinity(0, sizeof set, &set) != 0) die("cannot pin to one core");

    fs::create_directories(scratch_dir);
    std::vector<Row> rows;
    if (!sequence_only) {
        // Set by set, so only one sequence occupies the disk and the cache at a time.
        for (const auto& [w, h, frames] :
             {std::tuple{1920, 1080, hd_frames}, std::tuple{720, 576, sd_frames}})
            for (bool be : {true, false})
                for (bool random : {false, true}) {
                    const FrameSet in = make_frame_set(scratch_dir, w, h, frames, be, random);
                    for (const Case& c : cases) {
                        if (c.src_w != w || c.src_h != h) continue;
                        std::fprintf(stderr, "bench: %s, %s, %s\n", c.name, be ? "BE" : "LE",
                                     random ? "random" : "sample");
                        rows.push_back(run_row(in, c, scratch_dir));
                    }
                }
        fs::remove_all(scratch_dir);
        print_table(rows, core);
    }
#ifdef DPX2RAW_CLI
    // Restored only now, after the first table (print_table still times
    // AR30ToARGB pinned): the sequence table's children inherit the mask, and
    // they must have every core the bench was started with.
    if (sched_setaffinity(0, sizeof all_cpus, &all_cpus) != 0) die("cannot restore the CPU mask");
    std::fflush(stdout);  // the first table out before the children run
    run_sequence_table(std::thread::hardware_concurrency());
#endif
    return 0;
}
