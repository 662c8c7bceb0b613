// The 64-bit stream helpers: long is 32-bit on Windows, so positions and
// lengths past 2 GiB are where a plain fseek/ftell or chsize would break.

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#endif

#include <cstring>
#include <filesystem>

#include "common/file.h"
#include "test_util.h"

using namespace dpx2raw;
using namespace dpxtest;

namespace {

constexpr int64_t far_out = int64_t(0x90000000);  // 2.25 GiB

using FileStreams = TempDirTest;

// A sparse file: a hole up to `at`, then `tail`.
void sparse_file(const std::string& path, int64_t at, const char* tail) {
    write_bytes(path, {});
    std::filesystem::resize_file(path, uint64_t(at));
    File f = open_file(path.c_str(), "ab");
    ASSERT_TRUE(f);
    ASSERT_EQ(std::fwrite(tail, 1, std::strlen(tail), f.get()), std::strlen(tail));
}

TEST_F(FileStreams, SeekAndTellPast2GiB) {
    const std::string p = path("far.bin");
    sparse_file(p, far_out, "MARK");
    File f = open_file(p.c_str(), "rb");
    ASSERT_TRUE(f);
    ASSERT_TRUE(seek_set(f.get(), far_out));
    EXPECT_EQ(tell(f.get()), far_out);
    char got[4] = {};
    ASSERT_EQ(std::fread(got, 1, 4, f.get()), 4u);
    EXPECT_EQ(std::memcmp(got, "MARK", 4), 0);
    ASSERT_TRUE(seek_end(f.get()));
    EXPECT_EQ(tell(f.get()), far_out + 4);
    ASSERT_TRUE(seek_cur(f.get(), -3));
    EXPECT_EQ(tell(f.get()), far_out + 1);
    EXPECT_EQ(std::fgetc(f.get()), 'A');
}

TEST_F(FileStreams, TruncateCutsBackAndLaterWritesAppendThere) {
    struct Case {
        const char* what;
        int64_t start;   // file length before the cut (sparse up to here, then "tail")
        int64_t length;  // cut back to this
    } cases[] = {
        {"to empty", 0, 0},
        {"keep the head", 0, 2},
        {"keep all", 0, 4},
        {"past 2 GiB", far_out, far_out + 1},
        {"down across 2 GiB", far_out, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string p = path("cut.bin");
        sparse_file(p, c.start, "tail");
        {
            File f = open_file(p.c_str(), "a+b");
            ASSERT_TRUE(f);
            ASSERT_TRUE(truncate_file(f.get(), c.length));
            ASSERT_EQ(std::fwrite("X", 1, 1, f.get()), 1u);
        }
        EXPECT_EQ(file_size(p), c.length + 1);
        File f = open_file(p.c_str(), "rb");
        ASSERT_TRUE(seek_set(f.get(), c.length));
        EXPECT_EQ(std::fgetc(f.get()), 'X');
    }
}

// Whether a child process started now would inherit the stream's descriptor.
bool inherited(std::FILE* f) {
#ifdef _WIN32
    DWORD flags = 0;
    const intptr_t h = _get_osfhandle(_fileno(f));
    EXPECT_TRUE(GetHandleInformation(reinterpret_cast<HANDLE>(h), &flags));
    return (flags & HANDLE_FLAG_INHERIT) != 0;
#else
    const int fd_flags = fcntl(fileno(f), F_GETFD);
    EXPECT_GE(fd_flags, 0);
    return (fd_flags & FD_CLOEXEC) == 0;
#endif
}

TEST_F(FileStreams, TheOutputIsNotInheritedAndAppends) {
    const std::string p = path("o.raw");
    for (bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "existing file" : "new file");
        std::remove(p.c_str());
        if (existed) write_bytes(p, {1, 2, 3});
        {
            FileKind kind = FileKind::other;
            File f = open_output(p.c_str(), kind);
            ASSERT_TRUE(f);
            EXPECT_EQ(kind, FileKind::regular);
            EXPECT_FALSE(inherited(f.get()));
            ASSERT_EQ(std::fwrite("X", 1, 1, f.get()), 1u);
        }
        EXPECT_EQ(file_size(p), existed ? 4 : 1);
    }
    // A plain fopen is inherited, so the check above can fail.
    File plain = open_file(p.c_str(), "ab");
    ASSERT_TRUE(plain);
    EXPECT_TRUE(inherited(plain.get()));
}

// A name that is there opens as it is, through a link too (hosts output
// through links on purpose); a name that is not is created, but never
// through a link: one planted there, dangling, would have the call create
// a file where its planter chose.
TEST_F(FileStreams, TheOutputOpensThroughALinkButIsNeverCreatedThroughOne) {
    namespace fs = std::filesystem;
    const struct Case {
        const char* what;
        bool target_there;  // the link's target exists, with 3 bytes
        bool link;          // the output's name is a link to the target
        bool opens;
    } cases[] = {
        {"a new name", false, false, true},
        {"a file", true, false, true},
        {"a link to a file", true, true, true},
        {"a dangling link", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = path("target.raw"), out = path("out.raw");
        std::remove(target.c_str());
        std::remove(out.c_str());
        if (c.target_there) write_bytes(c.link ? target : out, {1, 2, 3});
        if (c.link) {
            std::error_code ec;
            fs::create_symlink(target, out, ec);
            if (ec) GTEST_SKIP() << "no symbolic links here: " << ec.message();
        }
        FileKind kind = FileKind::other;
        File f = open_output(out.c_str(), kind);
        EXPECT_EQ(bool(f), c.opens);
        if (f) {
            EXPECT_EQ(kind, FileKind::regular);
            ASSERT_EQ(std::fwrite("X", 1, 1, f.get()), 1u);
            f.reset();
        }
        const std::string written = c.link ? target : out;
        EXPECT_EQ(file_size(written), !c.opens ? -1 : c.target_there ? 4 : 1);
        EXPECT_EQ(fs::is_symlink(out), c.link);
    }
}

}  // namespace
