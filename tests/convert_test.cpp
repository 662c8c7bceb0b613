// The whole call: statuses, what happens to the output file, appending.

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "dpx/dpx_fields.h"
#include "test_util.h"

using namespace dpxtest;

namespace {

#ifndef _WIN32
// Runs fn in a forked child and returns its exit code (or 200 + signal).
int in_child(const std::function<int()>& fn) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) _exit(fn());
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 200 + WTERMSIG(st);
}
#endif

class Convert : public TempDirTest {
public:
    std::string small_dpx(const std::string& name = "in.dpx", bool big_endian = true,
                          uint32_t w = 16, uint32_t h = 16) {
        return pattern_dpx(name, w, h, big_endian);
    }
};

enum class Fate { untouched, created_empty, unchanged, one_frame_added };

TEST_F(Convert, StatusAndTheOutputFileFate) {
    const std::vector<uint8_t> prior = {1, 2, 3, 4, 5};
    struct Case {
        const char* what;
        std::function<std::string(Convert&)> input;
        const char* output;  // relative to the temp dir
        int32_t status;
        Fate fate;
    } cases[] = {
        {"missing input", [](Convert& t) { return t.path("nope.dpx"); }, "o.yuv",
         status_input_unopened, Fate::untouched},
        {"input is a folder", [](Convert& t) { return t.dir_; }, "o.yuv", status_input_unopened,
         Fate::untouched},
        {"not dpx",
         [](Convert& t) {
             write_bytes(t.path("x.dpx"), std::vector<uint8_t>(4096, 'A'));
             return t.path("x.dpx");
         },
         "o.yuv", status_not_dpx, Fate::untouched},
        {"header under 780 bytes",
         [](Convert& t) {
             DpxFixture s;
             s.width = 1;
             s.height = 1;
             s.truncate_to = 700;
             write_dpx(t.path("h.dpx"), s);
             return t.path("h.dpx");
         },
         "o.yuv", status_not_dpx, Fate::untouched},
        {"output folder missing", [](Convert& t) { return t.small_dpx(); }, "no/such/o.yuv",
         status_output_unopened, Fate::untouched},
        {"short image",
         [](Convert& t) {
             DpxFixture s;
             s.width = 16;
             s.height = 16;
             s.words.assign(255, 0);
             write_dpx(t.path("s.dpx"), s);
             return t.path("s.dpx");
         },
         "o.yuv", status_short_image, Fate::unchanged},
        {"65536 x 65536 claimed over 4 KiB",
         [](Convert& t) {
             DpxFixture s;
             s.width = 65536;
             s.height = 65536;
             s.words.assign(512, 0);
             write_dpx(t.path("big.dpx"), s);
             return t.path("big.dpx");
         },
         "o.yuv", status_short_image, Fate::unchanged},
        {"ok", [](Convert& t) { return t.small_dpx(); }, "o.yuv", status_ok, Fate::one_frame_added},
    };
    for (const Case& c : cases) {
        for (bool existed : {false, true}) {
            const std::string out = path(c.output);
            std::remove(out.c_str());
            if (existed && c.fate != Fate::untouched) write_bytes(out, prior);
            const std::string in = c.input(*this);
            const CallResult r = call_convert(in, out);
            SCOPED_TRACE(std::string(c.what) + (existed ? ", output existed" : ", no output"));
            EXPECT_EQ(r.status, c.status);
            if (c.status != status_ok) {
                EXPECT_EQ(r.width, -7);
                EXPECT_EQ(r.height, -7);
            }
            switch (c.fate) {
                case Fate::untouched: EXPECT_FALSE(file_exists(out)); break;
                case Fate::created_empty:
                case Fate::unchanged:
                    if (existed)
                        EXPECT_EQ(read_bytes(out), prior);
                    else
                        EXPECT_EQ(file_size(out), 0);
                    break;
                case Fate::one_frame_added:
                    EXPECT_EQ(file_size(out), (existed ? 5 : 0) + 3 * 16 * 16);
                    EXPECT_EQ(r.width, 16);
                    EXPECT_EQ(r.height, 16);
                    break;
            }
        }
    }
}

