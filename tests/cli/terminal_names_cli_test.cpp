// Hostile names in a shared folder, a row per kind: a folder and frames
// whose names hold a terminal's title set, a clear screen, a newline, a
// lone 0xff byte or a C1 control, and an output named alike. On every
// ending of convert (success, failure, refusal, --resume, interrupt) and
// in info, no byte a terminal acts on reaches stdout or stderr: each name
// shows escaped, the text summary says why it gives no commands, and the
// JSON summary still gives the name itself, and commands that sh and bash
// read back as the name.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"
#include "spawn_util.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using namespace clitest;

struct NameCase {
    const char* what;
    std::string raw;    // the piece every hostile name holds
    std::string shown;  // how a terminal is to see it
    std::string json;   // how the JSON summary gives it
};

const NameCase name_cases[] = {
    {"TitleSet", "\x1b]0;owned\x07", "\\x1B]0;owned\\x07", "\x1b]0;owned\x07"},
    {"ClearScreen", "\x1b[2J\x1b[H\x7f", "\\x1B[2J\\x1B[H\\x7F", "\x1b[2J\x1b[H\x7f"},
    {"Newline", "line\nbreak", "line\\x0Abreak", "line\nbreak"},
    {"LoneFF", "\xff", "\\xFF", "\xef\xbf\xbd"},  // JSON replaces what is not UTF-8
    {"C1Csi",
     "\xc2\x9b"
     "2J",
     "\\xC2\\x9B2J",
     "\xc2\x9b"
     "2J"},
    // A control, then a quote that ends a $'...' word for dash.
    {"QuoteAfterControl", "\x01';touch PWNED;#", "\\x01';touch PWNED;#", "\x01';touch PWNED;#"},
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.what; }

// Every piece of `s` replaced by `with`.
std::string replaced(std::string s, const std::string& piece, const std::string& with) {
    for (size_t at = 0; (at = s.find(piece, at)) != std::string::npos; at += with.size())
        s.replace(at, piece.size(), with);
    return s;
}

// The first byte a terminal would act on, or -1: anything but printable
// ASCII and the newline. The tool's own words are ASCII, and so is each
// name once shown.
long first_control(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b != '\n' && (b < 0x20 || b >= 0x7F)) return long(i);
    }
    return -1;
}

class TerminalNames : public ShellFolder, public ::testing::WithParamInterface<NameCase> {
protected:
    TerminalNames() : ShellFolder("names") {}
    void fill() override {
        enter();
        const NameCase& c = GetParam();
        folder = "in" + c.raw + "dir";
        output = "out" + c.raw + ".yuv";
        // Three frames of 16 x 8 under hostile names in a hostile folder.
        ASSERT_EQ(sh("{} sample s -q --frames 3 --size 16x8").code, 0);
        fs::create_directory(folder);
        for (int n = 0; n < 3; ++n) fs::rename("s/" + frame_name(n), frame(n));
    }
    std::string frame(int n) const {
        char number[16];
        std::snprintf(number, sizeof number, "_%05d.dpx", n);
        return folder + "/f" + GetParam().raw + number;
    }
    std::string shown(const std::string& name) const {
        return replaced(name, GetParam().raw, GetParam().shown);
    }
    // Both streams are plain text, and each name the run is about is in
    // them shown, never raw.
    void expect_shown(const Outcome& r, const std::vector<std::string>& names) const {
        EXPECT_EQ(first_control(r.out), -1) << r.out;
        EXPECT_EQ(first_control(r.err), -1) << r.err;
        const std::string both = r.out + r.err;
        for (const std::string& name : names) {
            EXPECT_TRUE(has(both, shown(name))) << shown(name) << " not in:\n" << both;
            EXPECT_FALSE(has(both, name));
        }
    }
    // What the summary gives for `name` in place of its commands: a
    // command on the screen that shows \xNN would name another file.
    std::string no_commands(const std::string& name) const {
        return "none: " + shown(name) +
               " holds bytes shown as \\xNN, which a command on the screen cannot give back" +
               (GetParam().raw == "\xff" ? "" : "; --json gives its commands") + "\n";
    }
    std::string folder, output;
};

TEST_P(TerminalNames, ASuccessfulRunAndItsInferredRun) {
    const Outcome r = sh("{} convert " + q(frame(0)) + " -o " + q(output));
    EXPECT_EQ(r.code, 0) << r.err;
    expect_shown(r, {frame(0), "f" + GetParam().raw + "_00002.dpx", output});
    EXPECT_TRUE(has(r.err, "dpx2raw convert: ")) << "the inferred run is said: " << r.err;
    EXPECT_TRUE(has(r.out, "\n  view     " + no_commands(output))) << r.out;
    EXPECT_FALSE(has(r.out, "ffplay") || has(r.out, "ffmpeg")) << r.out;
}

