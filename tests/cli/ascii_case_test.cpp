// Letter case as the tool folds it in file names and extensions: A to Z
// alone, every other byte as it is.

#include <gtest/gtest.h>

#include <string>

#include "common/ascii_case.h"

namespace {

using dpxcli::ascii_lower;
using dpxcli::iequals_ascii;

TEST(AsciiCase, OnlyAToZFold) {
    const struct Case {
        const char* what;
        std::string text, lower;
    } cases[] = {
        {"empty", "", ""},
        {"the letters", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "abcdefghijklmnopqrstuvwxyz"},
        {"lower case stays", "shot_0001.dpx", "shot_0001.dpx"},
        {"an extension", "SHOT_0001.DPX", "shot_0001.dpx"},
        {"the bytes beside A and Z", "@[`{", "@[`{"},
        {"digits and marks", "0123456789_-.%/\\", "0123456789_-.%/\\"},
        {"Latin-1 capitals", "\xC0\xC9\xDE", "\xC0\xC9\xDE"},
        {"UTF-8 capitals", "\xC3\x89T\xC3\x89", "\xC3\x89t\xC3\x89"},
        {"the high bytes", "\x80\xA0\xFF", "\x80\xA0\xFF"},
        {"a zero byte", std::string("A\0B", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ascii_lower(c.text), c.lower);
        for (size_t i = 0; i < c.text.size(); ++i) EXPECT_EQ(ascii_lower(c.text[i]), c.lower[i]);
    }
    for (int b = 0; b < 256; ++b) {
        const char c = char(b);
        EXPECT_EQ(ascii_lower(c), b >= 'A' && b <= 'Z' ? char(b + 32) : c) << "byte " << b;
    }
}

TEST(AsciiCase, NamesEqualLetterCaseAside) {
    const struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"", "", true},
        {".y4m", ".Y4M", true},
        {".MkV", ".mkv", true},
        {".dpx", ".dpx", true},
        {".dpx", ".dp", false},
        {".dpx", ".dpxx", false},
        {".dpx", ".tif", false},
        {"@", "`", false},  // 0x40 and 0x60, a case apart in bit 5 only
        {"[", "{", false},
        {"\xC9", "\xE9", false},  // É and é in Latin-1
        {"\xC3\x89", "\xC3\xA9", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " | " + c.b);
        EXPECT_EQ(iequals_ascii(c.a, c.b), c.equal);
        EXPECT_EQ(iequals_ascii(c.b, c.a), c.equal);
    }
}

}  // namespace
