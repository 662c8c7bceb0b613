// A worker's private output as a temporary file, as where /proc is missing:
// made for this user alone, holding the frames the library appends to it,
// removed with its object, and, when its run is killed outright, swept away
// by the next run, never while its run lives.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "plan_fixture.h"
#include "run/frame_file.h"
#include "run/private_output.h"
#include "run/run_folder_name.h"

namespace {

namespace fs = std::filesystem;
using dpxcli::PrivateOutput;
using Backing = PrivateOutput::Backing;

class FrameFiles : public clitest::FolderTest {};

#if !defined(_WIN32)
// This host's name as a private folder's name carries it: letters, digits,
// dots and hyphens, any other byte a hyphen, at most 64 of them.
std::string host_in_names() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string s;
    for (const char* c = host; *c && s.size() < 64; ++c)
        s += (std::isalnum(static_cast<unsigned char>(*c)) &&
              static_cast<unsigned char>(*c) < 128) ||
                     *c == '.' || *c == '-'
                 ? *c
                 : '-';
    return s.empty() ? "unknown" : s;
}
#endif

TEST_F(FrameFiles, ATemporaryFileIsThisUsersAloneHoldsTheFrameAndGoesWithItsObject) {
    fs::path file;
    {
        PrivateOutput out(Backing::temporary_file, root);
        std::string error;
        ASSERT_TRUE(out.open(error)) << error;
        EXPECT_TRUE(out.temporary());
        EXPECT_EQ(out.folder(), root);
        file = fs::u8path(out.path());
        EXPECT_TRUE(file.filename().string().starts_with(dpxcli::frame_file_prefix));
#if !defined(_WIN32)
        // In a private folder of its own, which no other user can enter.
        EXPECT_EQ(file.parent_path().parent_path(), root);
        EXPECT_TRUE(file.parent_path().filename().string().starts_with(
            std::string(dpxcli::private_folder_prefix) + host_in_names() + "-" +
            std::to_string(getpid()) + "-"))
            << "the folder names its host and process";
        struct stat st;
        ASSERT_EQ(lstat(file.parent_path().c_str(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u) << "no other user lists or swaps the files";
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "no other user reads the frames";
#else
        EXPECT_EQ(file.parent_path(), root);
#endif
        // The library appends by name, opening and closing the file itself.
        for (int round = 0; round < 2; ++round) {
            ASSERT_TRUE(out.clear());
            const std::string frame = round ? "second frame" : "the first";
            std::ofstream(file, std::ios::binary | std::ios::app) << frame;
            const uint8_t* data = nullptr;
            uint64_t size = 0;
            ASSERT_TRUE(out.frame(data, size));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(size)), frame);
        }
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(root)) << "nothing is left of the object";
}

#if !defined(_WIN32)

// The tool's own steps go through its descriptor, never the name: a file
// put in place of the frame file is neither emptied nor read.
TEST_F(FrameFiles, TheToolWorksThroughItsDescriptorNotTheName) {
    PrivateOutput out(Backing::temporary_file, root);
    std::string error;
    ASSERT_TRUE(out.open(error)) << error;
    const fs::path file = fs::u8path(out.path()), moved = root / "moved";
    std::ofstream(file, std::ios::binary | std::ios::app) << "the frame";
    fs::rename(file, moved);
    std::ofstream(file, std::ios::binary) << "someone's notes";
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    ASSERT_TRUE(out.frame(data, size));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(size)), "the frame");
    ASSERT_TRUE(out.clear());
    EXPECT_EQ(fs::file_size(moved), 0u) << "the run's own file is emptied";
    EXPECT_EQ(fs::file_size(file), 15u) << "the file under its name is not";
}

#endif

#if !defined(_WIN32)

// The names in dir that start with the frame files' or the private
// folders' prefix.
std::set<std::string> prefixed(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        const std::string name = e.path().filename().string();
        if (name.starts_with(dpxcli::frame_file_prefix) ||
            name.starts_with(dpxcli::private_folder_prefix))
            names.insert(name);
    }
    return names;
}

// A process holding `count` temporary outputs in dir until it is killed,
// as a run's workers do; its pid once they are open.
pid_t holder(const fs::path& dir, int count) {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(ready[0]);
        std::vector<std::unique_ptr<PrivateOutput>> outs;
        std::string error;
        char ok = 'y';
        for (int k = 0; k < count; ++k) {
            outs.push_back(std::make_unique<PrivateOutput>(Backing::temporary_file, dir));
            if (!outs.back()->open(error)) ok = 'n';
        }
        if (write(ready[1], &ok, 1) != 1) _exit(1);
        for (;;) pause();
    }
    close(ready[1]);
    pollfd p{ready[0], POLLIN, 0};
    char ok = 'n';
    const bool opened = poll(&p, 1, 60000) == 1 && read(ready[0], &ok, 1) == 1 && ok == 'y';
    close(ready[0]);
    if (opened) return pid;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

