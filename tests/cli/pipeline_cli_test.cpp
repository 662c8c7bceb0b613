// The tool in pipelines: parallel frames, standard output, Y4M, frame
// ranges, interruption and resume. Every expectation is the bytes of a plain
// one-frame-after-another run (or of direct calls), so these tests catch
// what the parallel writer, the stream formats and the resume logic change.

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

// Runs the command-line tool as a child process on generated frame sequences and compares the
// files it writes byte for byte with a reference. The reference is usually a plain convert run
// made in the same test, and the variants change the worker count, the sink, the stream format,
// the frame range or how the run ends. Exit codes are checked too: 1 is expected when a run fails
// on its data or its pipe, 2 when the options or the resume target are refused. Inputs, outputs
// and leftovers live under the fixture's dir.
class Pipe : public ShellFolder {
protected:
    Pipe() : ShellFolder("pipe") {}
    // fs::is_empty throws when the folder does not exist, so a run that deleted tmp itself would
    // fail the calling test rather than count as tidy.
    bool nothing_left() const { return fs::is_empty(dir / "tmp"); }
};

TEST_F(Pipe, ParallelFramesGiveTheBytesOfOneAfterAnother) {
    // 23 frames do not divide evenly among 8 workers (8 + 8 + 7), so the last round is partly
    // idle. Neither 66 nor 38 is a multiple of 16, so --align16 has something to change.
    const fs::path seq = sample("seq", 23, "66x38");
    for (const char* args : {"-f yuv420", "-f yuv444", "-f rgb24", "-s 40x30", "-s 40x30 --crop",
                             "--align16 -f yuv444", "--size-suffix -s 32x16"}) {
        SCOPED_TRACE(args);
        // Each run gets its own folder because --size-suffix alters the output's name; the
        // comparison below takes the names from the folder instead of assuming out.raw.
        const fs::path one = dir / "one", many = dir / "many";
        fs::remove_all(one), fs::remove_all(many);
        fs::create_directories(one), fs::create_directories(many);
        ASSERT_EQ(
            sh("{} convert " + q(seq) + " -q -j 1 " + args + " -o " + q(one / "out.raw")).code, 0);
        ASSERT_EQ(
            sh("{} convert " + q(seq) + " -q -j 8 " + args + " -o " + q(many / "out.raw")).code, 0);
        for (const auto& e : fs::directory_iterator(one)) {
            EXPECT_TRUE(fs::exists(many / e.path().filename())) << e.path();
            EXPECT_EQ(read_bytes(many / e.path().filename()), read_bytes(e.path()));
        }
    }
}

TEST_F(Pipe, AFailingFrameWithManyWorkersLeavesExactlyTheFramesBeforeIt) {
    const fs::path seq = sample("seq", 30, "64x36");
    // 3000 bytes cannot hold the 2304 pixels of a 64x36 frame, so reading this one fails while the
    // later frames are still good. With 8 workers some of those may be done before the failure is
    // known, and they must not reach the output.
    fs::resize_file(seq / "sample_00017.dpx", 3000);
    Outcome run[2];
    Bytes out[2];
    for (int k = 0; k < 2; ++k) {
        // Both runs use the same output path so that their messages can be compared as text.
        // Removing the file first keeps the second run from being judged by the first one's bytes.
        fs::remove(dir / "out.raw");
        run[k] =
            sh("{} convert " + q(seq) + " -q -j " + (k ? "8" : "1") + " -o " + q(dir / "out.raw"));
        out[k] = read_bytes(dir / "out.raw");
    }
    EXPECT_EQ(run[0].code, 1);
    EXPECT_EQ(run[1].code, 1);
    EXPECT_EQ(run[1].err, run[0].err);
    EXPECT_NE(run[1].err.find("sample_00017.dpx: status 6"), std::string::npos) << run[1].err;
    // Numbering starts at 0, so 17 frames (0 to 16) come before the bad one. Each is 64 * 36 * 3 /
    // 2 = 3456 bytes of 4:2:0, 58752 in total.
    EXPECT_EQ(out[1].size(), size_t(17) * 3456);
    EXPECT_EQ(out[1], out[0]);
    EXPECT_TRUE(nothing_left());
}