TEST_P(TerminalNames, AFailedFrame) {
    // The third frame cut inside its image data: status 6 after two frames.
    fs::resize_file(frame(2), fs::file_size(frame(2)) - 100);
    const Outcome r = sh("{} convert " + q(folder) + " -o " + q(output));
    EXPECT_EQ(r.code, 1) << r.err;
    expect_shown(r, {frame(2), output});
    EXPECT_TRUE(has(r.err, shown(frame(2)) + ": status 6")) << r.err;
    EXPECT_TRUE(has(r.err, "the 2 frames written to " + shown(output) + " stay")) << r.err;
}

TEST_P(TerminalNames, Refusals) {
    const struct {
        const char* what;
        std::string prepare;  // shell commands before the run, and after it
        std::string undo;
        std::string input;
        std::vector<std::string> names;
    } cases[] = {
        {"an existing output", "echo kept > " + q(output), "rm " + q(output), folder, {output}},
        {"a gap",
         "mv " + q(frame(1)) + " kept.dpx",
         "mv kept.dpx " + q(frame(1)),
         folder,
         {folder}},
        {"an output that is a folder",
         "mkdir " + q(output),
         "rmdir " + q(output),
         folder,
         {output}},
        {"an input that is missing", "true", "true", folder + "/none", {folder + "/none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(sh(c.prepare).code, 0);
        const Outcome r = sh("{} convert " + q(c.input) + " -o " + q(output));
        EXPECT_EQ(r.code, 2) << r.err;
        expect_shown(r, c.names);
        ASSERT_EQ(sh(c.undo).code, 0);
    }
}

// The parser's own messages quote what it refused.
TEST_P(TerminalNames, AnArgumentTheParserRefuses) {
    const std::string option = "--bogus" + GetParam().raw;
    const Outcome r = sh("{} convert " + q(folder) + " -o " + q(output) + " " + q(option));
    EXPECT_EQ(r.code, 2) << r.err;
    expect_shown(r, {option});
}

TEST_P(TerminalNames, ResumeCutsAndCounts) {
    ASSERT_EQ(sh("{} convert " + q(folder) + " -q -o " + q(output)).code, 0);
    fs::resize_file(output, 192 + 100);  // one 16 x 8 I420 frame and part of the next
    const Outcome r = sh("{} convert " + q(folder) + " --resume -o " + q(output));
    EXPECT_EQ(r.code, 0) << r.err;
    expect_shown(r, {output});
    EXPECT_TRUE(has(r.err, "cut a partial frame of 100 bytes from " + shown(output))) << r.err;
    EXPECT_TRUE(has(r.err, "1 of 3 frames are already in " + shown(output))) << r.err;
}

TEST_P(TerminalNames, AnInterruptWhileAFifoWaits) {
    const std::string fifo = "out" + GetParam().raw + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    const pid_t pid = spawn_tool({"convert", folder, "-q", "-y", "-o", fifo},
                                 [&] { clitest::to_files(out, err); });
    if (!poll_until([&] { return syscall_of(pid) == SYS_openat; }, 30s)) {
        kill(pid, SIGKILL);
        int st;
        waitpid(pid, &st, 0);
        GTEST_SKIP() << "/proc/" << pid << "/syscall never showed the open of the FIFO";
    }
    kill(pid, SIGTERM);
    int status = 0;
    ASSERT_TRUE(wait_for(pid, 30s, status));
    EXPECT_EQ(code_of(status), 128 + SIGTERM);
    const Outcome r{code_of(status), text_of(out), text_of(err)};
    expect_shown(r, {fifo});
    EXPECT_TRUE(has(r.err, "nothing was written to " + shown(fifo))) << r.err;
}

TEST_P(TerminalNames, SizesAndSuffixes) {
    // A third frame of another size: a file a size with --size-suffix, and
    // one raw file of mixed sizes without.
    ASSERT_EQ(sh("{} sample t -q --frames 1 --size 32x16").code, 0);
    fs::remove(frame(2));
    fs::rename("t/" + frame_name(0), frame(2));
    Outcome r = sh("{} convert " + q(folder) + " --size-suffix -o " + q(output));
    EXPECT_EQ(r.code, 0) << r.err;
    const std::string small = "out" + GetParam().raw + "_16X8.yuv";
    const std::string large = "out" + GetParam().raw + "_32X16.yuv";
    expect_shown(r, {frame(2), small, large});
    EXPECT_TRUE(
        has(r.out, "\n  view     " + no_commands(small) + "           " + no_commands(large)))
        << r.out;
    EXPECT_FALSE(has(r.out, "ffplay") || has(r.out, "ffmpeg")) << r.out;
    r = sh("{} convert " + q(folder) + " -o " + q(output));
    EXPECT_EQ(r.code, 0) << r.err;
    expect_shown(r, {frame(2), output});
    EXPECT_TRUE(has(r.out, "none: the frame sizes in " + shown(output) + " differ")) << r.out;
}

TEST_P(TerminalNames, InfoShowsTheName) {
    write_text("not" + GetParam().raw + ".dpx", "not a dpx file");
    const Outcome r = sh("{} info " + q(frame(0)) + " " + q("not" + GetParam().raw + ".dpx"));
    EXPECT_EQ(r.code, 1);
    expect_shown(r, {frame(0), "not" + GetParam().raw + ".dpx"});
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), shown(frame(0)));
}