// A NULL path is refused before anything else: the input is not opened (a
// missing one does not turn NULL output into 1), the suffix is not written,
// no output is created and no size is reported.
TEST_F(Convert, NullPathsGive1Or2BeforeAnythingHappens) {
    enum class In { null, dpx, missing };
    const struct {
        const char* what;
        In input;
        bool output;
        int32_t status;
    } cases[] = {
        {"NULL input", In::null, true, status_input_unopened},
        {"NULL output", In::dpx, false, status_output_unopened},
        {"NULL output, missing input", In::missing, false, status_output_unopened},
        {"both NULL", In::null, false, status_input_unopened},
    };
    const std::string dpx = small_dpx(), out = path("o.yuv");
    for (const auto& c : cases)
        for (const int32_t flags : {0, int32_t(flag_size_suffix)}) {
            SCOPED_TRACE(std::string(c.what) + (flags ? ", with the suffix" : ""));
            const std::string in = c.input == In::dpx ? dpx : path("none.dpx");
            std::vector<char> buf(out.size() + 1 + dpx2raw_suffix_room, '\0');
            out.copy(buf.data(), out.size());
            int32_t w = -7, h = -7;
            EXPECT_EQ(convert(c.input == In::null ? nullptr : in.c_str(),
                              c.output ? buf.data() : nullptr, flags, 0, 0, format_yuv420, &w, &h),
                      c.status);
            EXPECT_EQ(w, -7);
            EXPECT_EQ(h, -7);
            EXPECT_EQ(std::string(buf.data()), out);
            EXPECT_FALSE(file_exists(out));
            EXPECT_FALSE(file_exists(path("o_16X16.yuv")));
        }
}

