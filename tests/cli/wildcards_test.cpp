// Folders as a Windows user meets them: listed however deep they lie,
// their frames joined with the separator the folder was typed with.
// Built for Linux and for Windows alike; the rows that differ say so.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "dpx_writer.h"
#include "folder_names.h"
#include "paths.h"
#include "plan_fixture.h"
#include "sequence.h"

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

}  // namespace
