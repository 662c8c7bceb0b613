// An existing --framemd5 list under --resume and --append, through the
// tool: it is continued only when it is the output's own (this run's
// stream, and every frame it lists as the output holds it), else refused
// with no byte of any file changed; frames already in the output that it
// does not list are hashed from the file and said to be unverified; a stop
// while the frames already there are read ends the run as any stop does,
// the list as long as it was.

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli_util.h"
#include "shell_folder.h"
#include "spawn_util.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace clitest;

constexpr uintmax_t frame_bytes = 64 * 48 + 2 * 32 * 24;  // I420
constexpr uintmax_t mark = 6;                             // "FRAME\n"

class FixityContinue : public ShellFolder {
public:
    // A shell command line that must succeed, run in the folder.
    void run_ok(const std::string& commands) const { ASSERT_EQ(sh(commands).code, 0) << commands; }
    const fs::path& folder() const { return dir; }

protected:
    FixityContinue() : ShellFolder("fixity_continue") {}
    void fill() override {
        // r, and o: a reel of the same size that starts with r's first
        // three frames and then goes its own way.
        ASSERT_EQ(sh("{} sample r -q --frames 12 --size 64x48").code, 0);
        ASSERT_EQ(sh("{} sample x -q --frames 24 --size 64x48").code, 0);
        fs::create_directories(dir / "o");
        for (int i = 0; i < 12; ++i)
            fs::copy_file(i < 3 ? dir / "r" / frame_name(i) : dir / "x" / frame_name(i + 10),
                          dir / "o" / frame_name(i));
        // Each whole run and its list, which the continued ones must become.
        for (const char* ext : {"yuv", "y4m"}) {
            const std::string out = std::string("whole.") + ext;
            ASSERT_EQ(sh("{} convert r -q --framemd5 " + out + ".md5 -o " + out).code, 0);
        }
    }
    // Every regular file under the folder but the shell's own, and its bytes.
    std::map<std::string, Bytes> files() const {
        std::map<std::string, Bytes> all;
        for (const auto& e : fs::recursive_directory_iterator(dir))
            if (e.is_regular_file() && !is_shell_file(e.path()))
                all[fs::relative(e.path(), dir).string()] = read_bytes(e.path());
        return all;
    }
    // Removes what a case made, leaving the reels and the whole runs.
    void clear() const {
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file() && e.path().filename().string().rfind("whole.", 0) != 0 &&
                !is_shell_file(e.path()))
                fs::remove(e.path());
    }
};

// The list's header and its first k frame lines: what a run stopped after
// k frames leaves.
std::string first_lines(const std::string& list, int k) {
    std::istringstream in(list);
    std::string line, kept;
    for (int frames = 0; std::getline(in, line);) {
        if (line[0] != '#' && frames++ == k) break;
        kept += line + "\n";
    }
    return kept;
}

// What a case starts from.
using Prepare = std::function<void(const FixityContinue&)>;

Prepare run(std::string commands) {
    return [=](const FixityContinue& f) { f.run_ok(commands); };
}

Prepare then(Prepare a, Prepare b) {
    return [=](const FixityContinue& f) {
        a(f);
        b(f);
    };
}

// The whole run's output of `ext` cut to k frames and `part` bytes of the
// next, as out.ext, and its list of the first `listed` frames as out.md5
// (none when negative).
Prepare stopped_run(std::string ext, int k, uintmax_t part, int listed) {
    return [=](const FixityContinue& f) {
        const fs::path whole = f.folder() / ("whole." + ext), out = f.folder() / ("out." + ext);
        fs::copy_file(whole, out);
        uintmax_t head = 0;
        if (ext == "y4m") {
            const Bytes b = read_bytes(whole);
            head = uintmax_t(std::find(b.begin(), b.end(), '\n') - b.begin()) + 1;
        }
        fs::resize_file(out, head + uintmax_t(k) * (frame_bytes + (head ? mark : 0)) + part);
        if (listed >= 0)
            write_text(f.folder() / "out.md5",
                       first_lines(text_of(f.folder() / ("whole." + ext + ".md5")), listed));
    };
}

// Flips bits of a byte in frame n of the raw output `name`.
Prepare damaged(std::string name, int n) {
    return [=](const FixityContinue& f) {
        Bytes b = read_bytes(f.folder() / name);
        b[size_t(uintmax_t(n) * frame_bytes + 10)] ^= 0x55;
        write_bytes(f.folder() / name, b);
    };
}

struct Refusal {
    const char* what;
    Prepare prepare;
    std::string command;
    std::string says;
};

