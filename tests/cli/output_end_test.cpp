// The output end: a write that fails is a full disk unless a pipe's reader
// left.

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "write_failure.h"

namespace {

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

}  // namespace
