// The view and encode commands the summary prints, read back by each POSIX
// shell a user may paste them into (dash, bash, busybox sh, ksh93, mksh,
// zsh), over hostile names and a few hundred names of random bytes from a
// fixed seed: every command printed gives ffplay and ffmpeg exactly the
// file's name and runs nothing else, the screen's commands are plain text,
// and a command is left out only where its medium cannot carry the name.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "cli_util.h"
#include "common/shell_quote.h"
#include "common/shown_name.h"
#include "report/output_commands.h"

namespace {

namespace fs = std::filesystem;
using dpxcli::PrintedTo;

// Names that have broken quoting before, then random ones: each byte
// a shell or ffmpeg reads as syntax, a control (C0, DEL, C1 in UTF-8), a
// byte outside UTF-8, or a letter; some lead with '=', '-' or '~'.
std::vector<std::string> names() {
    std::vector<std::string> all = {
        "shot\x01';touch PWNED;#.yuv",
        "$(touch PWNED).yuv",
        "`touch PWNED`.yuv",
        "'; touch PWNED; '.yuv",
        "a\\'b\\x27c.yuv",
        "=ls",
        "=touch PWNED",
        "~root",
        "-x.yuv",
        "concat:a.yuv|b.yuv",
        "a\nb\n",
        "\xff\xfe'\\x41",
        "caf\xc3\xa9\xc2\x9b\xe2\x80\xae.yuv",
    };
    const std::string syntax = "'\"\\$`;|&()<>{}[]*?!#^%=~:,@+-./ \t\n";
    const std::string letters = "abcXYZ019_";
    std::mt19937 random(20240611);
    const auto below = [&random](size_t n) { return size_t(random() % n); };
    for (int n = 0; n < 300; ++n) {
        std::string name;
        if (below(4) == 0) name.push_back("=-~"[below(3)]);
        for (const size_t length = 1 + below(10); name.size() < length;) {
            switch (below(8)) {
                case 0:
                case 1:
                case 2: name.push_back(syntax[below(syntax.size())]); break;
                case 3: name.push_back(char(below(33) == 0 ? 0x7F : 1 + below(31))); break;
                case 4:
                    name.push_back('\xc2');
                    name.push_back(char(0x80 + below(32)));
                    break;
                case 5: name.push_back(char(0x80 + below(128))); break;
                default: name.push_back(letters[below(letters.size())]);
            }
        }
        all.push_back(name);
    }
    return all;
}

// Whether JSON can give the name back: a JSON string holds UTF-8 only.
bool json_carries(const std::string& name) {
    try {
        (void)nlohmann::json(name).dump();
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

std::vector<std::string> words_of(const std::string& plain_command) {
    std::vector<std::string> words;
    for (size_t at = 0; at <= plain_command.size();) {
        const size_t end = std::min(plain_command.find(' ', at), plain_command.size());
        words.push_back(plain_command.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

// What the shell function standing in for the program prints for one
// call: its name, the count of its arguments, each argument, all ending
// in NUL.
std::string call_of(std::vector<std::string> words) {
    std::string call = words.front() + '\0' + std::to_string(words.size() - 1) + '\0';
    for (size_t i = 1; i < words.size(); ++i) call += words[i] + '\0';
    return call;
}

struct Printed {
    std::string name, command, call;  // call: what the shell must pass on
};

// Every command printed for every name, each medium; checks on the way
// that each is left out only where its medium cannot carry the name.
std::vector<Printed> printed_commands() {
    const dpxcli::Layout layout = dpxcli::layout_of("yuv420");
    const dpxcli::OutputCommands run{layout, false, "25", dpxcli::colour_tags(layout.value, 6, 6)};
    const dpxcli::OutputTally plain{"x", 2, 384, 16, 8, false};
    const auto view_words = words_of(dpxcli::view_command(plain, run, PrintedTo::json));
    const auto encode_words = words_of(dpxcli::encode_command(plain, run, PrintedTo::json));
    std::vector<Printed> all;
    for (const std::string& name : names()) {
        const dpxcli::OutputTally file{name, 2, 384, 16, 8, false};
        auto view = view_words, encode = encode_words;
        view.back() = "file:" + name;
        encode.back() = "file:" + dpxcli::encoded_name(name);
        for (size_t i = 0; i + 1 < encode.size(); ++i)
            if (encode[i] == "-i") encode[i + 1] = "file:" + name;
        for (const PrintedTo to : {PrintedTo::terminal, PrintedTo::json}) {
            // "-" is standard output, which keeps no frames to read back.
            const bool carried =
                name != "-" &&
                (to == PrintedTo::terminal ? dpxcli::shows_as_is(name) : json_carries(name));
            const std::string v = dpxcli::view_command(file, run, to);
            const std::string e = dpxcli::encode_command(file, run, to);
            EXPECT_EQ(v.empty(), !carried) << clitest::q(name);
            EXPECT_EQ(e.empty(), !carried) << clitest::q(name);
            if (to == PrintedTo::terminal) {
                EXPECT_TRUE(dpxcli::shows_as_is(v)) << dpxcli::shown_name(v);
                EXPECT_TRUE(dpxcli::shows_as_is(e)) << dpxcli::shown_name(e);
            }
            if (!v.empty()) all.push_back({name, v, call_of(view)});
            if (!e.empty()) all.push_back({name, e, call_of(encode)});
        }
        // The bare word too, as the messages' commands give it.
        all.push_back({name, "word " + dpxcli::shell_quote_posix(name), call_of({"word", name})});
    }
    return all;
}

struct Shell {
    const char* what;
    const char* program;  // how it is run on a script
};

const Shell shells[] = {
    {"dash", "dash"}, {"bash", "bash"},  {"busybox", "busybox sh"}, {"ksh93", "ksh93"},
    {"mksh", "mksh"}, {"zsh", "zsh -f"},  // as a user's zsh, none of the system's start-up files
};

void PrintTo(const Shell& s, std::ostream* os) { *os << s.what; }

class PrintedCommands : public ::testing::TestWithParam<Shell> {};

TEST_P(PrintedCommands, EveryShellGivesTheProgramsExactlyTheName) {
    const Shell& shell = GetParam();
    const std::string program =
        std::string(shell.program).substr(0, std::string(shell.program).find(' '));
    if (std::system(("command -v " + program + " >/dev/null").c_str()) != 0)
        GTEST_SKIP() << "no " << program << " (tools/bootstrap.sh installs it)";
    const std::vector<Printed> printed = printed_commands();
    ASSERT_GT(printed.size(), 400u);

    const fs::path dir = fs::temp_directory_path() /
                         ("dpx2raw_printed_" + std::string(shell.what) + "_" +
                          std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    fs::remove_all(dir);
    fs::create_directories(dir / "work");
    // The programs are stand-ins that print what they were given.
    std::string script =
        "ffplay() { printf 'ffplay\\0%s\\0' \"$#\"; printf '%s\\0' \"$@\"; }\n"
        "ffmpeg() { printf 'ffmpeg\\0%s\\0' \"$#\"; printf '%s\\0' \"$@\"; }\n"
        "word() { printf 'word\\0%s\\0' \"$#\"; printf '%s\\0' \"$@\"; }\n";
    std::string want;
    for (const Printed& p : printed) {
        script += p.command + "\n";
        want += p.call;
    }
    clitest::write_text(dir / "commands.sh", script);
    const std::string run = "cd " + clitest::q((dir / "work").string()) + " && LC_ALL=C.UTF-8 " +
                            shell.program + " ../commands.sh > ../got";
    EXPECT_EQ(std::system(run.c_str()), 0);
    const std::string got = clitest::text_of(dir / "got");

    // The first command whose call differs names the culprit.
    size_t at = 0;
    for (const Printed& p : printed) {
        if (got.compare(at, p.call.size(), p.call) != 0) {
            ADD_FAILURE() << shell.what << " reads " << dpxcli::shown_name(p.command)
                          << " as something other than the name " << dpxcli::shown_name(p.name);
            at = std::string::npos;
            break;
        }
        at += p.call.size();
    }
    if (at != std::string::npos) {
        EXPECT_EQ(at, got.size()) << "more ran than the commands";
    }
    std::vector<std::string> made;
    for (const auto& entry : fs::directory_iterator(dir / "work"))
        made.push_back(entry.path().filename().string());
    EXPECT_TRUE(made.empty()) << "a command made " << dpxcli::shown_name(made.front());
    fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Cli, PrintedCommands, ::testing::ValuesIn(shells),
                         [](const ::testing::TestParamInfo<Shell>& p) {
                             return std::string(p.param.what);
                         });

}  // namespace
