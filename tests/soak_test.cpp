// Thousands of calls in one process, every status mixed in: a host converts
// whole reels through one process, so nothing a call opens or allocates may
// outlive it. Afterwards the process holds as many file descriptors as
// before, and its resident memory has not grown since the warm-up.
//
//   dpx2raw_soak_test [CALLS] [--plain] [--no-rss]
//
// CALLS defaults to 2000; valgrind runs a short count. --plain calls the
// pipeline with the plain kernel table instead of the one convert picks.
// --no-rss leaves resident memory unchecked: under valgrind the figure is
// mostly valgrind's own, and memcheck's leak check stands in for it.
// Exits 0 only when every call gave its status and bytes and the figures held.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "call/convert.h"
#include "common/output_format.h"
#include "dpx2raw.h"
#include "dpx_writer.h"

using namespace dpxtest;

namespace {

int open_fds() {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return -1;
    int n = 0;
    while (const dirent* e = readdir(d))
        if (e->d_name[0] != '.') ++n;
    closedir(d);
    return n - 1;  // the directory stream's own
}

long rss_kib() {
    long pages = 0, resident = 0;
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return -1;
    const bool read = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
    std::fclose(f);
    return read ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

int64_t size_of(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

std::vector<uint8_t> tail(const std::string& path, size_t n) {
    std::vector<uint8_t> b(n);
    const int fd = open(path.c_str(), O_RDONLY);
    const int64_t at = size_of(path) - int64_t(n);
    const bool got = fd >= 0 && at >= 0 && pread(fd, b.data(), n, off_t(at)) == ssize_t(n);
    if (fd >= 0) close(fd);
    return got ? b : std::vector<uint8_t>{};
}

struct Case {
    const char* what;
    std::string input, output;
    int32_t flags, th, tw, format;
    int32_t status;
    int32_t width, height;       // of the frame written, on success
    std::string written;         // where it lands, when the size suffix moves it
    std::vector<uint8_t> first;  // the frame of the first success, for the later ones
};

}  // namespace

// Under AddressSanitizer the 120 GB request must fail as it does without it.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}

int main(int argc, char** argv) {
    long calls = 2000;
    bool use_plain = false, check_rss = true;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--plain") == 0)
            use_plain = true;
        else if (std::strcmp(argv[i], "--no-rss") == 0)
            check_rss = false;
        else
            calls = std::atol(argv[i]);
    }

    const char* tmp = std::getenv("TMPDIR");
    std::string dir = std::string(tmp && *tmp ? tmp : "/tmp") + "/dpx2raw_soak_XXXXXX";
    if (!mkdtemp(dir.data())) return std::perror("mkdtemp"), 2;
    auto at = [&](const char* name) { return dir + "/" + name; };

    DpxFixture a;
    a.width = 320, a.height = 240;
    write_dpx(at("a.dpx"), a);
    DpxFixture b;
    b.big_endian = false, b.width = 250, b.height = 130, b.data_offset = 8192;
    write_dpx(at("b.dpx"), b);
    write_bytes(at("not.dpx"), std::vector<uint8_t>(4096, 'A'));
    DpxFixture s;
    s.width = 64, s.height = 64, s.words.assign(100, 0);
    write_dpx(at("short.dpx"), s);
    if (mkfifo(at("in.fifo").c_str(), 0600) != 0) return std::perror("mkfifo"), 2;
    // A pipe with its writer held open: convert must leave it, and us, alone.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) return std::perror("pipe"), 2;
    const std::string pipe_path = "/proc/self/fd/" + std::to_string(pipe_fds[0]);

    const std::string A = at("a.dpx"), B = at("b.dpx"), out0 = at("out0.raw"),
                      out1 = at("out1.raw"), out2 = at("out2.raw");
    std::vector<Case> cases = {
        {"whole 4:4:4", A, out0, 0, 0, 0, format_yuv444, status_ok, 320, 240, {}, {}},
        {"scaled down I420", A, out1, 0, 90, 160, format_yuv420, status_ok, 160, 90, {}, {}},
        {"scaled up RGB24", A, out2, 0, 300, 500, format_rgb24, status_ok, 500, 300, {}, {}},
        {"crop 4:4:4",
         B,
         out0,
         flag_centre_crop,
         64,
         100,
         format_yuv444,
         status_ok,
         100,
         64,
         {},
         {}},
        {"odd crop I420",
         B,
         out1,
         flag_centre_crop,
         33,
         77,
         format_yuv420,
         status_ok,
         77,
         33,
         {},
         {}},
        {"crop RGB24",
         B,
         out2,
         flag_centre_crop,
         130,
         249,
         format_rgb24,
         status_ok,
         249,
         130,
         {},
         {}},
        {"align16 I420", B, out0, flag_align16, 0, 0, format_yuv420, status_ok, 240, 128, {}, {}},
        {"size suffix scaled 4:4:4",
         A,
         at("sfx.raw"),
         flag_size_suffix,
         67,
         121,
         format_yuv444,
         status_ok,
         121,
         67,
         at("sfx_121X67.raw"),
         {}},
        {"missing input",
         at("none.dpx"),
         out0,
         0,
         0,
         0,
         format_yuv444,
         status_input_unopened,
         0,
         0,
         {},
         {}},
        {"input is a folder",
         dir,
         out1,
         0,
         0,
         0,
         format_yuv420,
         status_input_unopened,
         0,
         0,
         {},
         {}},
        {"output folder missing",
         A,
         at("no/such/o.raw"),
         0,
         0,
         0,
         format_yuv444,
         status_output_unopened,
         0,
         0,
         {},
         {}},
        {"not dpx", at("not.dpx"), out2, 0, 0, 0, format_yuv444, status_not_dpx, 0, 0, {}, {}},
        {"fifo",
         at("in.fifo"),
         out0,
         flag_size_suffix,
         0,
         0,
         format_yuv444,
         status_seek_failed,
         0,
         0,
         {},
         {}},
        {"pipe", pipe_path, out1, 0, 0, 0, format_rgb24, status_seek_failed, 0, 0, {}, {}},
        {"short image",
         at("short.dpx"),
         out2,
         0,
         0,
         0,
         format_yuv420,
         status_short_image,
         0,
         0,
         {},
         {}},
        {"full disk", A, "/dev/full", 0, 0, 0, format_yuv444, status_write_failed, 0, 0, {}, {}},
        {"full disk scaled I420",
         B,
         "/dev/full",
         0,
         100,
         200,
         format_yuv420,
         status_write_failed,
         0,
         0,
         {},
         {}},
        {"width without height",
         A,
         out0,
         0,
         0,
         100,
         format_yuv444,
         status_size_mismatch,
         0,
         0,
         {},
         {}},
        {"crop wider than the source",
         A,
         out1,
         flag_centre_crop,
         100,
         400,
         format_rgb24,
         status_crop_too_large,
         0,
         0,
         {},
         {}},
        {"200000 x 200000 4:4:4",
         A,
         out2,
         0,
         200000,
         200000,
         format_yuv444,
         status_no_memory,
         0,
         0,
         {},
         {}},
    };

    // Warmed up once every case has run twice: each path has then made
    // whatever the allocator keeps for the next call.
    const long warm = std::max(calls / 10, long(2 * cases.size()));
    if (calls < 2 * warm) {
        std::fprintf(stderr, "usage: %s [CALLS >= %zu] [--plain] [--no-rss]\n", argv[0],
                     4 * cases.size());
        return 2;
    }
    const dpx2raw::Kernels& plain = dpx2raw::plain_kernels();
    const int fds_before = open_fds();
    long rss_warm = 0;
    std::map<int32_t, long> per_status;
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < calls; ++i) {
        Case& c = cases[size_t(i) % cases.size()];
        const std::string& lands = c.written.empty() ? c.output : c.written;
        // Truncated now and then, so the disk use stays at a few MiB.
        if (size_of(lands) > (4 << 20) && truncate(lands.c_str(), 0) != 0)
            return std::perror("truncate"), 2;
        const int64_t before = size_of(lands);
        std::vector<char> path(c.output.begin(), c.output.end());
        path.resize(path.size() + 1 + dpx2raw_suffix_room, '\0');
        int32_t w = -7, h = -7;
        const int32_t status =
            use_plain
                ? dpx2raw::convert_using(plain, c.input.c_str(), path.data(), c.flags, c.th, c.tw,
                                         c.format, &w, &h)
                : convert(c.input.c_str(), path.data(), c.flags, c.th, c.tw, c.format, &w, &h);
        ++per_status[status];
        std::string wrong;
        if (status != c.status) {
            wrong = "status " + std::to_string(status);
        } else if (status == status_ok) {
            const uint64_t n =
                dpx2raw::frame_bytes(uint32_t(c.width), uint32_t(c.height), c.format);
            if (w != c.width || h != c.height)
                wrong = "size " + std::to_string(w) + "x" + std::to_string(h);
            else if (lands != path.data())
                wrong = std::string("written to ") + path.data();
            else if (size_of(lands) != std::max<int64_t>(before, 0) + int64_t(n))
                wrong = "not one frame appended";
            else if (c.first.empty() && (c.first = tail(lands, size_t(n))).empty())
                wrong = "output unreadable";
            else if (tail(lands, size_t(n)) != c.first)
                wrong = "frame differs from the first call's";
        } else if (w != -7 || h != -7) {
            wrong = "size reported on failure";
        } else if (std::max<int64_t>(size_of(lands), 0) != std::max<int64_t>(before, 0)) {
            // Some failures create the output empty; none may change its length.
            wrong = "output length changed on failure";
        }
        if (!wrong.empty() && ++failures <= 20)
            std::fprintf(stderr, "call %ld (%s): %s\n", i + 1, c.what, wrong.c_str());
        if (i + 1 == warm) rss_warm = rss_kib();
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long rss_end = rss_kib();
    const int fds_after = open_fds();

    std::printf("%ld calls in %.2f s (%s kernels)\n", calls, seconds,
                use_plain ? plain.name : dpx2raw::best_kernels().name);
    for (const auto& [status, n] : per_status) std::printf("  status %2d: %ld calls\n", status, n);
    std::printf("open fds: %d before, %d after\n", fds_before, fds_after);
    std::printf("resident: %ld KiB after call %ld, %ld KiB after call %ld\n", rss_warm, warm,
                rss_end, calls);

    // Allocator bookkeeping may move a little; a lost frame would not fit.
    const long margin_kib = 2048;
    bool ok = failures == 0;
    if (failures) std::printf("FAIL: %d calls went wrong\n", failures);
    if (fds_after != fds_before) ok = false, std::printf("FAIL: file descriptors left open\n");
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer keeps freed blocks in quarantine, so its figure grows
    // without any leak; its own leak check covers this build.
    check_rss = false;
#endif
    if (!check_rss)
        std::printf("resident memory not compared\n");
    else if (rss_warm <= 0 || rss_end > rss_warm + margin_kib)
        ok = false, std::printf("FAIL: resident memory grew by more than %ld KiB\n", margin_kib);

    close(pipe_fds[0]);
    close(pipe_fds[1]);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return ok ? 0 : 1;
}
