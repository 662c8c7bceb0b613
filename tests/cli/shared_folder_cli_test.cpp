// The tool in a folder others can write, a row per attack: a link planted
// at a name the run writes never redirects it, --resume cuts only its own
// partial frame of a regular file, --size-suffix never suffixes the folder
// part, and the output's reservation leaves the volume its free space.
// The two-user rows run as root, through setpriv with numeric ids.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_util.h"
#include "shell_folder.h"

namespace fs = std::filesystem;

namespace {

using namespace clitest;

constexpr const char* victim_ids = "--reuid=61001 --regid=61000 --clear-groups";
constexpr const char* attacker_ids = "--reuid=61002 --regid=61000 --clear-groups";

class SharedFolder : public ShellFolder {
protected:
    SharedFolder() : ShellFolder("shared") {}
    void fill() override {
        // Frames of two sizes, a project folder the group writes, and the
        // victim's own folder with a file the attacker wants written.
        ASSERT_EQ(sh("{} sample s -q --frames 2 --size 64x36").code, 0);
        ASSERT_EQ(sh("{} sample t -q --frames 1 --size 16x8").code, 0);
        fs::create_directories(dir / "proj");
        fs::create_directories(dir / "victim");
        write_text(dir / "victim" / "bashrc", "alias ls='ls -F'\n");
    }
    // Hands the folders to the two users where the test runs as root.
    bool as_two_users() {
        if (geteuid() != 0 || std::system("command -v setpriv >/dev/null") != 0) return false;
        const std::string d = q(dir.string());
        return sh("chmod 0755 " + d + " && chmod -R a+rX " + d + " && chmod 0777 " + d +
                  "/tmp && chown 0:61000 " + d + "/proj && chmod 0770 " + d +
                  "/proj && chown -R 61001:61000 " + d + "/victim && chmod 0700 " + d +
                  "/victim && chmod 0644 " + d + "/victim/bashrc")
                   .code == 0;
    }
};

struct PlantedLink {
    const char* what;
    const char* before;  // the victim's own earlier run into proj, or empty
    const char* link;    // planted in proj, to ../victim/<target>
    const char* target;  // the victim's file
    const char* run;     // the victim's run, in the test's folder
    const char* refusal;
};

const std::vector<PlantedLink>& planted_links() {
    static const std::vector<PlantedLink> rows = {
        {"a dangling link at the new output's name makes nothing", "", "a.rgb", "profile",
         "{} convert s -q -f rgb24 -o proj/a.rgb", "exists"},
        {"a link at a later size's suffixed name is refused before any frame", "", "o_16X8.rgb",
         "bashrc",
         "{} convert s/sample_00000.dpx t/sample_00000.dpx -q -f rgb24 --size-suffix "
         "-o proj/o.rgb",
         "exists"},
        {"--append does not follow a link at its name", "", "a.rgb", "bashrc",
         "{} convert s -q -f rgb24 --append -o proj/a.rgb", "symbolic link"},
        {"--resume does not follow a link at its name", "", "a.rgb", "bashrc",
         "{} convert s -q -f rgb24 --resume -o proj/a.rgb", "symbolic link"},
        {"--append does not follow a dangling link either", "", "a.rgb", "profile",
         "{} convert s -q -f rgb24 --append -o proj/a.rgb", "symbolic link"},
    };
    return rows;
}

// The victim's file after a row: absent when it was, else as it was; and
// the run made nothing in proj but the planted link.
void expect_untouched(const fs::path& dir, const PlantedLink& row, const std::string& was) {
    const fs::path target = dir / "victim" / row.target;
    if (was.empty()) {
        EXPECT_FALSE(fs::exists(fs::symlink_status(target)));
    } else {
        EXPECT_EQ(text_of(target), was);
    }
    std::vector<std::string> in_proj;
    for (const auto& e : fs::directory_iterator(dir / "proj"))
        in_proj.push_back(e.path().filename().string());
    EXPECT_EQ(in_proj, std::vector<std::string>{row.link});
}

TEST_F(SharedFolder, ALinkPlantedByAnotherUserRedirectsNoOutput) {
    if (!as_two_users())
        GTEST_SKIP() << "two users take root and util-linux's setpriv: these rows run in CI";
    for (const PlantedLink& row : planted_links()) {
        SCOPED_TRACE(row.what);
        sh("rm -f proj/*");
        const std::string was = text_of(dir / "victim" / row.target);
        ASSERT_EQ(sh(std::string("setpriv ") + attacker_ids + " ln -s ../victim/" + row.target +
                     " proj/" + row.link)
                      .code,
                  0);
        const Outcome r = sh(std::string("setpriv ") + victim_ids + " " + row.run);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, row.refusal)) << r.err;
        expect_untouched(dir, row, was);
    }
}

