// Where the workers hold their frames, through the binary: temporary files
// on a system without /proc, which a killed run may leave but the next run
// removes; and memory, which bounds the workers, so that frames too large
// for it go straight into a file, or one at a time to a pipe, or are refused
// up front where even one does not fit. Every output is compared with the
// bytes of a plain run.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"
#include "spawn_util.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

class Held : public ShellFolder {
protected:
    Held() : ShellFolder("held") {}
    // The frame files in tmp, each in a private folder of its own.
    size_t frame_files() const {
        size_t n = 0;
        std::error_code ec;  // a folder may come or go while it is read
        for (fs::recursive_directory_iterator it(dir / "tmp", ec), end; !ec && it != end;
             it.increment(ec))
            n += it->path().filename().string().starts_with("dpx2raw-frame-");
        return n;
    }
};

// Runs the rest of a shell command line with /proc hidden under a tmpfs, in
// a mount namespace of its own.
const std::string proc_hiding = "mount -t tmpfs none /proc && exec \"$@\"";
const std::string without_proc = "unshare -m sh -c " + q(proc_hiding) + " -- ";

// Whether this build's tool can run at all without /proc.
bool runs_without_proc() {
#if defined(__SANITIZE_ADDRESS__)
    return false;  // the sanitizer reads its options and the threads there
#else
    return true;
#endif
}

