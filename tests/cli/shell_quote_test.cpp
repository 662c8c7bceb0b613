// Quoting the output name in the printed ffplay command, for a POSIX shell
// and for cmd.exe: plain names stay as they are, every other name comes
// back whole when the shell reads it.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
};

TEST(ShellQuote, EachShellGetsTheWordItReadsBack) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shell_quote_posix(c.name), c.posix);
        EXPECT_EQ(shell_quote_cmd(c.name), c.cmd);
    }
}

#ifndef _WIN32
// The quoted word, given to sh, is one argument that is the name again.
TEST(ShellQuote, ThePosixWordSurvivesARealShell) {
    for (const Case& c : cases) {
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
#endif

}  // namespace