TEST_F(FixityContinue, AListThatIsNotTheOutputsOwnIsNeitherReplacedNorContinued) {
    const Refusal cases[] = {
        {"--append naming a video as the list",
         run("{} convert r -q --frames 0-5 -o precious.yuv && cp precious.yuv out.yuv"),
         "{} convert r -q --frames 6-11 --append -o out.yuv --framemd5 precious.yuv",
         "precious.yuv is not a framemd5 list"},
        {"--resume naming a video as the list", stopped_run("yuv", 5, 100, -1),
         "{} convert r -q --resume -o out.yuv --framemd5 whole.yuv",
         "whole.yuv is not a framemd5 list"},
        {"--resume onto a new output, naming a video as the list", [](const FixityContinue&) {},
         "{} convert r -q --resume -o new.yuv --framemd5 whole.yuv",
         "whole.yuv is not a framemd5 list"},
        {"--resume with the list of another frame size",
         then(stopped_run("yuv", 5, 100, -1),
              run("{} convert r -q -s 32x24 --framemd5 out.md5 -o small.yuv")),
         "{} convert r -q --resume -o out.yuv --framemd5 out.md5", "#dimensions 0: 32x24"},
        {"--resume with the list of another rate",
         then(stopped_run("yuv", 5, 100, -1),
              run("{} convert r -q --fps 25 --framemd5 out.md5 -o fast.yuv")),
         "{} convert r -q --resume -o out.yuv --framemd5 out.md5", "#tb 0: 1/25"},
        {"--append of a stream with a raw output's list",
         run("{} convert r -q --frames 0-5 --framemd5 out.md5 -o raw.yuv && "
             "{} convert r -q --frames 0-5 -o out.y4m"),
         "{} convert r -q --frames 6-11 --append -o out.y4m --framemd5 out.md5", "#sar 0: 0/1"},
        {"--resume with a damaged frame among those kept",
         then(stopped_run("yuv", 8, 100, 8), damaged("out.yuv", 5)),
         "{} convert r -q --resume -o out.yuv --framemd5 out.md5",
         "frame 5 of out.yuv differs from its line in out.md5"},
        {"--resume of another reel's output with this reel's list",
         then(stopped_run("yuv", 8, 0, 8), run("{} convert o -q -y -o out.yuv && truncate -s " +
                                               std::to_string(8 * frame_bytes) + " out.yuv")),
         "{} convert r -q --resume -o out.yuv --framemd5 out.md5",
         "frame 3 of out.yuv differs from its line in out.md5"},
        {"--resume with a list of frames the output no longer holds",
         stopped_run("yuv", 8, 100, 12), "{} convert r -q --resume -o out.yuv --framemd5 out.md5",
         "out.md5 lists frame 8, which out.yuv does not hold whole"},
        {"--append with a damaged frame among those listed",
         then(run("{} convert r -q --frames 0-5 --framemd5 out.md5 -o out.yuv"),
              damaged("out.yuv", 2)),
         "{} convert r -q --frames 6-11 --append -o out.yuv --framemd5 out.md5",
         "frame 2 of out.yuv differs from its line in out.md5"},
        {"--resume naming an input frame it keeps as the list", stopped_run("yuv", 5, 0, -1),
         "{} convert r -q --resume -o out.yuv --framemd5 r/sample_00002.dpx",
         "is also an input frame"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        c.prepare(*this);
        const auto before = files();
        const Outcome r = sh(c.command);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, c.says)) << r.err;
        EXPECT_TRUE(files() == before) << "no byte changed, no file made";
    }
}

// A run that continues an output, and what it must say.
struct Continuation {
    const char* what;
    const char* ext;  // of out.*, and of the whole run it must become
    Prepare prepare;
    std::string command;
    std::vector<std::string> says;  // in its messages
    bool unverified;                // it says some frames were not checked
};

TEST_F(FixityContinue, TheFramesAlreadyThereAreCheckedOrSaidToBeUnverified) {
    const Continuation cases[] = {
        {"--resume with the list in step with the output",
         "yuv",
         stopped_run("yuv", 8, 100, 8),
         "{} convert r --resume -o out.yuv --framemd5 out.md5",
         {"8 of 12 frames are already in out.yuv, each checked against out.md5"},
         false},
        {"--resume of a stream with its list",
         "y4m",
         stopped_run("y4m", 4, 900, 4),
         "{} convert r --resume -o out.y4m --framemd5 out.md5",
         {"4 of 12 frames are already in out.y4m, each checked against out.md5"},
         false},
        {"--resume with the list one line short of the output",
         "yuv",
         stopped_run("yuv", 8, 0, 7),
         "{} convert r -q --resume -o out.yuv --framemd5 out.md5",
         {"out.md5 does not list frame 7 of out.yuv"},
         true},
        {"--resume with a new list",
         "yuv",
         stopped_run("yuv", 8, 100, -1),
         "{} convert r -q --resume -o out.yuv --framemd5 out.md5",
         {"out.md5 does not list frames 0-7 of out.yuv"},
         true},
        {"--resume with an empty list file",
         "yuv",
         then(stopped_run("yuv", 6, 0, -1), run(": > out.md5")),
         "{} convert r -q --resume -o out.yuv --framemd5 out.md5",
         {"out.md5 does not list frames 0-5 of out.yuv"},
         true},
        {"--append with the list of the frames before",
         "yuv",
         run("{} convert r -q --frames 0-5 --framemd5 out.md5 -o out.yuv"),
         "{} convert r -q --frames 6-11 --append -o out.yuv --framemd5 out.md5",
         {},
         false},
        {"--append of a stream with a new list",
         "y4m",
         run("{} convert r -q --frames 0-5 -o out.y4m"),
         "{} convert r -q --frames 6-11 --append -o out.y4m --framemd5 out.md5",
         {"out.md5 does not list frames 0-5 of out.y4m"},
         true},
    };
    for (const Continuation& c : cases) {
        SCOPED_TRACE(c.what);
        clear();
        c.prepare(*this);
        const Outcome r = sh(c.command);
        EXPECT_EQ(r.code, 0) << r.err;
        for (const std::string& s : c.says) EXPECT_TRUE(has(r.err, s)) << r.err;
        EXPECT_EQ(has(r.err, "hashed from the file as it stands, unverified"), c.unverified)
            << r.err;
        const std::string out = std::string("out.") + c.ext, whole = std::string("whole.") + c.ext;
        EXPECT_TRUE(read_bytes(dir / out) == read_bytes(dir / whole));
        EXPECT_EQ(text_of(dir / "out.md5"), text_of(dir / (whole + ".md5")));
    }
}

