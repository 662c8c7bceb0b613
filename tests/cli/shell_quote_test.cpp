// Quoting the output name in the printed ffplay command, for a POSIX shell
// and for cmd.exe: plain names stay as they are, every other name comes
// back whole when the shell reads it, and a name holding bytes a terminal
// would act on prints as plain text.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli_util.h"
#include "shell_quote.h"

namespace {

using dpxcli::shell_quote_cmd;
using dpxcli::shell_quote_posix;

const struct Case {
    const char* name;
    const char* posix;
    const char* cmd;
} cases[] = {
    {"out.yuv", "out.yuv", "out.yuv"},
    {"clips/out_1920X1080.yuv", "clips/out_1920X1080.yuv", "clips/out_1920X1080.yuv"},
    {"", "''", "\"\""},
    {"a b.yuv", "'a b.yuv'", "\"a b.yuv\""},
    {"it's a $clip.yuv", "'it'\\''s a $clip.yuv'", "\"it's a $clip.yuv\""},
    {"100%.yuv", "100%.yuv", "\"100%.yuv\""},
    {"a&b.yuv", "'a&b.yuv'", "\"a&b.yuv\""},
    {"x^y!z;w,v=u.yuv", "'x^y!z;w,v=u.yuv'", "\"x^y!z;w,v=u.yuv\""},
    {"(take 2).yuv", "'(take 2).yuv'", "\"(take 2).yuv\""},
    {"C:\\clips\\out.yuv", "'C:\\clips\\out.yuv'", "C:\\clips\\out.yuv"},
    {"~/out.yuv", "'~/out.yuv'", "~/out.yuv"},
    {"caf\xc3\xa9.yuv", "'caf\xc3\xa9.yuv'", "caf\xc3\xa9.yuv"},
    {"''", "''\\'''\\'''", "''"},
    // Bytes a terminal would act on: $'...' for a POSIX shell, which bash,
    // zsh and ksh read back as the name; cmd.exe cannot take such bytes on
    // a command line, so it gets them shown escaped.
    {"a\x1b]0;owned\x07.yuv", "$'a\\x1B]0;owned\\x07.yuv'", "\"a\\x1B]0;owned\\x07.yuv\""},
    {"\x1b[2J\x1b[H.yuv", "$'\\x1B[2J\\x1B[H.yuv'", "\"\\x1B[2J\\x1B[H.yuv\""},
    {"a\nb.yuv", "$'a\\x0Ab.yuv'", "\"a\\x0Ab.yuv\""},
    {"\xff.yuv", "$'\\xFF.yuv'", "\"\\xFF.yuv\""},
    {"caf\xc3\xa9\xc2\x9b.yuv", "$'caf\xc3\xa9\\xC2\\x9B.yuv'", "\"caf\xc3\xa9\\xC2\\x9B.yuv\""},
    {"it's \\x\x7f.yuv", "$'it\\'s \\\\x\\x7F.yuv'", "\"it's \\x\\x7F.yuv\""},
};

TEST(ShellQuote, EachShellGetsTheWordItReadsBack) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell_quote_posix(c.name), c.posix);
        EXPECT_EQ(shell_quote_cmd(c.name), c.cmd);
    }
}

// No word holds a byte a terminal acts on, whatever the name holds.
TEST(ShellQuote, TheWordIsPlainText) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& word : {shell_quote_posix(c.name), shell_quote_cmd(c.name)})
            for (const char ch : word) {
                const auto b = static_cast<unsigned char>(ch);
                EXPECT_TRUE(b >= 0x20 && b != 0x7F && b != 0xFF && b != 0x9B) << word;
            }
    }
}

#ifndef _WIN32
// Whether the word is the $'...' form, which bash reads and dash does not.
bool ansi_c(const Case& c) { return c.posix[0] == '$'; }

// The quoted word, given to sh, is one argument that is the name again.
TEST(ShellQuote, ThePosixWordSurvivesARealShell) {
    for (const Case& c : cases) {
        if (ansi_c(c)) continue;  // bash's part, below
        SCOPED_TRACE(c.name);
        const std::string command = "printf '[%s]' " + shell_quote_posix(c.name);
        std::FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string got;
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) got.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
        std::string want = "[";
        want.append(c.name).append("]");
        EXPECT_EQ(got, want);
    }
}

// Every word, given to bash (the shell a user pastes the line into), is one
// argument that is the name again, escaped bytes and all.
TEST(ShellQuote, EveryPosixWordSurvivesBash) {
    if (access("/bin/bash", X_OK) != 0) GTEST_SKIP() << "no /bin/bash to read the words back";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string command =
            "/bin/bash -c " + clitest::q("printf '[%s]' " + shell_quote_posix(c.name));
        std::FILE* p = popen(command.c_str(), "r");
        ASSERT_NE(p, nullptr);
        std::string got;
        char buf[256];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) got.append(buf, n);
        EXPECT_EQ(pclose(p), 0);
        EXPECT_EQ(got, std::string("[") + c.name + "]");
    }
}
#endif

}  // namespace