TEST_P(TerminalNames, JsonGivesTheNameItself) {
    const NameCase& c = GetParam();
    const std::string json_output = replaced(output, c.raw, c.json);
    Outcome r = sh("{} convert " + q(folder) + " --json -o " + q(output));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(first_control(r.err), -1) << r.err;
    nlohmann::json j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["output"], json_output);
    EXPECT_EQ(j["outputs"][0]["name"], json_output);
    fs::resize_file(frame(2), fs::file_size(frame(2)) - 100);
    fs::remove(output);
    r = sh("{} convert " + q(folder) + " --json -o " + q(output));
    EXPECT_EQ(r.code, 1);
    j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j["error"]["input"], replaced(frame(2), c.raw, c.json));
    EXPECT_EQ(first_control(r.err), -1) << r.err;
    EXPECT_TRUE(has(r.err, shown(frame(2)))) << r.err;
}

// The JSON's commands, run as printed by sh and by bash, give the stand-ins
// for ffplay and ffmpeg the output's name as a file's and run nothing else;
// a name that is not UTF-8, which JSON cannot carry, gets none.
TEST_P(TerminalNames, JsonCommandsReadBackInEveryShell) {
    const Outcome r = sh("{} convert " + q(folder) + " --json -o " + q(output));
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = nlohmann::json::parse(r.out);
    const std::string view = j["view_command"], encode = j["encode_command"];
    EXPECT_EQ(j["outputs"][0]["view_command"], view);
    if (GetParam().raw == "\xff") {
        EXPECT_EQ(view + encode, "") << "a command would name the replaced name";
        return;
    }
    const std::string encoded = "out" + GetParam().raw + ".mkv";
    write_text("read_back.sh",
               "ffplay() { for a; do printf '%s\\0' \"$a\"; done > view.args; }\n"
               "ffmpeg() { for a; do printf '%s\\0' \"$a\"; done > encode.args; }\n" +
                   view + "\n" + encode + "\n");
    for (const char* shell : {"sh", "bash"}) {
        SCOPED_TRACE(shell);
        ASSERT_EQ(sh(std::string(shell) + " read_back.sh").code, 0);
        const std::string viewed = text_of(dir / "view.args");
        const std::string encoding = text_of(dir / "encode.args");
        EXPECT_TRUE(viewed.ends_with("16x8\0file:"s + output + '\0'));
        EXPECT_TRUE(has(encoding, "\0-i\0file:"s + output + '\0'));
        EXPECT_TRUE(encoding.ends_with("\0file:"s + encoded + '\0'));
        EXPECT_FALSE(fs::exists(dir / "PWNED"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cli, TerminalNames, ::testing::ValuesIn(name_cases),
                         [](const ::testing::TestParamInfo<NameCase>& p) {
                             return std::string(p.param.what);
                         });

class HeaderText : public ShellFolder {
protected:
    HeaderText() : ShellFolder("header_text") {}
};

// The header's text fields are shown by the same rule as names: a C1
// control and a byte that is not UTF-8 escaped too, letters kept.
TEST_F(HeaderText, InfoEscapesEveryControlAndKeepsLetters) {
    ASSERT_EQ(sh("{} sample s -q --frames 1 --size 16x8").code, 0);
    Bytes b = read_bytes(dir / "s" / frame_name(0));
    const std::string creator =
        "caf\xc3\xa9 \xc2\x9b"
        "2J \xff \x1b[H";
    std::fill(b.begin() + 160, b.begin() + 160 + 100, 0);  // the creator
    std::copy(creator.begin(), creator.end(), b.begin() + 160);
    write_bytes(dir / "odd.dpx", b);
    const Outcome r = sh("{} info odd.dpx");
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out, "  creator      caf\xc3\xa9 \\xC2\\x9B2J \\xFF \\x1B[H\n")) << r.out;
    EXPECT_FALSE(has(r.out, "\xc2\x9b") || has(r.out, "\xff") || has(r.out, "\x1b")) << r.out;
}

}  // namespace