void kill_and_reap(pid_t pid) {
    kill(pid, SIGKILL);
    int st = 0;
    waitpid(pid, &st, 0);
    EXPECT_TRUE(WIFSIGNALED(st) && WTERMSIG(st) == SIGKILL);
}

// The processes a test started, killed however the test ends.
struct Holders {
    std::vector<pid_t> pids;
    ~Holders() {
        for (const pid_t pid : pids) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A host name goes into a folder's name as letters, digits, dots and
// hyphens alone, never a byte that would change the path.
TEST(RunFolderName, AHostNameIsMadeSafeForAFileName) {
    const struct Case {
        std::string host, safe;
    } cases[] = {
        {"render-07.farm.example", "render-07.farm.example"},
        {"a/b", "a-b"},
        {"..", ".."},
        {std::string("x\0y", 3), "x-y"},
        {"caf\xc3\xa9 $(id)", "caf-----id-"},
        {std::string(80, 'h'), std::string(64, 'h')},
        {"", "unknown"},
    };
    for (const Case& c : cases) EXPECT_EQ(dpxcli::name_safe_host(c.host), c.safe) << c.host;
}

// A process that lives, holding nothing, until it is killed.
pid_t idle() {
    const pid_t pid = fork();
    if (pid == 0)
        for (;;) pause();
    return pid;
}

// The id of a process that has ended, as a number in a name.
std::string gone_pid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return std::to_string(pid);
}

// A private folder as a run leaves it, holding one unlocked frame file.
void frame_folder(const fs::path& folder) {
    fs::create_directory(folder);
    std::ofstream(folder / (std::string(dpxcli::frame_file_prefix) + "0.raw")) << "x";
}

TEST_F(FrameFiles, ASweepRemovesAKilledRunsFilesAndNothingElse) {
    const std::string p = dpxcli::frame_file_prefix, d = dpxcli::private_folder_prefix;
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere / "folder");
    Holders live;
    PrivateOutput mine(Backing::temporary_file, root);
    const struct Entry {
        const char* what;
        std::function<void()> make;  // puts one or more prefixed names in root
        bool removed;
        int files;  // frame files the sweep removes with them
    } entries[] = {
        {"a run killed outright with two outputs open, a private folder each",
         [&] {
             const pid_t pid = holder(root, 2);
             ASSERT_GT(pid, 0);
             kill_and_reap(pid);
         },
         true, 2},
        {"an unlocked file of this user outside any run's folder: no run is named",
         [&] { std::ofstream(root / (p + "old.raw")) << "x"; }, false, 0},
        {"a folder naming no host or process", [&] { frame_folder(root / (d + "a1b2c3")); }, false,
         0},
        {"a folder of another host, its process gone",
         [&] { frame_folder(root / (d + "elsewhere.example-" + gone_pid() + "-a1b2c3")); }, false,
         0},
        {"a folder of a live process of this host that holds no lock",
         [&] {
             live.pids.push_back(idle());
             frame_folder(
                 root / (d + host_in_names() + "-" + std::to_string(live.pids.back()) + "-a1b2c3"));
         },
         false, 0},
        {"an unlocked folder of this host whose process is gone",
         [&] { frame_folder(root / (d + host_in_names() + "-" + gone_pid() + "-a1b2c3")); }, true,
         1},
        {"an empty one",
         [&] { fs::create_directory(root / (d + host_in_names() + "-" + gone_pid() + "-d4e5f6")); },
         true, 0},
        {"a live run's, in another process",
         [&] {
             live.pids.push_back(holder(root, 1));
             ASSERT_GT(live.pids.back(), 0);
         },
         false, 0},
        {"this process's own open output",
         [&] {
             std::string error;
             ASSERT_TRUE(mine.open(error)) << error;
         },
         false, 0},
        {"a link with the prefix to an unlocked file",
         [&] {
             std::ofstream(elsewhere / "target") << "x";
             fs::create_symlink(elsewhere / "target", root / (p + "link.raw"));
         },
         false, 0},
        {"a link with the folder prefix to a folder holding an unlocked frame file",
         [&] {
             std::ofstream(elsewhere / "folder" / (p + "x.raw")) << "x";
             fs::create_directory_symlink(elsewhere / "folder", root / (d + "link"));
         },
         false, 0},
        {"a folder with the file prefix", [&] { fs::create_directory(root / (p + "folder")); },
         false, 0},
        {"an unlocked file of another user (made as root only)",
         [&] {
             if (geteuid() != 0) return;
             const fs::path f = root / (p + "nobody.raw");
             std::ofstream(f) << "x";
             ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
         },
         false, 0},
    };
    std::set<std::string> keep, gone;
    int files = 0;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        const std::set<std::string> before = prefixed(root);
        e.make();
        for (const std::string& name : prefixed(root))
            if (!before.count(name)) (e.removed ? gone : keep).insert(name);
        files += e.files;
    }
    ASSERT_EQ(gone.size(), 4u);

    EXPECT_EQ(dpxcli::sweep_dead_frame_files(root), files);
    EXPECT_EQ(prefixed(root), keep);
    EXPECT_TRUE(fs::exists(elsewhere / "target")) << "a link's target is never touched";
    EXPECT_TRUE(fs::exists(elsewhere / "folder" / (p + "x.raw"))) << "nor a linked folder's";
    EXPECT_EQ(dpxcli::sweep_dead_frame_files(root), 0) << "nothing more to remove";
    // The live run's file goes once that run is killed too, and so does the
    // idle process's folder; this one's stays.
    for (const pid_t pid : live.pids) kill_and_reap(pid);
    live.pids.clear();
    EXPECT_EQ(dpxcli::sweep_dead_frame_files(root), 2);
    EXPECT_TRUE(fs::exists(fs::u8path(mine.path())));
    EXPECT_TRUE(mine.clear());
}