TEST_F(Pipe, StandardOutputCarriesTheFramesAndAClosedPipeEndsTheRunWithOneLine) {
    // Far more than a pipe buffers, so the reader leaves while frames remain.
    const fs::path seq = sample("seq", 12, "320x180");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q -o " + q(dir / "file.raw")).code, 0);
    // No -q here, since the summary is wanted: it has to go to stderr, because any text on stdout
    // would end up among the frame bytes.
    const Outcome r = sh("{} convert " + q(seq) + " -j 4 -o - > " + q(dir / "piped.raw"));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("converted 12 frames"), std::string::npos)
        << "summary on stderr: " << r.err;
    EXPECT_EQ(read_bytes(dir / "piped.raw"), read_bytes(dir / "file.raw"));

    // The exit code of the tool, not of head.
    const Outcome gone =
        sh("bash -c " + q(std::string(DPX2RAW_CLI) + " convert " + q(seq.string()) +
                          " -q -j 2 -o - | head -c 100 >/dev/null; exit ${PIPESTATUS[0]}"));
    EXPECT_EQ(gone.code, 1);
    EXPECT_NE(gone.err.find("went away"), std::string::npos) << gone.err;
    // Counting newlines shows that two workers and a broken pipe still give a single message, not
    // one for each worker or frame.
    EXPECT_EQ(std::count(gone.err.begin(), gone.err.end(), '\n'), 1) << gone.err;
}

TEST_F(Pipe, Y4mStreamsReadBackThroughFfmpegAsOurFrames) {
    if (std::string(FFMPEG_EXECUTABLE).empty()) GTEST_SKIP() << "no ffmpeg";
    const fs::path seq = sample("seq", 6, "66x38");
    for (const auto& [format, pix_fmt] : {std::pair{"yuv420", "yuv420p"}, {"yuv444", "yuv444p"}}) {
        SCOPED_TRACE(format);
        const fs::path raw = dir / "raw.raw", y4m = dir / "out.y4m", back = dir / "back.raw";
        fs::remove(raw), fs::remove(y4m), fs::remove(back);
        ASSERT_EQ(sh("{} convert " + q(seq) + " -q -f " + format + " -o " + q(raw)).code, 0);
        ASSERT_EQ(
            sh("{} convert " + q(seq) + " -q -f " + format + " --fps 24000/1001 -o " + q(y4m)).code,
            0);
        // The requested pix_fmt is the stream's own layout, so ffmpeg only unwraps the frames and
        // converts nothing; that is why an exact comparison is possible.
        const std::string probe = std::string(FFMPEG_EXECUTABLE) + " -v error -f yuv4mpegpipe -i " +
                                  q(y4m) + " -f rawvideo -pix_fmt " + pix_fmt + " " + q(back);
        ASSERT_EQ(std::system(probe.c_str()), 0);
        EXPECT_EQ(read_bytes(back), read_bytes(raw));
        const Bytes head = read_bytes(y4m);
        // A Y4M header is one text line, and the binary frames follow its newline. The rate
        // 24000/1001 is written there with a colon, as F24000:1001.
        const std::string first(head.begin(), std::find(head.begin(), head.end(), '\n'));
        EXPECT_EQ(first, std::string("YUV4MPEG2 W66 H38 F24000:1001 Ip A1:1 C") +
                             (std::string(format) == "yuv420" ? "420paldv" : "444") +
                             " XCOLORRANGE=LIMITED");
    }
    EXPECT_EQ(sh("{} convert " + q(seq) + " -q -f rgb24 --y4m -o " + q(dir / "x.raw")).code, 2);
    // A frame of another size stops a stream, which holds one size.
    const fs::path mixed = sample("mixed", 1, "32x32");
    const Outcome m = sh("{} convert " + q(seq / "sample_00000.dpx") + " " +
                         q(mixed / "sample_00000.dpx") + " -q -o " + q(dir / "mixed.y4m"));
    EXPECT_EQ(m.code, 1);
    EXPECT_NE(m.err.find("one frame size"), std::string::npos) << m.err;
}