TEST_F(SharedFolder, ALinkAtAnOutputNameRedirectsNoOutputForOneUserToo) {
    for (const PlantedLink& row : planted_links()) {
        SCOPED_TRACE(row.what);
        sh("rm -f proj/*");
        const std::string was = text_of(dir / "victim" / row.target);
        fs::create_symlink(fs::path("../victim") / row.target, dir / "proj" / row.link);
        const Outcome r = sh(row.run);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, row.refusal)) << r.err;
        expect_untouched(dir, row, was);
    }
}

// -y keeps its meaning for a link the user made: the file it names is
// emptied and written.
TEST_F(SharedFolder, OverwriteFollowsTheUsersOwnLink) {
    write_text(dir / "victim" / "take.rgb", "old bytes");
    fs::create_symlink("../victim/take.rgb", dir / "proj" / "a.rgb");
    const Outcome r = sh("{} convert s -q -f rgb24 -y -o proj/a.rgb");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(dir / "proj" / "a.rgb"));
    EXPECT_EQ(fs::file_size(dir / "victim" / "take.rgb"), uintmax_t(2 * 64 * 36 * 3));
}

// --resume on what is not this run's output, or not a file: refused, and
// not a byte changes.
TEST_F(SharedFolder, ResumeCutsNothingThatIsNotThisRunsFile) {
    std::string notes(5000, 'n'), footage;
    for (int i = 0; i < 40000; ++i) footage += char('a' + i % 23);
    const struct {
        const char* what;
        const char* name;
        std::string bytes;  // empty: a FIFO
        const char* refusal;
    } rows[] = {
        {"a 5000-byte notes file", "notes.bin", notes, "not this run's output"},
        {"a film longer than a frame", "footage.mov", footage, "not this run's output"},
        {"a FIFO, which would block and holds nothing to count", "pipe.rgb", "",
         "not a regular file"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const fs::path p = dir / row.name;
        if (row.bytes.empty()) {
            ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
        } else {
            write_text(p, row.bytes);
        }
        const Outcome r =
            sh(std::string("timeout 60 {} convert s -q -f rgb24 --resume -o ") + row.name);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, row.refusal)) << r.err;
        if (!row.bytes.empty()) {
            EXPECT_EQ(text_of(p), row.bytes);
        }
        EXPECT_FALSE(has(r.err, "cut a partial frame"));
    }
}

// The suffix goes before the last four characters; where those reach into
// the folder part, the name is refused and nothing is made.
TEST_F(SharedFolder, ASuffixThatWouldLandInTheFolderIsRefused) {
    fs::create_directories(dir / "renders");
    fs::create_directories(dir / "rende_64X36rs");  // the folder the suffix would reach
    const struct {
        const char* what;
        const char* run;
    } rows[] = {
        {"a one-letter name in a folder", "{} convert s -q --size-suffix -o renders/o"},
        {"a three-letter name in a folder", "{} convert s -q --size-suffix -o renders/abc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const Outcome r = sh(row.run);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, "4-character extension")) << r.err;
        EXPECT_TRUE(fs::is_empty(dir / "renders"));
        EXPECT_TRUE(fs::is_empty(dir / "rende_64X36rs"));
    }
    // A name that takes the suffix in its own characters still gets it.
    EXPECT_EQ(sh("{} convert s -q --size-suffix -o renders/abcd").code, 0);
    EXPECT_TRUE(fs::exists(dir / "renders" / "_64X36abcd"));
}

// A big first frame and small ones after it on a small volume: the run
// ends with the volume holding no more than the file's length.
TEST_F(SharedFolder, TheReservationLeavesTheVolumeWhatTheFileDoesNotTake) {
    if (geteuid() != 0) GTEST_SKIP() << "a small volume takes root: a 64 MiB tmpfs";
    const fs::path vol = dir / "vol";
    fs::create_directories(vol);
    if (sh("mount -t tmpfs -o size=64m tmpfs " + q(vol.string())).code != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // A 1024 x 1024 first frame (its image data a hole), then 30 of 16 x 8.
    const Outcome made =
        sh("{} sample big -q --frames 1 --size 1024x1024 && "
           "{} sample small -q --frames 30 --size 16x8");
    struct statvfs before, after;
    const bool measured = made.code == 0 && statvfs(vol.c_str(), &before) == 0;
    const Outcome r = sh("{} convert big small -q -f rgb24 --accept-gaps -o vol/o.rgb");
    const bool again = statvfs(vol.c_str(), &after) == 0;
    struct stat st;
    const bool stated = stat((vol / "o.rgb").c_str(), &st) == 0;
    sh("umount " + q(vol.string()));
    ASSERT_TRUE(measured) << made.err;
    EXPECT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(again && stated);
    EXPECT_EQ(st.st_size, 1024 * 1024 * 3 + 30 * 16 * 8 * 3);
    const uint64_t used = (uint64_t(before.f_bfree) - uint64_t(after.f_bfree)) * after.f_frsize;
    EXPECT_LE(used, uint64_t(st.st_size) + (1u << 20)) << "the volume keeps a reservation";
    EXPECT_LE(uint64_t(st.st_blocks) * 512, uint64_t(st.st_size) + (1u << 20));
}

}  // namespace