TEST_F(Held, WithoutProcTheFramesFilesOfAKilledRunGoWithTheNextRun) {
    if (!runs_without_proc()) GTEST_SKIP() << "AddressSanitizer needs /proc";
    if (geteuid() != 0) GTEST_SKIP() << "hiding /proc takes root: a tmpfs over it in unshare -m";
    if (std::system((without_proc + "true >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "unshare -m, or a tmpfs mounted over /proc, does not work here";
    const fs::path seq = sample("seq", 6, "640x480");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q -o " + q(dir / "whole.yuv")).code, 0);

    // A reader that never reads: the run blocks on its first frame, its two
    // workers' four files open, until it is killed.
    const fs::path fifo = dir / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    const pid_t pid = fork();
    if (pid == 0) {
        // unshare and sh each exec the next, so pid is the tool's own.
        setenv("TMPDIR", (dir / "tmp").c_str(), 1);
        execlp("unshare", "unshare", "-m", "sh", "-c", proc_hiding.c_str(), "--", DPX2RAW_CLI,
               "convert", seq.c_str(), "-q", "-j", "2", "-y", "-o", fifo.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int st = 0;
    bool ended = false;
    while (frame_files() < 4 && std::chrono::steady_clock::now() < deadline &&
           !(ended = waitpid(pid, &st, WNOHANG) == pid))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
    }
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL) << "the run ended by itself";
    close(reader);
    ASSERT_EQ(frame_files(), 4u) << "the killed run held two files a worker";

    const Outcome r =
        sh(without_proc + "{} convert " + q(seq.string()) + " -q -o " + q(dir / "out.yuv"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_empty(dir / "tmp")) << frame_files() << " frame files left";
    EXPECT_EQ(read_bytes(dir / "out.yuv"), read_bytes(dir / "whole.yuv"));
}

// Without /proc a TMPDIR that cannot take the frames' files stops the run
// before its first frame, naming the folder, why, and what to do.
TEST_F(Held, WithoutProcATemporaryFolderThatCannotTakeTheFramesIsNamed) {
    if (!runs_without_proc()) GTEST_SKIP() << "AddressSanitizer needs /proc";
    if (geteuid() != 0) GTEST_SKIP() << "hiding /proc takes root: a tmpfs over it in unshare -m";
    if (std::system((without_proc + "true >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "unshare -m, or a tmpfs mounted over /proc, does not work here";
    const fs::path seq = sample("seq", 2, "64x48");
    fs::create_directories(dir / "ro");
    const struct Case {
        const char* what;
        fs::path tmpdir;
        const char* mount;  // more for the namespace, before the run
        const char* reason;
    } cases[] = {
        {"a missing TMPDIR", dir / "missing", "", "No such file or directory"},
        {"a read-only TMPDIR", dir / "ro", "mount -t tmpfs -o ro none \"$TMPDIR\" && ",
         "Read-only file system"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string hiding = std::string(c.mount) + proc_hiding;
        const Outcome r = sh("TMPDIR=" + q(c.tmpdir) + " unshare -m sh -c " + q(hiding) +
                             " -- {} convert " + q(seq) + " -q -o " + q(dir / "out.yuv"));
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_EQ(r.err,
                  "dpx2raw convert: cannot create a private output for the worker "
                  "threads: the temporary folder " +
                      c.tmpdir.string() + " cannot take one (" + c.reason +
                      "): set TMPDIR to a folder you can write to\n");
        EXPECT_FALSE(fs::exists(dir / "out.yuv"));
    }
}

// Without /proc, a run whose TMPDIR lies in a folder another user may
// rename in stops before its first frame, naming that folder: the other
// user could put a folder of their own in TMPDIR's place, with links at the
// names the library opens. Its own TMPDIR in a folder only it and root can
// change runs.
TEST_F(Held, WithoutProcAFolderAboveTmpdirAnotherUserCouldChangeStopsTheRun) {
    if (!runs_without_proc()) GTEST_SKIP() << "AddressSanitizer needs /proc";
    if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0)
        GTEST_SKIP() << "two users take root and util-linux's setpriv";
    if (std::system((without_proc + "true >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "unshare -m, or a tmpfs mounted over /proc, does not work here";
    const fs::path seq = sample("seq", 2, "64x48");
    const std::string d = q(dir.string());
    ASSERT_EQ(sh("chmod 0755 " + d + " && chmod -R a+rX " + d + " && mkdir -p shared/vtmp out " +
                 "&& chown 61001 shared/vtmp out && chmod 0700 shared/vtmp")
                  .code,
              0);
    const struct Case {
        const char* what;
        const char* shared;  // chmod of shared, the folder above the victim's TMPDIR
        int code;
    } cases[] = {
        {"a folder above open to all", "0777", 1},
        {"a folder above its group may write", "0775", 1},
        {"a folder above only root may change", "0755", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sh(std::string("chmod ") + c.shared + " shared && rm -f out/o.yuv").code, 0);
        const Outcome r = sh("TMPDIR=" + q(dir / "shared" / "vtmp") + " " + without_proc +
                             "setpriv --reuid=61001 --regid=61001 --clear-groups {} convert " +
                             q(seq) + " -q -j 2 -o out/o.yuv");
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.code == 0) {
            EXPECT_EQ(fs::file_size(dir / "out" / "o.yuv"), uintmax_t(2 * 64 * 48 * 3 / 2));
            EXPECT_TRUE(fs::is_empty(dir / "shared" / "vtmp")) << "the run leaves no folder";
            continue;
        }
        EXPECT_EQ(r.err,
                  "dpx2raw convert: cannot create a private output for the worker threads: " +
                      (dir / "shared").string() +
                      " is writable by other users without the sticky bit, so they could put "
                      "a folder of their own in place of " +
                      (dir / "shared" / "vtmp").string() +
                      ": set TMPDIR to a folder of your own\n");
        EXPECT_FALSE(fs::exists(dir / "out" / "o.yuv"));
        EXPECT_TRUE(fs::is_empty(dir / "shared" / "vtmp"));
    }
}

// The address-space limit (ulimit -v, in KiB) that leaves a run about 70
// MiB: four frames of 4000 x 4000 I420 (24 MB each), the two slots of one
// worker, do not fit in half of it, one frame does.
const std::string tight = "ulimit -v 80000; ";

bool address_space_limits_work() {
#if defined(__SANITIZE_ADDRESS__)
    return false;  // the sanitizer's shadow memory takes terabytes of address space
#else
    return true;
#endif
}

struct Direct {
    const char* what;
    const char* args;
    const char* truncated;  // a frame cut short, or ""
    int code;
};

TEST_F(Held, FramesTooLargeForTheWorkersGoStraightIntoTheFileWithThePoolsBytes) {
    if (!address_space_limits_work())
        GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
    const Direct cases[] = {
        {"I420", "-s 4000x4000", "", 0},
        {"Y4M 4:4:4, rounded to 16", "-s 4004x3004 --align16 -f yuv444 --y4m", "", 0},
        {"a suffixed name", "-s 4000x4000 --size-suffix", "", 0},
        {"Y4M with a bad second frame: the header and first frame stay", "-s 4000x4000 --y4m",
         "sample_00001.dpx", 1},
    };
    for (const Direct& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir / "seq");
        const fs::path seq = sample("seq", 3, "64x48");
        if (*c.truncated) fs::resize_file(seq / c.truncated, 3000);
        for (const char* sub : {"pool", "direct"}) {
            fs::remove_all(dir / sub);
            fs::create_directories(dir / sub);
        }
        const std::string args = std::string(" ") + c.args + " -o ";
        const Outcome pool =
            sh("{} convert " + q(seq) + " -q -j 1" + args + q(dir / "pool/out.raw"));
        const Outcome direct =
            sh(tight + "{} convert " + q(seq) + args + q(dir / "direct/out.raw"));
        EXPECT_EQ(pool.code, c.code) << pool.err;
        EXPECT_EQ(direct.code, c.code) << direct.err;
        EXPECT_EQ(pool.err.find("straight into"), std::string::npos) << pool.err;
        EXPECT_NE(direct.err.find("converting straight into "), std::string::npos) << direct.err;
        std::vector<fs::path> files;
        for (const auto& e : fs::directory_iterator(dir / "pool")) files.push_back(e.path());
        ASSERT_FALSE(files.empty());
        for (const fs::path& f : files) {
            const fs::path twin = dir / "direct" / f.filename();
            EXPECT_TRUE(fs::exists(twin)) << twin;
            EXPECT_TRUE(read_bytes(twin) == read_bytes(f)) << f.filename();
        }
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
    // -q says nothing of it.
    const Outcome quiet =
        sh(tight + "{} convert " + q(dir / "seq") + " -q -s 4000x4000 -o " + q(dir / "quiet.raw"));
    EXPECT_EQ(quiet.code, 1) << "the truncated frame of the last case";
    EXPECT_EQ(quiet.err.find("straight into"), std::string::npos) << quiet.err;
}

TEST_F(Held, APipeTakesOneFrameAtATimeOrIsRefusedUpFront) {
    if (!address_space_limits_work())
        GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
    const fs::path seq = sample("seq", 3, "64x48");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q -s 4000x4000 -o " + q(dir / "file.raw")).code, 0);
    const auto piped = [&](const std::string& limit, const std::string& args) {
        return sh("bash -c " + q(limit + std::string(DPX2RAW_CLI) + " convert " + q(seq.string()) +
                                 args + " -o - | cat > " + q((dir / "piped.raw").string()) +
                                 "; exit ${PIPESTATUS[0]}"));
    };
    const Outcome one = piped(tight, " -s 4000x4000");
    EXPECT_EQ(one.code, 0) << one.err;
    EXPECT_NE(one.err.find("converting one frame at a time into standard output"),
              std::string::npos)
        << one.err;
    EXPECT_TRUE(read_bytes(dir / "piped.raw") == read_bytes(dir / "file.raw"));

    // 15 GB a frame, with under 2 GB of address space.
    const Outcome refused = piped("ulimit -v 2000000; ", " -s 99999x99999");
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("a frame takes 14999800001 bytes (14.0 GiB) and standard output "
                               "needs it whole in memory"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find(" the system can give now"), std::string::npos) << refused.err;
    EXPECT_EQ(fs::file_size(dir / "piped.raw"), 0u);
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// Under ulimit -v each worker takes address space of its own besides its
// frames (its stack, its heap), so -j is cut to the workers that fit, and
// the output is the plain run's; a run that cannot start even one worker
// says so. With /proc hidden the tool cannot read its mappings, so it
// finds the address space left by trying.
TEST_F(Held, UlimitVCutsTheWorkersToWhatFits) {
    if (!address_space_limits_work())
        GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
    const fs::path seq = sample("hd", 8, "1920x1080");
    const std::string plain_args = " -q -f yuv444 -o ";
    ASSERT_EQ(sh("{} convert " + q(seq) + plain_args + q(dir / "plain.yuv")).code, 0);
    const bool hide_proc = runs_without_proc() && geteuid() == 0 &&
                           std::system((without_proc + "true >/dev/null 2>&1").c_str()) == 0;
    const struct Case {
        const char* what;
        const char* limit;  // KiB
        const char* jobs;
        bool without_proc;
    } cases[] = {
        {"-j 4 in 250000 KiB", "250000", "4", false},
        {"-j 8 in 400000 KiB", "400000", "8", false},
        {"-j 16 in 400000 KiB", "400000", "16", false},
        {"the default in 250000 KiB", "250000", "0", false},
        {"-j 16 in 400000 KiB without /proc", "400000", "16", true},
        {"-j 8 in 250000 KiB without /proc", "250000", "8", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.without_proc && !hide_proc) continue;
        fs::remove(dir / "ul.yuv");
        const std::string jobs = c.jobs == std::string("0") ? "" : std::string(" -j ") + c.jobs;
        const Outcome r =
            sh(std::string("ulimit -v ") + c.limit + "; " + (c.without_proc ? without_proc : "") +
               "{} convert " + q(seq) + jobs + plain_args + q(dir / "ul.yuv"));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(read_bytes(dir / "ul.yuv") == read_bytes(dir / "plain.yuv"));
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

// The first frame of `seq`'s header (2048 bytes), claiming width x height
// (at bytes 772 and 776, in the byte order of its magic).
Bytes header_claiming(const fs::path& frame, uint32_t width, uint32_t height) {
    Bytes header = read_bytes(frame);
    header.resize(2048);
    const bool big = header[0] == 'S';
    for (const auto& [at, v] : {std::pair<size_t, uint32_t>{772, width}, {776, height}})
        for (int b = 0; b < 4; ++b)
            header[at + size_t(big ? b : 3 - b)] = uint8_t(v >> (24 - 8 * b));
    return header;
}

// What a run put on standard output, and the most of its frames it held in
// memory at once: the in-memory files' pages are its shared memory
// (/proc/<pid>/status RssShmem), polled while it runs.
struct Streamed {
    int code = -1;
    uint64_t bytes = 0, hash = 1469598103934665603ull;  // FNV-1a of the bytes
    uint64_t peak_shmem = 0;
    std::string err;
};

uint64_t shmem_of(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    uint64_t kib = 0;
    while (f >> key)
        if (key == "RssShmem:" && f >> kib) return kib << 10;
    return 0;
}

Streamed stream(const std::vector<std::string>& args, uint64_t address_space, const fs::path& err) {
    Streamed s;
    int out[2];
    if (pipe(out) != 0) return s;
    const pid_t pid = spawn_tool(args, [&] {
        close(out[0]);
        move_fd(out[1], 1);
        move_fd(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
        const rlimit limit{address_space, address_space};
        if (address_space) setrlimit(RLIMIT_AS, &limit);
    });
    close(out[1]);
    std::vector<unsigned char> piece(1 << 20);
    const auto deadline = Clock::now() + std::chrono::minutes(4);
    for (;;) {
        s.peak_shmem = std::max(s.peak_shmem, shmem_of(pid));
        pollfd p{out[0], POLLIN, 0};
        if (poll(&p, 1, 10) == 0) {
            if (Clock::now() > deadline) break;
            continue;
        }
        const ssize_t n = read(out[0], piece.data(), piece.size());
        if (n <= 0) break;
        for (ssize_t k = 0; k < n; ++k) s.hash = (s.hash ^ piece[size_t(k)]) * 1099511628211ull;
        s.bytes += uint64_t(n);
    }
    close(out[0]);
    int status = 0;
    wait_for(pid, std::chrono::seconds(60), status);
    s.code = code_of(status);
    s.err = text_of(err);
    return s;
}

// The first frame is small, so the plan starts four workers; six sparse
// frames of 8192 x 8192 (96 MiB each as I420, next to nothing on disk)
// follow. Each frame's bytes count against half the memory the run can
// have, so within 350 MiB of address space only one of them is held at a
// time, and the stream is the one -j 1 gives.
TEST_F(Held, EveryFrameCountsAgainstTheMemoryNotOnlyTheFirst) {
    if (!address_space_limits_work())
        GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
    const fs::path seq = sample("seq", 1, "64x48");
    const uint64_t huge = 8192ull * 8192;
    const Bytes header = header_claiming(seq / "sample_00000.dpx", 8192, 8192);
    for (int k = 1; k <= 6; ++k) {
        const fs::path p = seq / ("sample_0000" + std::to_string(k) + ".dpx");
        write_bytes(p, header);
        fs::resize_file(p, 2048 + 4 * huge);  // a hole: zeros the file system need not store
    }
    const uint64_t limit = uint64_t(350) << 20;
    const std::vector<std::string> args{"convert", seq.string(), "-q", "-o", "-"};
    std::vector<std::string> four = args, one = args;
    four.insert(four.end(), {"-j", "4"});
    one.insert(one.end(), {"-j", "1"});
    const Streamed bounded = stream(four, limit, dir / "four.err");
    const Streamed plain = stream(one, 0, dir / "one.err");
    EXPECT_EQ(bounded.code, 0) << bounded.err;
    EXPECT_EQ(plain.code, 0) << plain.err;
    EXPECT_EQ(plain.bytes, 64 * 48 * 3 / 2 + 6 * huge * 3 / 2);
    EXPECT_EQ(bounded.bytes, plain.bytes);
    EXPECT_EQ(bounded.hash, plain.hash);
    EXPECT_LE(bounded.peak_shmem, limit / 2) << "frames held past half the memory";
    EXPECT_GT(plain.peak_shmem, 0u) << "the polling sees the frames at all";
    EXPECT_TRUE(fs::is_empty(dir / "tmp"));
}

// A later frame too large for the whole budget, behind a small first one
// that set up the pool: into a file it goes straight in, with -j 1's
// bytes; a pipe cannot take it, so it fails with status 10 after the frames
// before it.
TEST_F(Held, ALaterFrameTooLargeForTheBudgetGoesStraightInOrFails) {
    if (!address_space_limits_work())
        GTEST_SKIP() << "ulimit -v cannot apply under AddressSanitizer";
    const fs::path seq = sample("seq", 1, "64x48");
    const Bytes header = header_claiming(seq / "sample_00000.dpx", 6000, 6000);
    for (int k = 1; k <= 2; ++k) {
        const fs::path p = seq / ("sample_0000" + std::to_string(k) + ".dpx");
        write_bytes(p, header);
        fs::resize_file(p, 2048 + 4 * 6000 * 6000);
    }
    const uint64_t first = 64 * 48 * 3 / 2, large = 6000 * 6000 * 3 / 2;  // 54 MB: past 35 MiB
    const Outcome plain = sh("{} convert " + q(seq) + " -q -j 1 -o " + q(dir / "plain.yuv"));
    ASSERT_EQ(plain.code, 0) << plain.err;
    ASSERT_EQ(fs::file_size(dir / "plain.yuv"), first + 2 * large);
    const struct Case {
        const char* what;
        const char* to;
        int code;
        uint64_t bytes;
        const char* said;
    } cases[] = {
        {"into a file: straight in", "-o {out}", 0, first + 2 * large, ""},
        {"into a pipe: status 10 on the first large frame", "-o - > {out}", 1, first,
         "status 10 (status_no_memory)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir / "bounded.yuv";
        fs::remove(out);
        std::string to = c.to;
        to.replace(to.find("{out}"), 5, q(out));
        const Outcome r = sh(tight + "{} convert " + q(seq) + " -j 4 " + to);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        const Bytes got = read_bytes(out), want = read_bytes(dir / "plain.yuv");
        ASSERT_EQ(got.size(), c.bytes);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << "-j 1's bytes";
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

// A header's sides near INT32_MAX reach the tool's own size estimates (the
// plan's, the budget's, the direct route's) before the library refuses the
// file: they are computed in 64 bits, so the sanitizer build reports
// nothing and the run ends on the library's status.
TEST_F(Held, HeaderSidesNearTheLimitGiveTheLibrarysStatusAndNoOverflow) {
    const fs::path seq = sample("seq", 1, "64x48");
    const struct Case {
        const char* what;
        uint32_t width, height;
        const char* args;
    } cases[] = {
        {"2147483647 x 1, rounded to 16, I420", 2147483647u, 1, "--align16 -f yuv420"},
        {"2147483647 x 1, I420", 2147483647u, 1, "-f yuv420"},
        {"1 x 2147483647, rounded to 16, RGB24", 1, 2147483647u, "--align16 -f rgb24"},
        {"4294967295 x 4294967295, I420, -j 4", 4294967295u, 4294967295u, "-f yuv420 -j 4"},
        {"2147483647 x 1, cropped to 2147483647 x 1", 2147483647u, 1,
         "--crop -s 2147483647x1 -f yuv420"},
        {"2147483647 x 1 to a pipe", 2147483647u, 1, "--align16 -f yuv420 -o -"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes frame = header_claiming(seq / "sample_00000.dpx", c.width, c.height);
        frame.resize(2048 + 64);
        write_bytes(dir / "wide.dpx", frame);
        const std::string to = std::string(c.args).find("-o -") == std::string::npos
                                   ? " -y -o " + q(dir / "out.yuv")
                                   : std::string(" > /dev/null");
        const Outcome r = sh("{} convert " + q(dir / "wide.dpx") + " " + c.args + to);
        EXPECT_EQ(r.code, 1) << r.err;
        EXPECT_NE(r.err.find("status 6 (status_short_image)"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("runtime error"), std::string::npos) << r.err;
    }
}

// A run's exit code, standard error and the most memory it held resident
// (the tool's own, from wait4), with TMPDIR in the test's folder.
struct Measured {
    int code = -1;
    uint64_t peak_rss = 0;
    std::string err;
};

Measured measured(const std::vector<std::string>& args, const fs::path& tmp, const fs::path& out,
                  const fs::path& err) {
    const pid_t pid = spawn_tool(args, [&] {
        setenv("TMPDIR", tmp.c_str(), 1);
        to_files(out.string(), err.string());
    });
    Measured m;
    int status = 0;
    rusage usage{};
    const auto deadline = Clock::now() + std::chrono::minutes(2);
    pid_t ended = 0;
    while ((ended = wait4(pid, &status, WNOHANG, &usage)) == 0 && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    if (ended != pid) {
        kill(pid, SIGKILL);
        wait4(pid, &status, 0, &usage);
    }
    m.code = code_of(status);
    m.peak_rss = uint64_t(usage.ru_maxrss) << 10;
    m.err = text_of(err);
    return m;
}

// Two frames whose headers claim rows of 2^28 pixels, over a hole that
// takes nothing on disk, after a small one: scaled, each would need its
// source row in memory, 768 MiB a worker. The library refuses such a row
// before it holds any of it, so the run stays as small as it is for the
// small frame, and stops on the first wide one saying why and what works.
TEST_F(Held, RowsTooWideToScaleStopTheRunWithoutBeingHeld) {
    const fs::path seq = sample("seq", 1, "64x48");
    const uint32_t wide = 1u << 28;
    const Bytes header = header_claiming(seq / "sample_00000.dpx", wide, 1);
    for (int k = 1; k <= 2; ++k) {
        const fs::path p = seq / ("sample_0000" + std::to_string(k) + ".dpx");
        write_bytes(p, header);
        fs::resize_file(p, 2048 + 4 * uint64_t(wide));
    }
    const uint64_t small = 64 * 64 * 3 / 2, y4m = 64 * 64 * 3 + 6;  // its FRAME line
    const struct Case {
        const char* what;
        std::vector<std::string> more;
        uint64_t bytes;  // the small frame's, as written
    } cases[] = {
        {"-j 2 into a file", {"-j", "2", "-o", (dir / "out.yuv").string()}, small},
        {"-j 2 to standard output", {"-j", "2", "-o", "-"}, small},
        {"-j 2 as Y4M, 4:4:4", {"-j", "2", "--y4m", "-f", "yuv444", "-o", "-"}, y4m},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(dir / "out.yuv");
        std::vector<std::string> args{"convert", seq.string(), "-q", "-s", "64x64"};
        args.insert(args.end(), c.more.begin(), c.more.end());
        const fs::path out = dir / "stdout.bin";
        const Measured m = measured(args, dir / "tmp", out, dir / "err.txt");
        const bool to_file = c.more.back() != "-";
        EXPECT_EQ(m.code, 1) << m.err;
        EXPECT_EQ(m.err,
                  "dpx2raw convert: " + (seq / "sample_00001.dpx").string() +
                      ": status 10 (status_no_memory): its rows are 268435456 pixels wide, and "
                      "scaling takes rows of at most 262144 pixels: convert it at its own size, "
                      "or cut a window of it with --crop\n"
                      "dpx2raw convert: stopped after 1 of 3 frames; the 1 frame written to " +
                      (to_file ? (dir / "out.yuv").string() : std::string("standard output")) +
                      " stays\n");
        // The small frame, behind its stream header with --y4m.
        const Bytes got = read_bytes(to_file ? dir / "out.yuv" : out);
        const auto header_end = std::find(got.begin(), got.end(), uint8_t('\n'));
        const size_t stream_header = c.bytes == y4m ? size_t(header_end - got.begin()) + 1 : 0;
        EXPECT_EQ(got.size(), stream_header + c.bytes);
        EXPECT_LE(m.peak_rss, uint64_t(64) << 20) << "the run held a wide row";
        EXPECT_GT(m.peak_rss, 0u) << "wait4 sees the run";
        EXPECT_TRUE(fs::is_empty(dir / "tmp"));
    }
}

}  // namespace
