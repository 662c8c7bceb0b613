// Quoting the output name in the printed commands, for a POSIX shell and
// for cmd.exe: plain names stay as they are, every other name comes back
// whole when the shell reads it, and a name no word on the screen can give
// has no word there.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli_util.h"
#include "common/shell_quote.h"

namespace {

using dpxcli::PrintedTo;
using dpxcli::shell_quote_cmd;
using dpxcli::shell_quote_posix;
using dpxcli::shell_word;

const struct Case {
    const char* name;
    const char* posix;
    const char* cmd;  // empty: cmd has no word for it
} cases[] = {
    {"out.yuv", "out.yuv", "out.yuv"},
    {"clips/out_1920X1080.yuv", "clips/out_1920X1080.yuv", "clips/out_1920X1080.yuv"},
    {"", "''", "\"\""},
    {"a b.yuv", "'a b.yuv'", "\"a b.yuv\""},
    {"it's a $clip.yuv", "'it'\\''s a $clip.yuv'", "\"it's a $clip.yuv\""},
    {"a&b.yuv", "'a&b.yuv'", "\"a&b.yuv\""},
    {"x^y;w,v=u.yuv", "'x^y;w,v=u.yuv'", "\"x^y;w,v=u.yuv\""},
    {"(take 2).yuv", "'(take 2).yuv'", "\"(take 2).yuv\""},
    {"C:\\clips\\out.yuv", "'C:\\clips\\out.yuv'", "C:\\clips\\out.yuv"},
    {"~/out.yuv", "'~/out.yuv'", "~/out.yuv"},
    {"~root", "'~root'", "~root"},
    // zsh runs the word =ls as the path of ls; '=' later in a word is
    // itself.
    {"=ls", "'=ls'", "\"=ls\""},
    {"a=b.yuv", "a=b.yuv", "\"a=b.yuv\""},
    {"$(touch PWNED).yuv", "'$(touch PWNED).yuv'", "\"$(touch PWNED).yuv\""},
    {"caf\xc3\xa9.yuv", "'caf\xc3\xa9.yuv'", "caf\xc3\xa9.yuv"},
    {"''", "''\\'''\\'''", "''"},
    // cmd expands %VAR% between quotes too, and !VAR! with delayed
    // expansion on.
    {"100%.yuv", "100%.yuv", ""},
    {"a%DPX2RAW_PROBE%b.yuv", "a%DPX2RAW_PROBE%b.yuv", ""},
    {"x!y.yuv", "'x!y.yuv'", ""},
    // Between single quotes every byte is itself for every POSIX shell;
    // cmd can be given none of these.
    {"a\x1b]0;owned\x07.yuv", "'a\x1b]0;owned\x07.yuv'", ""},
    {"\x1b[2J\x1b[H.yuv", "'\x1b[2J\x1b[H.yuv'", ""},
    {"a\nb.yuv", "'a\nb.yuv'", ""},
    {"\xff.yuv", "'\xff.yuv'", ""},
    {"caf\xc3\xa9\xc2\x9b.yuv", "'caf\xc3\xa9\xc2\x9b.yuv'", ""},
    {"shot\x01';touch PWNED;#.yuv", "'shot\x01'\\'';touch PWNED;#.yuv'", ""},
    {"it's \\x\x7f.yuv", "'it'\\''s \\x\x7f.yuv'", ""},
};

TEST(ShellQuote, EachShellGetsTheWordItReadsBack) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell_quote_posix(c.name), c.posix);
        EXPECT_EQ(shell_quote_cmd(c.name), c.cmd);
    }
}

// A word for the screen is plain text, or there is none; JSON, which
// escapes controls, carries every name that is UTF-8.
TEST(ShellQuote, AWordOnTheScreenIsPlainText) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string word = shell_word(c.name, PrintedTo::terminal);
        bool plain = true;
        for (const char ch : std::string(c.name)) {
            const auto b = static_cast<unsigned char>(ch);
            plain = plain && b >= 0x20 && b != 0x7F && b != 0xFF && b != 0x9B;
        }
#ifdef _WIN32
        EXPECT_EQ(word, c.cmd);
        EXPECT_EQ(shell_word(c.name, PrintedTo::json), c.cmd);
#else
        EXPECT_EQ(word, plain ? c.posix : "");
        const bool utf8 = std::string(c.name).find('\xff') == std::string::npos;
        EXPECT_EQ(shell_word(c.name, PrintedTo::json), utf8 ? c.posix : "");
#endif
    }
}

// What cmd, or sh, prints for `command`, and sh's exit status unless 0.
std::string output_of(const std::string& command) {
#ifdef _WIN32
    std::FILE* p = _popen(command.c_str(), "rb");
#else
    std::FILE* p = popen(command.c_str(), "r");
#endif
    if (!p) return "(no shell)";
    std::string got;
    char buf[256];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) got.append(buf, n);
#ifdef _WIN32
    _pclose(p);
#else
    if (const int status = pclose(p); status != 0) got += "(exit " + std::to_string(status) + ")";
#endif
    return got;
}

#ifdef _WIN32
// cmd's echo prints its line as cmd passes it on, quotes and all, after
// expanding what it expands: every word comes out as it went in, and a
// name given none, put in quotes, is read as something else.
TEST(ShellQuote, CmdPassesEachWordOnAsItIs) {
    ASSERT_EQ(_putenv("DPX2RAW_PROBE=expanded"), 0);
    for (const Case& c : cases) {
        const std::string name = c.name;
        bool ascii = true;
        for (const char ch : name) ascii = ascii && ch >= 0x20 && ch < 0x7F;
        if (!ascii) continue;  // no code page question, and no command line holds a control
        SCOPED_TRACE(name);
        const std::string quoted = shell_quote_cmd(name);
        const std::string word = !quoted.empty() ? quoted : "\"" + name + "\"";
        const std::string got = output_of("echo [" + word + "]");
        if (!quoted.empty()) {
            EXPECT_EQ(got, "[" + word + "]\r\n");
        } else if (std::count(name.begin(), name.end(), '%') >= 2) {
            EXPECT_NE(got, "[" + word + "]\r\n") << "cmd left the quoted name as it is";
        }
    }
}
#else
// The quoted word, given to sh, is one argument that is the name again.
TEST(ShellQuote, ThePosixWordSurvivesARealShell) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(output_of("printf '[%s]' " + shell_quote_posix(c.name)),
                  std::string("[") + c.name + "]");
    }
}

// Every word, given to bash (the shell a user pastes the line into), is one
// argument that is the name again.
TEST(ShellQuote, EveryPosixWordSurvivesBash) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash to read the words back";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command =
            "/bin/bash -c " + clitest::q("printf '[%s]' " + shell_quote_posix(c.name));
        EXPECT_EQ(output_of(command), std::string("[") + c.name + "]");
    }
}
#endif

}  // namespace
