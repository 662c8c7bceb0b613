// The output end: a write that fails is a full disk unless a pipe's reader
// left; only a console (a terminal) is refused, never the null device.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "output_file.h"
#include "plan_fixture.h"
#include "write_failure.h"

namespace {

namespace fs = std::filesystem;

TEST(OutputEnd, OnlyAClosedPipeIsAReaderThatWentAway) {
    const struct Row {
        const char* what;
        unsigned long error;
        bool reader_gone;
    } rows[] = {
#if defined(_WIN32)
        {"a full disk", ERROR_DISK_FULL, false},
        {"a full disk, by handle", ERROR_HANDLE_DISK_FULL, false},
        {"a quota", ERROR_NOT_ENOUGH_QUOTA, false},
        {"what the C runtime maps to EINVAL", ERROR_INVALID_PARAMETER, false},
        {"an I/O error", ERROR_IO_DEVICE, false},
        {"a pipe being closed", ERROR_NO_DATA, true},
        {"a broken pipe", ERROR_BROKEN_PIPE, true},
        {"a pipe not connected", ERROR_PIPE_NOT_CONNECTED, true},
#else
        {"a full disk", ENOSPC, false},
        {"a file-size limit", EFBIG, false},
        {"a quota", EDQUOT, false},
        {"an invalid argument", EINVAL, false},
        {"an I/O error", EIO, false},
        {"a closed pipe", EPIPE, true},
#endif
    };
    for (const Row& r : rows) EXPECT_EQ(dpxcli::reader_went_away(r.error), r.reader_gone) << r.what;
}

class OutputEndFolder : public clitest::FolderTest {};

// A character device that is not a console (NUL, /dev/null) and a file are
// written to; the console calls answer neither.
TEST_F(OutputEndFolder, NeitherTheNullDeviceNorAFileIsATerminal) {
#if defined(_WIN32)
    const char* null_device = "NUL";
#else
    const char* null_device = "/dev/null";
#endif
    const fs::path file = root / "out.yuv";
    std::ofstream(file) << "x";
    for (const std::string& name : {std::string(null_device), file.u8string()}) {
        std::FILE* f = std::fopen(name.c_str(), "ab");
        ASSERT_NE(f, nullptr) << name;
        EXPECT_FALSE(dpxcli::is_terminal(f)) << name;
        std::fclose(f);
    }
}

}  // namespace