TEST_F(FixityContinue, ResumeWithoutAListSaysWhatItCompared) {
    // Another reel that starts with the same frames passes that comparison.
    stopped_run("yuv", 8, 100, -1)(*this);
    const Outcome r = sh("{} convert o --resume -o out.yuv");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.err,
                    "8 of 12 frames are already in out.yuv; only the first was compared "
                    "with this run's, byte for byte"))
        << r.err;
}

// A stop while the frames already there are read against the list, or
// hashed for it: the stop's exit code and last line, the list as long as it
// was (only added to), and a next --resume makes the whole run's files.
TEST_F(FixityContinue, AStopWhileTheFramesThereAreReadLeavesTheListWhole) {
    // Frames large enough that reading them back takes a while.
    run_ok("{} sample big -q --frames 24 --size 1280x720");
    run_ok("{} convert big -q --framemd5 whole.md5 -o whole.raw");
    const std::string list = text_of(dir / "whole.md5");
    const uintmax_t frame = 1280 * 720 * 3 / 2;
    const struct {
        int signo;
        int listed;  // frames the list holds, of the 20 in the output
    } cases[] = {{SIGTERM, 16}, {SIGINT, 16}, {SIGHUP, 16}, {SIGTERM, 0}};
    for (const auto& [signo, listed] : cases) {
        SCOPED_TRACE(std::to_string(signo) + ", " + std::to_string(listed) + " listed");
        fs::copy_file(dir / "whole.raw", dir / "out.raw", fs::copy_options::overwrite_existing);
        fs::resize_file(dir / "out.raw", 20 * frame + 100);
        const std::string before = first_lines(list, listed);
        write_text(dir / "out.md5", before);
        const fs::path md5 = dir / "out.md5";
        const std::string err = (dir / "err.txt").string();
        const pid_t pid = spawn_tool({"convert", (dir / "big").string(), "--resume", "-o",
                                      (dir / "out.raw").string(), "--framemd5", md5.string()},
                                     [&] { to_files((dir / "out.txt").string(), err); });
        // The list is opened just before the frames there are read.
        int status = 0;
        bool ended = false;
        const auto opened = [&] {
            if ((ended = waitpid(pid, &status, WNOHANG) == pid)) return true;
            std::error_code ec;
            for (const auto& e : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec))
                if (fs::read_symlink(e.path(), ec) == md5) return true;
            return false;
        };
        ASSERT_TRUE(poll_until(opened, 30s));
        ASSERT_FALSE(ended) << "the run ended before it could be stopped: " << text_of(err);
        kill(pid, signo);
        ASSERT_TRUE(wait_for(pid, 30s, status));
        EXPECT_EQ(code_of(status), 128 + signo);
        const std::string said = text_of(err);
        EXPECT_TRUE(has(said, "interrupted (" +
                                  std::string(signo == SIGTERM  ? "SIGTERM"
                                              : signo == SIGINT ? "SIGINT"
                                                                : "SIGHUP") +
                                  ")"))
            << said;
        EXPECT_TRUE(has(said, "run again with --resume")) << said;
        const std::string now = text_of(md5);
        EXPECT_EQ(now.substr(0, before.size()), before) << "the list lost lines";
        ASSERT_EQ(sh("{} convert big -q --resume -o out.raw --framemd5 out.md5").code, 0);
        EXPECT_TRUE(read_bytes(dir / "out.raw") == read_bytes(dir / "whole.raw"));
        EXPECT_EQ(text_of(md5), list);
    }
}

}  // namespace