// Runs `body` in a child process as user and group `id` (no account needed);
// true when it returns true there.
bool as_user(uid_t id, const std::function<bool()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        const bool become =
            setgroups(0, nullptr) == 0 && setresgid(id, id, id) == 0 && setresuid(id, id, id) == 0;
        bool done = false;
        try {
            done = become && body();
        } catch (...) {
        }
        _exit(done ? 0 : 1);
    }
    int st = 0;
    waitpid(pid, &st, 0);
    return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

std::string frame_of(PrivateOutput& out) {
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    if (!out.frame(data, size)) return "(unreadable)";
    return std::string(reinterpret_cast<const char*>(data), size_t(size));
}

constexpr uid_t victim = 61001, attacker = 61002;

// Two users share a temporary folder: the victim's frames are out of the
// other's reach, and the other's links, planted under the names the run
// picks from, lead nowhere.
TEST_F(FrameFiles, AnotherUserCanNeitherReadNorSwapTheFrames) {
    if (geteuid() != 0) GTEST_SKIP() << "two users take root: setresuid to 61001 and 61002";
    const fs::path shared = root / "shared", notes = root / "notes.txt";
    fs::create_directories(shared);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    std::ofstream(notes) << "the victim's notes";
    ASSERT_EQ(chown(notes.c_str(), victim, victim), 0);
    // Planted first: links under both prefixes to the victim's file.
    ASSERT_TRUE(as_user(attacker, [&] {
        for (const std::string name : {std::string(dpxcli::frame_file_prefix) + "0.raw",
                                       std::string(dpxcli::private_folder_prefix) + "000000"})
            if (symlink(notes.c_str(), (shared / name).c_str()) != 0) return false;
        return true;
    }));
    int path_pipe[2], go_pipe[2];
    ASSERT_EQ(pipe(path_pipe), 0);
    ASSERT_EQ(pipe(go_pipe), 0);
    Holders held;
    held.pids.push_back(fork());
    if (held.pids.back() == 0) {
        const bool ok = setgroups(0, nullptr) == 0 && setresgid(victim, victim, victim) == 0 &&
                        setresuid(victim, victim, victim) == 0;
        int code = 0;
        {
            // Gone before the exit, as a run's outputs are.
            PrivateOutput out(Backing::temporary_file, shared);
            std::string error;
            char go = 0;
            if (!ok || !out.open(error) || !out.clear()) code = 2;
            if (!code)
                std::ofstream(fs::u8path(out.path()), std::ios::binary | std::ios::app)
                    << "unreleased";
            const std::string said = out.path() + "\n";
            if (!code && (write(path_pipe[1], said.data(), said.size()) != ssize_t(said.size()) ||
                          read(go_pipe[0], &go, 1) != 1))
                code = 3;
            if (!code && frame_of(out) != "unreleased") code = 4;
        }
        _exit(code);
    }
    close(path_pipe[1]);
    close(go_pipe[0]);
    std::string path;
    char c = 0;
    pollfd p{path_pipe[0], POLLIN, 0};
    while (poll(&p, 1, 60000) == 1 && read(path_pipe[0], &c, 1) == 1 && c != '\n') path += c;
    ASSERT_FALSE(path.empty()) << "the victim's output did not open";
    const fs::path file = fs::u8path(path), folder = file.parent_path();
    const struct Attempt {
        const char* what;
        std::function<bool()> act;  // true when it succeeds
    } attempts[] = {
        {"read the frame file", [&] { return ::open(file.c_str(), O_RDONLY) >= 0; }},
        {"list the private folder",
         [&] {
             DIR* d = opendir(folder.c_str());
             if (d) closedir(d);
             return d != nullptr;
         }},
        {"put a link in the frame file's place",
         [&] { return symlink(notes.c_str(), (folder / "x").c_str()) == 0; }},
        {"rename the private folder away",
         [&] { return rename(folder.c_str(), (shared / "moved").c_str()) == 0; }},
        {"remove the private folder", [&] { return rmdir(folder.c_str()) == 0; }},
        {"sweep it as a dead run's", [&] { return dpxcli::sweep_dead_frame_files(shared) > 0; }},
    };
    for (const Attempt& a : attempts) {
        SCOPED_TRACE(a.what);
        EXPECT_FALSE(as_user(attacker, a.act));
    }
    ASSERT_EQ(write(go_pipe[1], "g", 1), 1);
    int st = 0;
    waitpid(held.pids.back(), &st, 0);
    held.pids.clear();
    EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << "the victim's frame changed";
    std::ifstream f(notes);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}), "the victim's notes");
    EXPECT_TRUE(fs::is_symlink(shared / (std::string(dpxcli::frame_file_prefix) + "0.raw")));
    EXPECT_FALSE(fs::exists(folder)) << "the victim's folder goes with its output";
    close(path_pipe[0]);
    close(go_pipe[1]);
}

