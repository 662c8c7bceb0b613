// A name as the tool shows it to a person, a row per kind of byte: what a
// terminal would act on comes out as \xNN, every character it only draws
// comes out as itself, so names in any script stay readable.

#include <gtest/gtest.h>

#include <string>

#include "common/shown_name.h"

namespace {

using dpxcli::shown_name;
using dpxcli::shows_as_is;

const struct Case {
    const char* what;
    std::string name;
    std::string shown;
} cases[] = {
    {"plain ASCII", "shots/a_00001.dpx", "shots/a_00001.dpx"},
    {"nothing", "", ""},
    {"a title set", "a\x1b]0;owned\x07.dpx", "a\\x1B]0;owned\\x07.dpx"},
    {"a clear screen", "\x1b[2J\x1b[H", "\\x1B[2J\\x1B[H"},
    {"a newline and a tab", "a\nb\tc", "a\\x0Ab\\x09c"},
    {"a carriage return", "a\rb", "a\\x0Db"},
    {"DEL", "a\x7f", "a\\x7F"},
    {"a lone 0xff", "a\xff.dpx", "a\\xFF.dpx"},
    {"CSI as a C1 control in UTF-8",
     "a\xc2\x9b"
     "2J",
     "a\\xC2\\x9B2J"},
    {"the first C1 control", "\xc2\x80", "\\xC2\\x80"},
    {"no-break space, just past C1", "a\xc2\xa0z", "a\xc2\xa0z"},
    {"two-byte letters", "caf\xc3\xa9", "caf\xc3\xa9"},
    {"three-byte letters", "\xe6\x97\xa5\xe6\x9c\xac", "\xe6\x97\xa5\xe6\x9c\xac"},
    {"a four-byte character", "\xf0\x9f\x8e\xac.dpx", "\xf0\x9f\x8e\xac.dpx"},
    {"the last code point", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
    {"past the last code point", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
    {"an overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
    {"an overlong three-byte NUL", "\xe0\x80\x80", "\\xE0\\x80\\x80"},
    {"a surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
    {"a sequence cut short", "a\xe2\x82", "a\\xE2\\x82"},
    {"a lone continuation byte", "\x80z", "\\x80z"},
    {"a Latin-1 name", "caf\xe9.dpx", "caf\\xE9.dpx"},
    {"a backslash stays", "C:\\clips\\a.dpx", "C:\\clips\\a.dpx"},
};

TEST(ShownName, EachByteATerminalWouldActOnIsEscaped) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown_name(c.name), c.shown);
        EXPECT_EQ(shows_as_is(c.name), c.name == c.shown);
    }
}

// A message made of a name shown already may be shown again on its way
// out: it must come out the same, with nothing escaped twice.
TEST(ShownName, ShowingTwiceChangesNothing) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(shown_name(shown_name(c.name)), c.shown);
        EXPECT_TRUE(shows_as_is(c.shown));
    }
}

// Every single byte on its own: only printable ASCII shows as itself.
TEST(ShownName, EveryLoneByte) {
    for (int b = 0; b < 256; ++b) {
        SCOPED_TRACE(b);
        const std::string one(1, char(b));
        const bool printable = b >= 0x20 && b < 0x7F;
        EXPECT_EQ(shows_as_is(one), printable);
        if (!printable) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", unsigned(b));
            EXPECT_EQ(shown_name(one), hex);
        }
    }
}

}  // namespace
