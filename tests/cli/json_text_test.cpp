// The tool's JSON text, a row per kind of string: each character that
// could drive a terminal or reorder what it shows comes out as \uXXXX,
// every other as itself; a string that is not UTF-8 gets its exact bytes
// in hex beside it, and only such a string does.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "common/json_text.h"

namespace {

using dpxcli::json_text;
using nlohmann::json;

const struct Case {
    const char* what;
    std::string name;
    std::string text;  // the JSON text of {"name": name}
} cases[] = {
    {"plain ASCII", "shots/a_00001.dpx", R"({"name":"shots/a_00001.dpx"})"},
    {"letters", "caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xac",
     "{\"name\":\"caf\xc3\xa9 \xe6\x97\xa5\xf0\x9f\x8e\xac\"}"},
    {"ESC, as the dump writes it", "a\x1b[2J", R"({"name":"a\u001b[2J"})"},
    {"DEL", "a\x7f", R"({"name":"a\u007f"})"},
    {"the first C1 control", "\xc2\x80", R"({"name":"\u0080"})"},
    {"CSI",
     "\xc2\x9b"
     "2J",
     R"({"name":"\u009b2J"})"},
    {"no-break space, just past C1", "a\xc2\xa0z", "{\"name\":\"a\xc2\xa0z\"}"},
    {"the Arabic letter mark", "\xd8\x9c", R"({"name":"\u061c"})"},
    {"the left-to-right mark", "\xe2\x80\x8e", R"({"name":"\u200e"})"},
    {"the right-to-left mark", "\xe2\x80\x8f", R"({"name":"\u200f"})"},
    {"a zero-width joiner stays", "\xe2\x80\x8d", "{\"name\":\"\xe2\x80\x8d\"}"},
    {"the line separator", "a\xe2\x80\xa8z", R"({"name":"a\u2028z"})"},
    {"the paragraph separator", "\xe2\x80\xa9", R"({"name":"\u2029"})"},
    {"the left-to-right embedding", "\xe2\x80\xaa", R"({"name":"\u202a"})"},
    {"the right-to-left override",
     "a\xe2\x80\xae"
     "gpj.exe",
     R"({"name":"a\u202egpj.exe"})"},
    {"the narrow no-break space after them", "\xe2\x80\xaf", "{\"name\":\"\xe2\x80\xaf\"}"},
    {"the left-to-right isolate", "\xe2\x81\xa6", R"({"name":"\u2066"})"},
    {"the pop directional isolate", "\xe2\x81\xa9", R"({"name":"\u2069"})"},
    {"a lone 0xff", "a\xff", "{\"name\":\"a\xef\xbf\xbd\",\"name_hex\":\"61ff\"}"},
    {"a lone continuation byte", "\x80z", "{\"name\":\"\xef\xbf\xbdz\",\"name_hex\":\"807a\"}"},
    {"an overlong slash", "\xc0\xaf",
     "{\"name\":\"\xef\xbf\xbd\xef\xbf\xbd\",\"name_hex\":\"c0af\"}"},
    {"a C1 control beside a byte that is not UTF-8", "\xc2\x9b\xff",
     "{\"name\":\"\\u009b\xef\xbf\xbd\",\"name_hex\":\"c29bff\"}"},
};

TEST(JsonText, EachControlIsEscapedAndEachNameKept) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const json j = {{"name", c.name}};
        EXPECT_EQ(json_text(j), c.text);
        // What a reader gets back: the name itself where it is UTF-8.
        const json back = json::parse(json_text(j));
        if (!back.contains("name_hex")) {
            EXPECT_EQ(back["name"], c.name);
        }
    }
}

// The hex goes beside its string in every object, however deep; a string
// in an array has no key to go beside.
TEST(JsonText, ExactBytesBesideEachStringOfEveryObject) {
    const json j = {{"frames", 2},
                    {"output", "out.yuv"},
                    {"outputs", {{{"name", "a\xff"}, {"bytes", 6}}, {{"name", "b"}}}},
                    {"error", {{"input", "\xfe.dpx"}}},
                    {"list", {"\xff"}}};
    const json back = json::parse(json_text(j));
    EXPECT_FALSE(back.contains("output_hex"));
    EXPECT_EQ(back["outputs"][0]["name_hex"], "61ff");
    EXPECT_FALSE(back["outputs"][1].contains("name_hex"));
    EXPECT_EQ(back["error"]["input_hex"], "fe2e647078");
    EXPECT_EQ(back["list"], json::array({"\xef\xbf\xbd"}));
    EXPECT_EQ(back.size(), j.size());
}

// Ordinary JSON is the dump itself, in either key order.
TEST(JsonText, OrdinaryJsonIsTheDump) {
    const nlohmann::ordered_json o = {{"frames", 3}, {"chunk", 2}, {"range", "0-1"}};
    EXPECT_EQ(json_text(o), o.dump());
    const json j = {{"output", "a b.yuv"}, {"seconds", 0.5}, {"done", true}, {"none", nullptr}};
    EXPECT_EQ(json_text(j), j.dump());
    const nlohmann::ordered_json bad = {{"file", "\xff"}, {"width", 16}};
    EXPECT_EQ(json_text(bad), "{\"file\":\"\xef\xbf\xbd\",\"width\":16,\"file_hex\":\"ff\"}");
}

}  // namespace