TEST_F(Pipe, RangesSplitAReelIntoChunksThatConcatenateIntoTheWhole) {
    const fs::path seq = sample("seq", 20, "64x36");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q -o " + q(dir / "whole.raw")).code, 0);
    Bytes joined;
    // The ranges include both ends: 7 + 1 + 12 frames make up the 20, with 7-7 as the one-frame
    // case.
    for (const char* range : {"0-6", "7-7", "8-19"}) {
        const fs::path part = dir / (std::string("part_") + range + ".raw");
        ASSERT_EQ(sh("{} convert " + q(seq / "sample_%05d.dpx") + " -q -j 3 --frames " + range +
                     " -o " + q(part))
                      .code,
                  0);
        const Bytes b = read_bytes(part);
        joined.insert(joined.end(), b.begin(), b.end());
    }
    EXPECT_EQ(joined, read_bytes(dir / "whole.raw"));
    EXPECT_EQ(sh("{} convert " + q(seq) + " -q --frames 50-60 -o " + q(dir / "none.raw")).code, 2);
    // 50-60 lies wholly past the last frame, 19, and 9-3 runs backwards; both are usage errors,
    // not empty outputs.
    EXPECT_EQ(sh("{} convert " + q(seq) + " -q --frames 9-3 -o " + q(dir / "none.raw")).code, 2);
}

// The run is stopped once its output holds a frame or more; SIGINT lets it
// finish the frame under way, SIGKILL may leave a partial one. Either way
// --resume ends with the bytes of an uninterrupted run.
TEST_F(Pipe, InterruptedRunsResumeToTheUninterruptedBytes) {
    const fs::path seq = sample("seq", 40, "1920x1080");
    ASSERT_EQ(sh("{} convert " + q(seq) + " -q -o " + q(dir / "whole.raw")).code, 0);
    // 1920 * 1080 * 3 / 2 = 3110400 bytes, one 4:2:0 frame.
    const uint64_t frame = 1920 * 1080 * 3 / 2;
    for (const auto& [signo, code] :
         {std::pair{SIGINT, 130}, {SIGTERM, 143}, {SIGKILL, 128 + SIGKILL}}) {
        SCOPED_TRACE(signo);
        const fs::path out = dir / "cut.raw";
        fs::remove(out);
        const pid_t pid = fork();
        if (pid == 0) {
            // Points the child's temporary files at the folder nothing_left() inspects; without
            // it, leftovers of a killed run would go unnoticed.
            setenv("TMPDIR", (dir / "tmp").c_str(), 1);
            execl(DPX2RAW_CLI, DPX2RAW_CLI, "convert", seq.c_str(), "-q", "-j", "1", "-o",
                  out.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit skips the exit handlers and stdio buffers copied
            // from the test process, which would otherwise run or be flushed twice.
            _exit(127);
        }
        std::error_code ec;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const uintmax_t n = fs::file_size(out, ec);
            // On error file_size returns the largest uintmax_t, which would pass the size test, so
            // ec is checked first while the file does not exist yet. The deadline keeps a stuck
            // child from hanging the test.
            if ((!ec && n >= frame) || std::chrono::steady_clock::now() > deadline) break;
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        kill(pid, signo);
        int st = 0;
        waitpid(pid, &st, 0);
        // Folds both ways of ending into the shell's convention: a tool that catches SIGINT and
        // exits with 130 and one that dies of signal 2 (128 + 2) give the same number.
        const int got = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        const uint64_t size = fs::file_size(out);
        if (got == 0) {  // finished before the signal landed: nothing to resume
            EXPECT_EQ(read_bytes(out), read_bytes(dir / "whole.raw"));
            continue;
        }
        EXPECT_EQ(got, code);
        if (signo != SIGKILL) {
            EXPECT_EQ(size % frame, 0u) << "whole frames only";
        }
        // Fewer than all 40 frames proves the run was really cut short, so the resume below has
        // work to do.
        EXPECT_LT(size, 40 * frame);
        // Resumes with 4 workers what one worker began: the worker count may differ between the
        // two runs.
        const Outcome r = sh("{} convert " + q(seq) + " -q -j 4 --resume -o " + q(out));
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(read_bytes(out) == read_bytes(dir / "whole.raw"));
        EXPECT_TRUE(nothing_left());
    }
    // A file that cannot be this run's output is refused.
    std::ofstream(dir / "other.y4m") << "YUV4MPEG2 W8 H8 F24:1 Ip A1:1 C444\n";
    // The header promises 8x8 4:4:4 at 24 fps, while this run would write 1920x1080 4:2:0.
    EXPECT_EQ(sh("{} convert " + q(seq) + " -q --resume -o " + q(dir / "other.y4m")).code, 2);
}

TEST_F(Pipe, InfoJsonGivesOneObjectAFile) {
    const fs::path seq = sample("seq", 1, "64x36");
    std::ofstream(dir / "not.dpx") << "hello";
    const fs::path out = dir / "info.jsonl";
    const Outcome r = sh("{} info --json " + q(seq / "sample_00000.dpx") + " " +
                         q(dir / "not.dpx") + " > " + q(out));
    // One unreadable input makes the exit code 1, yet the good file is still reported and the bad
    // one gets its own object, in argument order.
    EXPECT_EQ(r.code, 1);
    std::ifstream lines(out);
    std::string line;
    std::vector<nlohmann::json> objects;
    while (std::getline(lines, line)) objects.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].at("width"), 64);
    EXPECT_EQ(objects[0].at("height"), 36);
    EXPECT_EQ(objects[0].at("byte_order"), "big");
    EXPECT_TRUE(objects[0].at("warnings").empty());
    EXPECT_TRUE(objects[1].contains("error"));
}

