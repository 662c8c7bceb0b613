// Folders as a Windows user meets them: listed however deep they lie.
// Built for Linux and for Windows alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "dpx_writer.h"
#include "folder_names.h"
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

}  // namespace
