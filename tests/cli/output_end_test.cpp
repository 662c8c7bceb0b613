// The output end: a write that fails is a full disk unless a pipe's reader
// left; only a console (a terminal) is refused, never the null device; and
// a frame the temporary folder cannot take is told apart from one the
// output cannot, by the folder's name.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "dpx2raw.h"
#include "output/output_file.h"
#include "output/write_failure.h"
#include "plan_fixture.h"
#include "report/convert_report.h"
#include "run/private_output.h"
#include "run/temporary_full.h"

namespace {

namespace fs = std::filesystem;
using dpxcli::FrameError;
using dpxcli::FrameResult;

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

FrameResult failed(FrameError e) {
    FrameResult r;
    r.error = std::move(e);
    return r;
}

// Only the statuses of the private output itself (it could not be opened
// again, or took the frame short) are the temporary folder's.
TEST_F(OutputEndFolder, OnlyATemporaryFileThatCannotTakeTheFrameIsAFullFolder) {
    dpxcli::PrivateOutput out(dpxcli::PrivateOutput::Backing::temporary_file, root);
    std::string error;
    ASSERT_TRUE(out.open(error)) << error;
    ASSERT_TRUE(out.temporary());
    const struct Row {
        const char* what;
        FrameResult r;
        bool full;
    } rows[] = {
        {"a short write into it", failed(FrameError::library(status_write_failed)), true},
        {"its file not opened again", failed(FrameError::library(status_output_unopened)), true},
        {"an input cut short", failed(FrameError::library(status_short_image)), false},
        {"no memory", failed(FrameError::library(status_no_memory)), false},
        {"a header refused", failed(FrameError{FrameError::Kind::not_rgb10, 0, "bit depth"}),
         false},
        {"a frame converted", FrameResult{}, false},
    };
    for (const Row& r : rows) EXPECT_EQ(dpxcli::temporary_folder_full(r.r, out), r.full) << r.what;
    const FrameError e = dpxcli::temporary_full_error(out);
    EXPECT_EQ(e.kind, FrameError::Kind::temporary_full);
    EXPECT_EQ(e.status, status_write_failed);
    EXPECT_EQ(e.field, root.u8string());
}

#if defined(__linux__)
// The in-memory file has no folder to fill.
TEST(OutputEnd, AnInMemoryFrameIsNeverAFullFolder) {
    dpxcli::PrivateOutput out;
    std::string error;
    ASSERT_TRUE(out.open(error)) << error;
    if (out.temporary()) GTEST_SKIP() << "no /proc here: the private output is a temporary file";
    EXPECT_FALSE(
        dpxcli::temporary_folder_full(failed(FrameError::library(status_write_failed)), out));
}
#endif

// The run's last lines and its JSON name the temporary folder, with the
// library's status of a short write, never the output's full disk.
TEST(OutputEnd, AFullTemporaryFolderIsToldByName) {
    dpxcli::ConvertPlan p;
    p.frames = {"clips/a_1.dpx", "clips/a_2.dpx"};
    p.target = "-";
    p.to_stdout = true;
    dpxcli::RunSummary s;
    s.output = "-";
    s.failed_input = "clips/a_1.dpx";
    s.error = FrameError{FrameError::Kind::temporary_full, status_write_failed, "T:\\tmp"};
    const std::string sentence =
        "the temporary folder T:\\tmp cannot take the frame (is its disk full?), and the output "
        "takes only whole frames from it; nothing of the frame went out: make room there, or "
        "set " +
        std::string(
#if defined(_WIN32)
            "TEMP"
#else
            "TMPDIR"
#endif
            ) +
        " to a folder with room";
    for (const bool json : {false, true}) {
        dpxcli::ConvertOptions o;
        o.json = json;
        std::ostringstream err, out;
        EXPECT_EQ(dpxcli::report_run(p, o, s, err, out), dpxcli::exit_frame_failed);
        EXPECT_EQ(err.str(),
                  "dpx2raw convert: clips/a_1.dpx: status 7 (status_write_failed): " + sentence +
                      "\ndpx2raw convert: stopped after 0 of 2 frames; nothing was "
                      "written to standard output\n");
        if (!json) continue;
        std::string escaped = sentence;
        escaped.replace(escaped.find('\\'), 1, "\\\\");
        EXPECT_NE(out.str().find("\"message\":\"" + escaped + "\",\"status\":7,"),
                  std::string::npos)
            << out.str();
    }
}

TEST(OutputEnd, TheDetourNoteNamesTheFolderAndTheOutput) {
    EXPECT_EQ(dpxcli::temporary_detour_note("C:\\Temp\\", "o.yuv"),
              "the temporary folder C:\\Temp\\ cannot take a frame (is its disk full?): "
              "converting such frames straight into o.yuv");
}

}  // namespace
