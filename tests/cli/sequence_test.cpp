// A folder given as the input, a row per case: the numbered run it holds,
// in natural order, or the refusal that names what is wrong with it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "common/paths.h"
#include "input/sequence.h"
#include "plan_fixture.h"

namespace {

namespace fs = std::filesystem;

using Folder = clitest::FolderTest;

// The text with {d} as the folder's name and {/} as the separator the
// tool joins its names with.
std::string in_dir(const std::string& text, const fs::path& dir) {
    const std::string name = dir.u8string();
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 3, "{d}") == 0) {
            out += name;
            i += 2;
        } else if (text.compare(i, 3, "{/}") == 0) {
            out += dpxcli::typed_separator(name);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST_F(Folder, AFolderGivesItsOneNumberedRunOrSaysWhyNot) {
    const struct Case {
        const char* what;
        std::vector<std::string> files;  // empty files: the names are what counts
        bool accept_gaps = false;
        std::optional<dpxcli::FrameRange> range = std::nullopt;
        std::vector<std::string> frames = {};  // in order, when it is a run
        std::string error = {};
    } cases[] = {
        {.what = "natural order",
         .files = {"f_10.dpx", "f_9.dpx", "f_8.dpx"},
         .frames = {"f_8.dpx", "f_9.dpx", "f_10.dpx"}},
        {.what = "letter case neither splits the run nor orders it",
         .files = {"shot_0002.DPX", "SHOT_0001.dpx", "shot_0003.dpx"},
         .frames = {"SHOT_0001.dpx", "shot_0002.DPX", "shot_0003.dpx"}},
        {.what = "other files and dot files are no frames",
         .files = {"f_1.dpx", "f_2.dpx", "notes.txt", "._f_1.dpx", ".dpx"},
         .frames = {"f_1.dpx", "f_2.dpx"}},
        {.what = "a padded run past its width",
         .files = {"f_998.dpx", "f_999.dpx", "f_1000.dpx"},
         .frames = {"f_998.dpx", "f_999.dpx", "f_1000.dpx"}},
        {.what = "no .dpx files", .files = {"notes.txt"}, .error = "no .dpx files in {d}"},
        {.what = "no numbers",
         .files = {"a.dpx", "b.dpx"},
         .error = "no numbered frames in {d}: give the files one by one"},
        {.what = "a file outside the run",
         .files = {"f_1.dpx", "f_2.dpx", "f_3.dpx", "slate.dpx"},
         .error = "{d} holds files outside its numbered run f_#.dpx: slate.dpx; move them, or "
                  "give a pattern such as {d}{/}f_%01d.dpx"},
        {.what = "more than five outside, the narrowest width offered",
         .files = {"r_001.dpx", "r_002.dpx", "r_0003.dpx", "r_0004.dpx", "r_0005.dpx", "r_0006.dpx",
                   "r_0007.dpx", "r_0008.dpx", "r_0009.dpx", "a.dpx", "b.dpx", "c.dpx", "d_1_x.dpx",
                   "e_2_x.dpx", "f_3_x.dpx", "g.dpx"},
         .error = "{d} holds files outside its numbered run r_#.dpx: a.dpx, b.dpx, c.dpx, "
                  "d_1_x.dpx, e_2_x.dpx and 2 more; move them, or give a pattern such as "
                  "{d}{/}r_%03d.dpx"},
        {.what = "one number twice",
         .files = {"f_1.dpx", "f_01.dpx"},
         .error = "frame 1 is there twice in {d}: f_1.dpx and f_01.dpx"},
        {.what = "mixed zero-padding",
         .files = {"f_1.dpx", "f_02.dpx"},
         .error = "{d} mixes zero-padding (f_02.dpx beside f_1.dpx): give a pattern or the files "
                  "one by one"},
        {.what = "a gap",
         .files = {"f_008.dpx", "f_010.dpx", "f_013.dpx"},
         .error = "missing frame {d}{/}f_009.dpx (3 frames missing in all) in the run f_008.dpx .. "
                  "f_013.dpx; use --accept-gaps to convert the frames that are there"},
        {.what = "a gap accepted",
         .files = {"f_008.dpx", "f_010.dpx"},
         .accept_gaps = true,
         .frames = {"f_008.dpx", "f_010.dpx"}},
        {.what = "a gap outside the range",
         .files = {"f_1.dpx", "f_3.dpx", "f_4.dpx"},
         .range = dpxcli::FrameRange{3, 4},
         .frames = {"f_1.dpx", "f_3.dpx", "f_4.dpx"}},
    };
    char sub = 'a';
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path dir = root / std::string(1, sub++);
        fs::create_directories(dir);
        for (const std::string& name : c.files) std::ofstream(dir / fs::u8path(name)).put('x');
        dpxcli::SequenceOptions options;
        options.accept_gaps = c.accept_gaps;
        const dpxcli::Sequence s = dpxcli::expand_inputs({dir.u8string()}, options, c.range);
        EXPECT_EQ(s.error, in_dir(c.error, dir));
        if (!c.error.empty()) continue;
        std::vector<std::string> names;
        for (const fs::path& f : s.frames) names.push_back(f.filename().u8string());
        EXPECT_EQ(names, c.frames);
    }
}

}  // namespace