// The README's recipes, run as written there (with local jobs only).
TEST_F(Pipe, RecipesEncodeThroughAPipeAndSplitAReelAcrossJobs) {
    if (std::string(FFMPEG_EXECUTABLE).empty()) GTEST_SKIP() << "no ffmpeg";
    const fs::path reel = sample("reel", 30, "64x36");
    ASSERT_EQ(sh("{} convert " + q(reel) + " -q -o " + q(dir / "whole.raw")).code, 0);

    // Straight into a lossless encoder, no raw file on disk; decoded back it
    // gives our frames.
    const std::string ff = FFMPEG_EXECUTABLE;
    // The shell returns the status of ffmpeg, the last command in the pipe, so a failure of
    // convert would show only in the byte comparison below.
    ASSERT_EQ(sh("cd " + q(dir) + " && {} convert reel -q --y4m -o - | " + ff +
                 " -v error -f yuv4mpegpipe -i - -c:v ffv1 reel.mkv")
                  .code,
              0);
    ASSERT_EQ(std::system((ff + " -v error -i " + q(dir / "reel.mkv") +
                           " -f rawvideo -pix_fmt yuv420p " + q(dir / "decoded.raw"))
                              .c_str()),
              0);
    EXPECT_EQ(read_bytes(dir / "decoded.raw"), read_bytes(dir / "whole.raw"));

    // Chunks of a reel on several jobs (hosts with --sshlogin), joined in order.
    if (std::system("command -v parallel >/dev/null") != 0) GTEST_SKIP() << "no GNU parallel";
    // :::+ pairs the two lists item by item, giving 0-9, 10-19 and 20-29 instead of all nine
    // combinations. Jobs may finish in any order, so cat names the parts in reel order.
    const Outcome p =
        sh("cd " + q(dir) + " && parallel --will-cite -j 3 " + q(DPX2RAW_CLI) +
           " convert reel -q -j 1 --frames {1}-{2} -o part_{1}.raw ::: 0 10 20 :::+ 9 19 29"
           " && cat part_0.raw part_10.raw part_20.raw > joined.raw");
    ASSERT_EQ(p.code, 0) << p.err;
    EXPECT_EQ(read_bytes(dir / "joined.raw"), read_bytes(dir / "whole.raw"));
}

}  // namespace