// In a folder others may write to without the sticky bit, another user
// could rename the private folder away and plant one in its name: refused.
TEST_F(FrameFiles, AFolderOthersMayRenameInIsRefused) {
    const fs::path open_folder = root / "open";
    fs::create_directories(open_folder);
    ASSERT_EQ(chmod(open_folder.c_str(), 0777), 0);
    PrivateOutput out(Backing::temporary_file, open_folder);
    std::string error;
    EXPECT_FALSE(out.open(error));
    EXPECT_NE(error.find("writable by other users without the sticky bit"), std::string::npos)
        << error;
    EXPECT_TRUE(fs::is_empty(open_folder));
    ASSERT_EQ(chmod(open_folder.c_str(), 01777), 0);
    EXPECT_TRUE(out.open(error)) << "with the sticky bit: " << error;
}

// Every folder from TMPDIR up to / must be root's or this user's, and none
// writable by others without the sticky bit: else another user could put a
// folder of their own in TMPDIR's place, holding links where the library
// opens the frame files by name. Refused, naming that folder; a link in
// TMPDIR's name is followed to the folder it names, which is checked.
TEST_F(FrameFiles, AFolderAboveThatAnotherUserCouldChangeIsRefused) {
    constexpr uid_t other = 61002;
    const bool as_root = geteuid() == 0;
    const fs::path a = root / "a";
    const struct Case {
        const char* what;
        bool root_only;  // gives a folder to another user
        std::function<void()> make;
        fs::path tmpdir;
        fs::path unsafe;  // empty: it opens
    } cases[] = {
        {"a folder above writable by all without the sticky bit", false,
         [&] { ASSERT_EQ(chmod(a.c_str(), 0777), 0); }, a / "t", a},
        {"a folder above writable by its group without the sticky bit", false,
         [&] { ASSERT_EQ(chmod(a.c_str(), 0775), 0); }, a / "t", a},
        {"a folder above that is another user's", true,
         [&] { ASSERT_EQ(chown(a.c_str(), other, other), 0); }, a / "t", a},
        {"another user's folder in a sticky one", true,
         [&] {
             ASSERT_EQ(chmod(a.c_str(), 01777), 0);
             fs::create_directories(a / "b" / "t");
             ASSERT_EQ(chown((a / "b").c_str(), other, other), 0);
         },
         a / "b" / "t", a / "b"},
        {"TMPDIR itself another user's, sticky and open to all", true,
         [&] {
             ASSERT_EQ(chmod(a.c_str(), 01777), 0);
             ASSERT_EQ(chown(a.c_str(), other, other), 0);
         },
         a, a},
        {"a link in TMPDIR's name to a folder in another user's", true,
         [&] {
             fs::create_directories(a / "b" / "t");
             ASSERT_EQ(chown((a / "b").c_str(), other, other), 0);
             fs::create_directory_symlink(a / "b" / "t", root / "l");
         },
         root / "l", a / "b"},
        {"this user's folder in a sticky one",
         false,
         [&] { ASSERT_EQ(chmod(a.c_str(), 01777), 0); },
         a / "t",
         {}},
        {"a link in TMPDIR's name to a safe folder",
         false,
         [&] { fs::create_directory_symlink(a / "t", root / "l"); },
         root / "l",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.root_only && !as_root) continue;
        fs::remove_all(a);
        fs::remove(root / "l");
        fs::create_directories(a / "t");
        c.make();
        PrivateOutput out(Backing::temporary_file, c.tmpdir);
        std::string error;
        const bool opened = out.open(error);
        if (c.unsafe.empty()) {
            EXPECT_TRUE(opened) << error;
            EXPECT_EQ(fs::u8path(out.path()).parent_path().parent_path(), fs::canonical(c.tmpdir))
                << "the library gets the folder's own name, not the link";
            continue;
        }
        EXPECT_FALSE(opened) << "opened " << out.path();
        EXPECT_TRUE(error.find(c.unsafe.string() + " ") != std::string::npos) << error;
        EXPECT_TRUE(error.ends_with(": set TMPDIR to a folder of your own")) << error;
        EXPECT_TRUE(prefixed(c.tmpdir).empty()) << "nothing is made there";
    }
}