// An output that is the input file, however it is spelt, gives 2 and the
// DPX keeps every byte; a different file with the same bytes is written.
TEST_F(Convert, AnOutputThatIsTheInputGives2AndLeavesItWhole) {
    const struct {
        const char* what;
        std::function<std::string(Convert&, const std::string&)> output;
        int32_t flags;
        int32_t status;
    } cases[] = {
        {"the same path", [](Convert&, const std::string& in) { return in; }, 0,
         status_output_unopened},
        {"through ./", [](Convert& t, const std::string&) { return t.dir_ + "/./in.dpx"; }, 0,
         status_output_unopened},
        {"a hard link",
         [](Convert& t, const std::string& in) {
             std::filesystem::create_hard_link(in, t.path("link.dpx"));
             return t.path("link.dpx");
         },
         0, status_output_unopened},
#ifndef _WIN32
        {"a symbolic link",
         [](Convert& t, const std::string& in) {
             std::filesystem::create_symlink(in, t.path("sym.dpx"));
             return t.path("sym.dpx");
         },
         0, status_output_unopened},
#endif
        // The suffix of a 16 x 16 frame turns "in_.dpx" into the input's name.
        {"named by the suffix", [](Convert& t, const std::string&) { return t.path("in_.dpx"); },
         flag_size_suffix, status_output_unopened},
        {"a copy",
         [](Convert& t, const std::string& in) {
             std::filesystem::copy_file(in, t.path("copy.dpx"));
             return t.path("copy.dpx");
         },
         0, status_ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string in = small_dpx(c.flags ? "in__16X16.dpx" : "in.dpx");
        const auto bytes = read_bytes(in);
        const std::string out = c.output(*this, in);
        const CallResult r = call_convert(in, out, c.flags);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(read_bytes(in), bytes);
        if (c.status == status_ok) {
            EXPECT_EQ(file_size(out), int64_t(bytes.size()) + 3 * 16 * 16);
        }
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directory(dir_);
    }
}

TEST_F(Convert, SizeSuffixRewritesThePathOnlyAfterTheHeader) {
    const std::string in = small_dpx("in.dpx", true, 20, 12);
    // Missing or non-DPX input: the caller's buffer is left as it was.
    EXPECT_EQ(call_convert(path("none.dpx"), path("o.yuv"), flag_size_suffix).output_path,
              path("o.yuv"));
    write_bytes(path("bad.dpx"), std::vector<uint8_t>(900, 0));
    EXPECT_EQ(call_convert(path("bad.dpx"), path("o.yuv"), flag_size_suffix).output_path,
              path("o.yuv"));
    // Output folder missing: rewritten all the same.
    CallResult r = call_convert(in, path("no/o.yuv"), flag_size_suffix);
    EXPECT_EQ(r.status, status_output_unopened);
    EXPECT_EQ(r.output_path, path("no/o_20X12.yuv"));
    // Success: the frame lands under the rewritten name.
    r = call_convert(in, path("o.yuv"), flag_size_suffix | 8);
    EXPECT_EQ(r.status, status_ok);
    EXPECT_EQ(r.output_path, path("o_20X12.yuv"));
    EXPECT_EQ(file_size(path("o_20X12.yuv")), 3 * 20 * 12);
    EXPECT_FALSE(file_exists(path("o.yuv")));
}

TEST_F(Convert, AppendsFramesBackToBackInCallOrder) {
    const std::string a = small_dpx("a.dpx", true);
    DpxFixture other;
    other.width = 16;
    other.height = 16;
    other.words.assign(256, pack_rgb10(1023, 0, 0));
    write_dpx(path("b.dpx"), other);
    const std::string out = path("seq.yuv");
    ASSERT_EQ(call_convert(a, out).status, status_ok);
    const auto first = read_bytes(out);
    ASSERT_EQ(call_convert(path("b.dpx"), out).status, status_ok);
    const auto both = read_bytes(out);
    ASSERT_EQ(both.size(), 1536u);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), both.begin()));
    EXPECT_EQ(both[768], 81);         // red's Y opens the second frame
    EXPECT_EQ(both[768 + 256], 90);   // then its Cb plane
    EXPECT_EQ(both[768 + 512], 239);  // then its Cr plane
}

TEST_F(Convert, ByteOrdersFormatsAndFlagsThatMeanTheSame) {
    const std::string be = small_dpx("be.dpx", true, 7, 5);
    const std::string le = small_dpx("le.dpx", false, 7, 5);
    auto run = [&](const std::string& in, int32_t flags, int32_t format) {
        const std::string out = path("o.raw");
        std::remove(out.c_str());
        EXPECT_EQ(call_convert(in, out, flags, 0, 0, format).status, status_ok);
        return read_bytes(out);
    };
    for (int32_t format : {0, 1, 2}) EXPECT_EQ(run(be, 0, format), run(le, 0, format)) << format;
    EXPECT_EQ(run(be, 0, 5), run(be, 0, 2));
    EXPECT_EQ(run(be, 0, -1), run(be, 0, 0));
    EXPECT_EQ(run(be, 8, 0), run(be, 0, 0));
    EXPECT_NE(run(be, 0, 0), run(be, 0, 2));
    // rgb24 is the unpacked samples themselves.
    const auto rgb = run(le, 0, format_rgb24);
    ASSERT_EQ(rgb.size(), 3u * 35);
    for (uint32_t i = 0; i < 35; ++i) {
        EXPECT_EQ(rgb[3 * i], (pattern_word(i) >> 24));
        EXPECT_EQ(rgb[3 * i + 1], ((pattern_word(i) >> 14) & 255));
        EXPECT_EQ(rgb[3 * i + 2], ((pattern_word(i) >> 4) & 255));
    }
}

