// A worker's private output as a temporary file, as where /proc is missing:
// made for this user alone, holding the frames the library appends to it,
// removed with its object, and, when its run is killed outright, swept away
// by the next run, never while its run lives.

#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame_file.h"
#include "plan_fixture.h"
#include "private_output.h"

namespace {

namespace fs = std::filesystem;
using dpxcli::PrivateOutput;
using Backing = PrivateOutput::Backing;

class FrameFiles : public clitest::FolderTest {};

TEST_F(FrameFiles, ATemporaryFileIsThisUsersAloneHoldsTheFrameAndGoesWithItsObject) {
    fs::path file;
    {
        PrivateOutput out(Backing::temporary_file, root);
        std::string error;
        ASSERT_TRUE(out.open(error)) << error;
        EXPECT_TRUE(out.temporary());
        file = fs::u8path(out.path());
        EXPECT_EQ(file.parent_path(), root);
        EXPECT_TRUE(file.filename().string().starts_with(dpxcli::frame_file_prefix));
#if !defined(_WIN32)
        struct stat st;
        ASSERT_EQ(lstat(file.c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "no other user reads the frames";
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
}

#if !defined(_WIN32)

// The names in dir that start with the frame files' prefix.
std::set<std::string> prefixed(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().starts_with(dpxcli::frame_file_prefix))
            names.insert(e.path().filename().string());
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

TEST_F(FrameFiles, ASweepRemovesAKilledRunsFilesAndNothingElse) {
    const std::string p = dpxcli::frame_file_prefix;
    const fs::path elsewhere = root / "elsewhere";
    fs::create_directories(elsewhere);
    std::vector<pid_t> live;
    PrivateOutput mine(Backing::temporary_file, root);
    const struct Entry {
        const char* what;
        std::function<void()> make;  // puts one or more prefixed names in root
        bool removed;
    } entries[] = {
        {"a run killed outright with two outputs open",
         [&] {
             const pid_t pid = holder(root, 2);
             ASSERT_GT(pid, 0);
             kill_and_reap(pid);
         },
         true},
        {"an unlocked file of this user, as a run of old leaves",
         [&] { std::ofstream(root / (p + "old.raw")) << "x"; }, true},
        {"a live run's, in another process",
         [&] {
             live.push_back(holder(root, 1));
             ASSERT_GT(live.back(), 0);
         },
         false},
        {"this process's own open output",
         [&] {
             std::string error;
             ASSERT_TRUE(mine.open(error)) << error;
         },
         false},
        {"a link with the prefix to an unlocked file",
         [&] {
             std::ofstream(elsewhere / "target") << "x";
             fs::create_symlink(elsewhere / "target", root / (p + "link.raw"));
         },
         false},
        {"a folder with the prefix", [&] { fs::create_directory(root / (p + "folder")); }, false},
        {"an unlocked file of another user (made as root only)",
         [&] {
             if (geteuid() != 0) return;
             const fs::path f = root / (p + "nobody.raw");
             std::ofstream(f) << "x";
             ASSERT_EQ(chown(f.c_str(), 65534, 65534), 0);
         },
         false},
    };
    std::set<std::string> keep, gone;
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.what);
        const std::set<std::string> before = prefixed(root);
        e.make();
        for (const std::string& name : prefixed(root))
            if (!before.count(name)) (e.removed ? gone : keep).insert(name);
    }
    ASSERT_EQ(gone.size(), 3u);

    EXPECT_EQ(dpxcli::sweep_dead_frame_files(root), int(gone.size()));
    EXPECT_EQ(prefixed(root), keep);
    EXPECT_TRUE(fs::exists(elsewhere / "target")) << "a link's target is never touched";
    EXPECT_EQ(dpxcli::sweep_dead_frame_files(root), 0) << "nothing more to remove";
    // The live run's file goes once that run is killed too; this one's stays.
    for (const pid_t pid : live) kill_and_reap(pid);
    EXPECT_EQ(dpxcli::sweep_dead_frame_files(root), int(live.size()));
    EXPECT_TRUE(fs::exists(fs::u8path(mine.path())));
    EXPECT_TRUE(mine.clear());
}

#endif

}  // namespace