// The error of a private output that `folder` (empty: the system's
// temporary folder) cannot take, or "" where it opens.
std::string open_error(const fs::path& folder) {
    PrivateOutput out(Backing::temporary_file, folder);
    std::string error;
    return out.open(error) ? std::string() : error;
}

// A temporary folder that cannot take the private folder is named, with the
// system's reason and what to do, also where TMPDIR names no folder at all.
TEST_F(FrameFiles, AFolderThatCannotTakeThemIsNamedWithTheReason) {
    std::ofstream(root / "file") << "not a folder";
    fs::create_directories(root / "locked");
    ASSERT_EQ(chmod((root / "locked").c_str(), 0555), 0);
    const struct Case {
        const char* what;
        fs::path folder;  // empty: TMPDIR names `named`
        fs::path named;
        const char* reason;
        bool as_another_user;  // the folder is root's, where the test runs as root
    } cases[] = {
        {"a missing folder", root / "missing", root / "missing", "No such file or directory",
         false},
        {"a file", root / "file", root / "file", "Not a directory", false},
        {"TMPDIR naming a missing folder", {}, root / "gone", "No such file or directory", false},
        {"a folder this user cannot write", root / "locked", root / "locked", "Permission denied",
         geteuid() == 0},
    };
    const char* old = getenv("TMPDIR");
    const std::string kept = old ? old : "";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setenv("TMPDIR", c.named.c_str(), 1);
        const auto said = [&] {
            const std::string e = open_error(c.folder);
            return e.starts_with("cannot create a private output for the worker threads: ") &&
                   e.find(c.named.string()) != std::string::npos &&
                   e.find(c.reason) != std::string::npos &&
                   e.ends_with(": set TMPDIR to a folder you can write to");
        };
        if (c.as_another_user) {
            EXPECT_TRUE(as_user(victim, said));
        } else {
            EXPECT_TRUE(said()) << open_error(c.folder);
        }
    }
    if (old)
        setenv("TMPDIR", kept.c_str(), 1);
    else
        unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(root / "locked"));
}

#endif

#if defined(_WIN32)

// A run's handle shares no deletion, so a sweep removes a dead run's file
// (one no handle holds) and never a live one's; the library's own opens by
// name still work beside that handle.
TEST_F(FrameFiles, TheSweepRemovesOnlyFilesNoRunHoldsOpen) {
    const std::string p = dpxcli::frame_file_prefix;
    std::ofstream(root / (p + "dead.raw")) << "left by a killed run";
    fs::path file;
    {
        PrivateOutput live(Backing::temporary_file, root);
        std::string error;
        ASSERT_TRUE(live.open(error)) << error;
        file = fs::u8path(live.path());
        EXPECT_EQ(dpxcli::sweep_dead_frame_files(root), 1);
        EXPECT_FALSE(fs::exists(root / (p + "dead.raw")));
        EXPECT_TRUE(fs::exists(file)) << "a live run's file stays";
        ASSERT_TRUE(live.clear());
        std::ofstream(file, std::ios::binary | std::ios::app) << "a frame";
        const uint8_t* data = nullptr;
        uint64_t size = 0;
        ASSERT_TRUE(live.frame(data, size));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(size)), "a frame");
    }
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(fs::is_empty(root));
}

#endif

}  // namespace