TEST_F(Convert, EmptyImageSucceedsWithNothingAppended) {
    const std::string in = small_dpx("z.dpx", true, 0, 9);
    const CallResult r = call_convert(in, path("o.yuv"));
    EXPECT_EQ(r.status, status_ok);
    EXPECT_EQ(r.width, 0);
    EXPECT_EQ(r.height, 9);
    EXPECT_EQ(file_size(path("o.yuv")), 0);
    // A width the int32_t result cannot hold is refused rather than
    // reported as a negative number.
    for (const int32_t flags : {0, int32_t(flag_align16)}) {
        const CallResult big =
            call_convert(small_dpx("w.dpx", false, 0x8f75cc67u, 0), path("o.yuv"), flags);
        EXPECT_EQ(big.status, status_size_mismatch);
        EXPECT_EQ(big.width, -7);
    }
    EXPECT_EQ(call_convert(small_dpx("h.dpx", true, 0, 0x80000000u), path("o.yuv")).status,
              status_size_mismatch);
    EXPECT_EQ(call_convert(small_dpx("m.dpx", true, 0, 0x7fffffffu), path("o.yuv")).height,
              0x7fffffff);
    EXPECT_EQ(file_size(path("o.yuv")), 0);
}

// These need POSIX: a FIFO, /dev/full, resource limits, fork and setuid.
#ifndef _WIN32
// A FIFO gives 5 at once, with or without a writer, and nothing waits: the
// output is not touched and the path is not rewritten.
TEST_F(Convert, AFifoInputGives5AtOnceWithOrWithoutAWriter) {
    const std::string fifo = path("in.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (bool writer : {false, true}) {
        // Read-write keeps a writer present without blocking this thread.
        const int held = writer ? open(fifo.c_str(), O_RDWR) : -1;
        const CallResult r = call_convert(fifo, path("o.yuv"), flag_size_suffix);
        if (held >= 0) close(held);
        EXPECT_EQ(r.status, status_seek_failed) << writer;
        EXPECT_EQ(r.output_path, path("o.yuv")) << writer;
        EXPECT_FALSE(file_exists(path("o.yuv"))) << writer;
    }
}

// A pipe is a FIFO without a name: the same 5 at once, its data unread.
TEST_F(Convert, APipeInputGives5WithItsDataUnread) {
    DpxFixture fixture;
    fixture.width = 2;
    fixture.height = 2;
    const auto bytes = make_dpx(fixture);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::thread writer([&] {
        EXPECT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
        close(fds[1]);
    });
    const CallResult r = call_convert("/proc/self/fd/" + std::to_string(fds[0]), path("o.yuv"));
    std::vector<uint8_t> left(bytes.size() + 1);
    size_t got = 0;
    for (ssize_t n; (n = read(fds[0], left.data() + got, left.size() - got)) > 0;) got += size_t(n);
    writer.join();
    close(fds[0]);
    EXPECT_EQ(r.status, status_seek_failed);
    EXPECT_EQ(got, bytes.size());
    EXPECT_FALSE(file_exists(path("o.yuv")));
}

// A pipe cannot be cut back, so the frame is held and goes out whole at the
// end: the same bytes, marks included, as a file gets in placed pieces.
TEST_F(Convert, APipeOutputGetsTheBytesAFileGets) {
    const struct {
        uint32_t w, h;
        int32_t flags, th, tw, format;
    } cases[] = {
        {1400, 760, 0, 0, 0, format_yuv420},  // both marks
        {1280, 720, 0, 0, 0, format_yuv444},
        {640, 480, 0, 0, 0, format_rgb24},
        {1500, 800, 0, 733, 1291, format_yuv420},  // scaled, odd sizes
        {1500, 800, flag_centre_crop, 721, 1283, format_yuv444},
        {3, 5, 0, 0, 0, format_yuv420},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                     std::to_string(c.tw) + "x" + std::to_string(c.th) + " format " +
                     std::to_string(c.format));
        const std::string in = small_dpx("in.dpx", true, c.w, c.h), file = path("o.raw");
        std::remove(file.c_str());
        ASSERT_EQ(call_convert(in, file, c.flags, c.th, c.tw, c.format).status, status_ok);
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        std::vector<uint8_t> piped;
        std::thread reader([&] {
            uint8_t buf[1 << 16];
            for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;)
                piped.insert(piped.end(), buf, buf + n);
        });
        const CallResult r = call_convert(in, "/proc/self/fd/" + std::to_string(fds[1]), c.flags,
                                          c.th, c.tw, c.format);
        close(fds[1]);
        reader.join();
        close(fds[0]);
        EXPECT_EQ(r.status, status_ok);
        EXPECT_EQ(piped, read_bytes(file));
    }
}

