// Input arguments as a Windows user types them: wildcards the program
// expands itself, names matched as a Windows volume compares them, a
// folder's frames joined with the separator the folder was typed with, and
// folders listed however deep they lie. Built for Linux and for Windows
// alike; the rows that differ say so.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.h"
#include "dpx_writer.h"
#include "input/folder_names.h"
#include "input/sequence.h"
#include "input/wildcards.h"
#include "plan_fixture.h"

namespace {

namespace fs = std::filesystem;

class Folders : public clitest::FolderTest {};

// A folder deeper than 260 characters lists as a short one does.
TEST_F(Folders, AFolderPast260CharactersLists) {
    fs::path deep = root;
    while (deep.u8string().size() < 300) deep /= std::string(40, 'd');
    std::error_code ec;
    fs::create_directories(deep, ec);
    ASSERT_FALSE(ec) << "cannot make " << deep.u8string() << ": " << ec.message();
    for (const char* name : {"f_1.dpx", "f_2.dpx"})
        dpxtest::write_bytes((deep / name).string(), {'d'});
    std::string error;
    std::vector<std::string> names;
    for (const dpxcli::FolderEntry& e : dpxcli::list_folder(deep, error))
        if (e.regular) names.push_back(e.name);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(error, "");
    EXPECT_EQ(names, (std::vector<std::string>{"f_1.dpx", "f_2.dpx"}));
}

TEST_F(Folders, AFolderThatCannotBeListedSaysSo) {
    std::string error;
    EXPECT_TRUE(dpxcli::list_folder(root / "missing", error).empty());
    EXPECT_TRUE(error.starts_with("cannot list " + (root / "missing").u8string() + ": ")) << error;
}

const struct JoinCase {
    const char* dir;
    const char* name;
    const char* linux_path;
    const char* windows_path;
} join_cases[] = {
    {"seq", "f.dpx", "seq/f.dpx", "seq\\f.dpx"},
    {"../in/seq", "f.dpx", "../in/seq/f.dpx", "../in/seq/f.dpx"},
    {"..\\in\\seq", "f.dpx", "..\\in\\seq/f.dpx", "..\\in\\seq\\f.dpx"},
    {"../in\\seq", "f.dpx", "../in\\seq/f.dpx", "../in\\seq\\f.dpx"},
    {"..\\in/seq", "f.dpx", "..\\in/seq/f.dpx", "..\\in/seq/f.dpx"},
    {"seq/", "f.dpx", "seq/f.dpx", "seq/f.dpx"},
    {"seq\\", "f.dpx", "seq\\/f.dpx", "seq\\f.dpx"},
    {"", "f.dpx", "f.dpx", "f.dpx"},
    {"/", "f.dpx", "/f.dpx", "/f.dpx"},
    {"D:", "f.dpx", "D:/f.dpx", "D:f.dpx"},
    {"D:\\", "f.dpx", "D:\\/f.dpx", "D:\\f.dpx"},
};

TEST(FolderJoin, AFramesNameTakesTheSeparatorItsFolderWasTypedWith) {
    for (const JoinCase& c : join_cases) {
#if defined(_WIN32)
        const std::string want = c.windows_path;
#else
        const std::string want = c.linux_path;
        // On Linux a folder joins its frames as the path library does.
        EXPECT_EQ(want, (fs::u8path(c.dir) / c.name).u8string()) << c.dir;
#endif
        EXPECT_EQ(
            dpxcli::in_folder(fs::u8path(c.dir), c.name, dpxcli::typed_separator(c.dir)).u8string(),
            want)
            << c.dir;
    }
}

// A folder run's frames keep the separator the folder was typed with.
TEST_F(Folders, AFolderRunsFramesKeepItsSeparator) {
    fs::create_directories(root / "run");
    for (const char* name : {"r_1.dpx", "r_2.dpx"}) {
        dpxtest::DpxFixture f;
        f.width = 4;
        f.height = 2;
        dpxtest::write_dpx((root / "run" / name).string(), f);
    }
    const std::string typed = root.u8string() + "/run";
    const dpxcli::Sequence s = dpxcli::expand_inputs({typed}, {}, std::nullopt);
    ASSERT_EQ(s.error, "");
    ASSERT_EQ(s.frames.size(), 2u);
    EXPECT_EQ(s.frames[0].u8string(), typed + "/r_1.dpx");
    EXPECT_EQ(s.frames[1].u8string(), typed + "/r_2.dpx");
}

using dpxcli::wildcard_match;

const struct MatchCase {
    const char* pattern;
    const char* name;
    bool matches;
} match_cases[] = {
    {"*.dpx", "f_0001.dpx", true},
    {"*.dpx", "f_0001.dpx.bak", false},
    {"*.dpx", ".dpx", true},
    {"*.dpx", "f_0001.dp", false},
    {"f_00?.dpx", "f_001.dpx", true},
    {"f_00?.dpx", "f_00.dpx", false},  // `?` is one character, never none
    {"f_00?.dpx", "f_0011.dpx", false},
    {"?", "\xc3\xa9", true},  // one character, two bytes
    {"??", "\xc3\xa9", false},
    {"*", "anything at all.txt", true},
    {"*", "", true},
    {"*a*b*c", "xaybzc", true},
    {"*a*b*c", "xaybzcx", false},
    {"a**b", "ab", true},
    {"*_*.dpx", "shot_take_0001.dpx", true},
    {"[ab].dpx", "[ab].dpx", true},  // only `*` and `?` are wildcards
    {"[ab].dpx", "a.dpx", false},
    {"shot[1]_*.dpx", "shot[1]_0001.dpx", true},
    {"*.DPX", "f_0001.dpx", true},
    {"F_*.dpx", "f_0001.DPX", true},
    {"caf\xc3\x89_*", "caf\xc3\xa9_1.dpx", true},             // É and é
    {"\xce\xa3*", "\xcf\x83\xce\xba", true},                  // Σ and σ
    {"\xd0\x9a*", "\xd0\xba\xd0\xb0\xd0\xb4\xd1\x80", true},  // К and к
    {"\xc5\x81*",
     "\xc5\x82\xc3\xb3"
     "d\xc5\xba",
     true},                     // Ł and ł
    {"\xc3\x9f", "ss", false},  // ß has no one-letter capital
    {"f_1.dpx", "f_01.dpx", false},
    {"a\xff*",
     "a\xff"
     "b",
     true},  // a byte that is no UTF-8 is itself
    {"a?", "a\xff", true},
    {"a\xff", "a\xfe", false},
};

TEST(WildcardMatch, NamesMatchPatternsAsWindowsComparesThem) {
    for (const MatchCase& c : match_cases)
        EXPECT_EQ(wildcard_match(c.pattern, c.name), c.matches)
            << "'" << c.pattern << "' against '" << c.name << "'";
}

const struct ComponentCase {
    const char* arg;
    size_t start;
} component_cases[] = {
    {"*.dpx", 0},   {"seq\\*.dpx", 4},   {"seq/f_000?.dpx", 4},
    {"a/b\\c*", 4}, {"C:*.dpx", 2},      {"C:\\*.dpx", 3},
    {"seq\\", 4},   {"/abs/reel/*", 10}, {"\\\\?\\C:\\s\\*", 9},
};

TEST(WildcardMatch, OnlyTheLastComponentIsAPattern) {
    for (const ComponentCase& c : component_cases)
        EXPECT_EQ(dpxcli::last_component(c.arg), c.start) << c.arg;
}

// A folder to expand patterns in: frames a plain sort puts out of order,
// a capital name, a dot file, a file of another kind and a subfolder.
class Wildcards : public clitest::FolderTest {
protected:
    void SetUp() override {
        clitest::FolderTest::SetUp();
        fs::create_directories(root / "seq" / "sub.dpx");
        for (const char* name :
             {"f_9.dpx", "f_10.dpx", "F_11.DPX", "f_100.dpx", ".f_1.dpx", "notes.txt", "[x].dpx"})
            dpxtest::write_bytes((root / "seq" / name).string(), {'d'});
        seq = (root / "seq").u8string();
    }
    std::vector<std::string> expand(const std::vector<std::string>& args) {
        return dpxcli::expand_wildcards(args);
    }
    std::string seq;
};

TEST_F(Wildcards, APatternBecomesTheNamesItMatchesInNaturalOrder) {
    const std::string in = seq + "/";
    const struct {
        std::string arg;
        std::vector<std::string> names;
    } rows[] = {
        {in + "*.dpx",
         {in + "[x].dpx", in + "f_9.dpx", in + "f_10.dpx", in + "F_11.DPX", in + "f_100.dpx",
          in + "sub.dpx"}},
        {in + "f_1?.dpx", {in + "f_10.dpx", in + "F_11.DPX"}},
        {in + "F_1*.Dpx", {in + "f_10.dpx", in + "F_11.DPX", in + "f_100.dpx"}},
        {in + ".f_*", {in + ".f_1.dpx"}},  // a dot file only where the pattern asks
        {in + "*.txt", {in + "notes.txt"}},
        {in + "[x].dpx", {in + "[x].dpx"}},
        {in + "f_9.dpx", {in + "f_9.dpx"}},  // no wildcard: as it is, unlisted
    };
    for (const auto& row : rows) EXPECT_EQ(expand({row.arg}), row.names) << row.arg;
}

TEST_F(Wildcards, EachArgumentExpandsInItsPlaceAndOtherArgumentsStay) {
    const std::string in = seq + "/";
    EXPECT_EQ(
        expand({in + "f_9.dpx", in + "f_1?.dpx", "take.dpx"}),
        (std::vector<std::string>{in + "f_9.dpx", in + "f_10.dpx", in + "F_11.DPX", "take.dpx"}));
}

TEST_F(Wildcards, APatternThatMatchesNothingStaysToBeRefusedByItsName) {
    const std::string in = seq + "/";
    for (const std::string& arg :
         {in + "*.cin", in + "g_?.dpx", seq + "-none/*.dpx", (root / "s*" / "f_9.dpx").u8string(),
          (root / "s*" / "*.dpx").u8string()})
        EXPECT_EQ(expand({arg}), std::vector<std::string>{arg}) << arg;
}

#if defined(_WIN32)
TEST_F(Wildcards, TheFolderPartKeepsTheSeparatorsTyped) {
    const std::string back = seq + "\\", fore = seq + "/";
    EXPECT_EQ(expand({back + "f_1?.dpx"}),
              (std::vector<std::string>{back + "f_10.dpx", back + "F_11.DPX"}));
    EXPECT_EQ(expand({fore + "f_1?.dpx"}),
              (std::vector<std::string>{fore + "f_10.dpx", fore + "F_11.DPX"}));
}
#endif

}  // namespace