// A header claiming more than a file system can seek over is a short
// regular file, not a stream that cannot seek.
TEST_F(Convert, AClaimBeyondTheLargestFileGives6) {
    DpxFixture fixture;
    fixture.width = 4194304;
    fixture.height = 4194304;
    fixture.words.assign(16, 0);
    write_dpx(path("huge.dpx"), fixture);
    EXPECT_EQ(call_convert(path("huge.dpx"), path("o.yuv")).status, status_short_image);
}

TEST_F(Convert, FullDiskGives7) {
    const std::string in = small_dpx();
    for (int32_t format : {0, 1, 2}) {
        const CallResult r = call_convert(in, "/dev/full", 0, 0, 0, format);
        EXPECT_EQ(r.status, status_write_failed) << format;
        EXPECT_EQ(r.width, -7);
    }
}

TEST_F(Convert, ShortWriteRollsBackToTheOldLength) {
    // 640 x 480 goes out in several blocks, so the cut lands after some of
    // them were written whole.
    for (const std::string& in :
         {small_dpx("in.dpx", true, 64, 64), small_dpx("big.dpx", false, 640, 480)})
        for (int32_t format : {0, 1, 2}) {
            const std::string out = path("o.raw");
            std::remove(out.c_str());
            ASSERT_EQ(call_convert(in, out, 0, 0, 0, format).status, status_ok);
            const auto one = read_bytes(out);
            // Room for a little more than half a frame: the second frame would
            // pass the file-size limit part-way.
            const rlim_t limit = one.size() + one.size() / 2 + 1;
            const int status = in_child([&] {
                signal(SIGXFSZ, SIG_IGN);
                rlimit rl{limit, limit};
                if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 99;
                return int(call_convert(in, out, 0, 0, 0, format).status);
            });
            EXPECT_EQ(status, status_write_failed) << in << " " << format;
            EXPECT_EQ(read_bytes(out), one) << in << " " << format;
        }
}

// Four processes, five calls each, into one output: the file holds twenty
// whole frames, five of each process's.
TEST_F(Convert, ProcessesSharingOneOutputEachAppendWholeFrames) {
    constexpr int processes = 4, calls = 5;
    std::vector<std::string> inputs;
    std::vector<std::vector<uint8_t>> frames;
    for (int p = 0; p < processes; ++p) {
        DpxFixture f;
        f.width = 640;
        f.height = 360;
        f.words.resize(size_t(f.width) * f.height);
        for (size_t i = 0; i < f.words.size(); ++i)
            f.words[i] = uint32_t(i * 2654435761u) + uint32_t(p);
        inputs.push_back(path("in" + std::to_string(p) + ".dpx"));
        write_dpx(inputs.back(), f);
        const std::string one = path("one" + std::to_string(p) + ".yuv");
        ASSERT_EQ(call_convert(inputs.back(), one).status, status_ok);
        frames.push_back(read_bytes(one));
    }
    const std::string shared = path("shared.yuv");
    std::fflush(nullptr);
    std::vector<pid_t> children;
    for (int p = 0; p < processes; ++p) {
        const pid_t pid = fork();
        if (pid == 0) {
            for (int k = 0; k < calls; ++k)
                if (call_convert(inputs[size_t(p)], shared).status != status_ok) _exit(1);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int st = -1;
        waitpid(pid, &st, 0);
        EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
    }
    const auto all = read_bytes(shared);
    ASSERT_EQ(all.size(), frames[0].size() * processes * calls);
    EXPECT_EQ(whole_frames_by_writer(all, frames), std::vector<int>(processes, calls));
}

// With SIGXFSZ at its default, a write past the file-size limit would end
// the host: a frame that would pass it gives 7 before anything is written,
// and a frame that ends right at it is written.
TEST_F(Convert, AFrameThatWouldPassTheFileSizeLimitGives7AndTheHostLives) {
    const std::string in = small_dpx("in.dpx", true, 640, 480);
    const std::string out = path("o.raw");
    const struct {
        int32_t format;
        int64_t room;  // bytes the limit leaves after the frame's end
        int32_t status;
    } cases[] = {
        {format_yuv444, -1, status_write_failed},
        {format_yuv444, -int64_t(3) * 640 * 480 + 1, status_write_failed},  // one byte of room
        {format_yuv420, -1, status_write_failed},
        {format_rgb24, -1, status_write_failed},
        {format_yuv444, 0, status_ok},
        {format_yuv420, 0, status_ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.format) + " with " + std::to_string(c.room) + " to spare");
        std::remove(out.c_str());
        ASSERT_EQ(call_convert(in, out, 0, 0, 0, c.format).status, status_ok);
        const auto one = read_bytes(out);
        const rlim_t limit = rlim_t(int64_t(2 * one.size()) + c.room);
        const int status = in_child([&] {
            signal(SIGXFSZ, SIG_DFL);
            rlimit rl{limit, limit};
            if (setrlimit(RLIMIT_FSIZE, &rl) != 0) return 99;
            return int(call_convert(in, out, 0, 0, 0, c.format).status);
        });
        EXPECT_EQ(status, c.status);
        if (c.status == status_ok)
            EXPECT_EQ(file_size(out), int64_t(2 * one.size()));
        else
            EXPECT_EQ(read_bytes(out), one);
    }
}

TEST_F(Convert, ReadOnlyInputConvertsForAnUnprivilegedUser) {
    const std::string in = small_dpx();
    ASSERT_EQ(chmod(dir_.c_str(), 0777), 0);
    ASSERT_EQ(chmod(in.c_str(), 0444), 0);
    ASSERT_EQ(call_convert(in, path("ref.yuv")).status, status_ok);
    const std::string out = path("ro.yuv");
    // Root ignores file modes, so the check runs as nobody when we are root.
    const int status = in_child([&] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return 98;
        if (open(in.c_str(), O_RDWR) >= 0) return 97;  // the file must really be read-only
        return int(call_convert(in, out).status);
    });
    EXPECT_EQ(status, status_ok);
    EXPECT_EQ(read_bytes(out), read_bytes(path("ref.yuv")));
}

TEST_F(Convert, AllocationFailureGives10AndCleansUp) {
    // A frame one row high and 20 million pixels wide: the scaler's row
    // buffers and column steps run to hundreds of MiB, which the address
    // space limit below refuses, though the machine could give them.
    const std::string in = small_dpx();
    const std::string out = path("o.yuv");
    const int status = in_child([&] {
        // Limit the address space to what the process already has plus a margin.
        long vm_kb = 0;
        std::ifstream st("/proc/self/status");
        for (std::string line; std::getline(st, line);)
            if (line.rfind("VmSize:", 0) == 0) vm_kb = std::stol(line.substr(7));
        const rlim_t cap = rlim_t(vm_kb) * 1024 + (128u << 20);
        rlimit rl{cap, cap};
        if (vm_kb == 0 || setrlimit(RLIMIT_AS, &rl) != 0) return 99;
        return int(call_convert(in, out, 0, 1, 20000000, format_yuv444).status);
    });
    EXPECT_EQ(status, status_no_memory);
    EXPECT_EQ(file_size(out), 0);
}
#endif  // _WIN32

TEST_F(Convert, ARequestBeyondTheMachinesMemoryGives10AndKeepsTheOutput) {
    // 300 GB of 4:4:4 frame from a 16 x 16 source: more than any machine
    // this runs on holds. Granted on credit, it would be taken back by
    // killing the process as the frame fills.
    const std::string in = small_dpx(), out = path("o.yuv");
    ASSERT_EQ(call_convert(in, out).status, status_ok);
    const int64_t before = file_size(out);
    const CallResult r = call_convert(in, out, 0, 100000, 1000000, format_yuv444);
    EXPECT_EQ(r.status, status_no_memory);
    EXPECT_EQ(r.width, -7);
    EXPECT_EQ(file_size(out), before);
    // A large request the machine can hold (96 MiB, past the size from
    // which the system is asked) is still granted.
    EXPECT_EQ(call_convert(in, out, 0, 8192, 8192, format_yuv420).status, status_ok);
    EXPECT_EQ(file_size(out), before + int64_t(8192) * 8192 * 3 / 2);
}

TEST_F(Convert, ImageDataBeyond2GiB) {
    // 32-bit positions (long on Windows) would wrap here; the file is sparse.
    const std::string in = small_dpx("near.dpx", false, 8, 8);
    auto bytes = read_bytes(in);
    const uint32_t offset = 0x90000000u;
    for (size_t i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(offset >> (8 * i));
    // The header, a hole up to the offset, then the pixels: no seek past
    // 2 GiB in the fixture code itself, so it builds on Windows as well.
    write_bytes(path("far.dpx"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2048));
    std::filesystem::resize_file(path("far.dpx"), offset);
    std::FILE* f = std::fopen(path("far.dpx").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data() + 2048, 1, bytes.size() - 2048, f), bytes.size() - 2048);
    std::fclose(f);
    ASSERT_EQ(call_convert(in, path("near.yuv")).status, status_ok);
    ASSERT_EQ(call_convert(path("far.dpx"), path("far.yuv")).status, status_ok);
    EXPECT_EQ(read_bytes(path("far.yuv")), read_bytes(path("near.yuv")));
}

// Sizes a 32-bit size_t would wrap: a width near 2^32 / 3 whose RGB24 row
// (3 bytes a pixel) comes to 2 bytes, and a source width near 2^32 that the
// scaler's row stride passes. Their sparse files hold every word; a 64-bit
// build can convert such frames (gigabytes, so it skips this), a 32-bit one
// (the i686 DLL) cannot and must say so, not write past a buffer.
TEST_F(Convert, RowSizesThatWrap32BitsGive10) {
    if (sizeof(size_t) > 4) GTEST_SKIP() << "only a 32-bit size_t wraps here";
    const struct {
        uint32_t width;
        int32_t th, tw, format;
    } cases[] = {{1431655766u, 0, 0, format_rgb24}, {0xFFFFFFE1u, 1, 2, format_yuv444}};
    for (const auto& c : cases) {
        auto bytes = read_bytes(small_dpx("one.dpx", false, 1, 1));
        dpx2raw::put_u32(bytes.data() + dpx2raw::dpx_field::width, c.width, false);
        write_bytes(path("wide.dpx"), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 2048));
        std::filesystem::resize_file(path("wide.dpx"), 2048 + 4 * uint64_t(c.width));
        const std::string out = path("wide.raw");
        std::remove(out.c_str());
        EXPECT_EQ(call_convert(path("wide.dpx"), out, 0, c.th, c.tw, c.format).status,
                  status_no_memory)
            << c.width;
        EXPECT_LE(file_size(out), 0) << c.width;
    }
}

}  // namespace

#ifndef _WIN32
// Under AddressSanitizer a failed allocation must come back as null, as it
// does without it, rather than end the process.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
#endif
