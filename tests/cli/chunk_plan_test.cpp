// The chunks `dpx2raw plan` prints, from options and a folder of frames made
// in code: the ranges in the frame numbers --frames takes, the last chunk
// short, gaps taking no place in a chunk, and each chunk's bytes by the
// library's size rule in every layout; and the selections it refuses.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dpx/dpx_fields.h"
#include "plan/chunk_plan.h"
#include "plan/convert_options.h"
#include "plan_fixture.h"

namespace {

namespace fs = std::filesystem;
using clitest::path_in;
using dpxcli::Chunk;
using dpxcli::PlanOptions;

// Compares in order and field by field. The sizes are compared first, which also keeps the index
// inside both vectors.
bool same(const std::vector<Chunk>& got, const std::vector<Chunk>& want) {
    if (got.size() != want.size()) return false;
    for (size_t i = 0; i < got.size(); ++i)
        if (got[i].first != want[i].first || got[i].last != want[i].last ||
            got[i].frames != want[i].frames || got[i].bytes != want[i].bytes)
            return false;
    return true;
}

// Spells out chunks for a failure message, as in 1001-1003 (3 frames, 576 bytes), because
// EXPECT_TRUE around same can only report false.
std::string text_of(const std::vector<Chunk>& chunks) {
    std::string t;
    for (const Chunk& c : chunks)
        t += std::to_string(c.first) + "-" + std::to_string(c.last) + " (" +
             std::to_string(c.frames) + " frames, " + std::to_string(c.bytes) + " bytes) ";
    return t;
}

// One call to split_chunks and its answer. numbers are the frames that exist, chunk is the most
// frames one chunk may hold, cost is the bytes of one frame, and head is added once, to the first
// chunk.
struct Split {
    const char* what;
    std::vector<int64_t> numbers;
    uint64_t chunk, cost, head;
    std::vector<Chunk> want;
};

// A chunk's bytes are its frames times cost: 1001 to 1003 in chunks of 2, at cost 100 and head 7,
// give 2 x 100 + 7 = 207 and then 100. first and last are frame numbers, so 4 to 7 in the row with
// holes is two frames, not four. The UINT64_MAX row catches a chunk count rounded up by adding
// chunk - 1, since 2 + UINT64_MAX - 1 wraps to 0.
const Split splits[] = {
    {"7 frames in chunks of 3: the last of 1",
     {0, 1, 2, 3, 4, 5, 6},
     3,
     10,
     0,
     {{0, 2, 3, 30}, {3, 5, 3, 30}, {6, 6, 1, 10}}},
    {"6 frames in chunks of 3: no empty chunk after the last",
     {0, 1, 2, 3, 4, 5},
     3,
     10,
     0,
     {{0, 2, 3, 30}, {3, 5, 3, 30}}},
    {"the head is counted in the first chunk alone",
     {1001, 1002, 1003},
     2,
     100,
     7,
     {{1001, 1002, 2, 207}, {1003, 1003, 1, 100}}},
    {"numbers with holes: a chunk is frames that exist",
     {1, 2, 4, 7, 8},
     2,
     1,
     0,
     {{1, 2, 2, 2}, {4, 7, 2, 2}, {8, 8, 1, 1}}},
    {"a chunk as large as 64 bits count: one chunk", {5, 6}, UINT64_MAX, 3, 0, {{5, 6, 2, 6}}},
    {"no frames: no chunk", {}, 3, 10, 0, {}},
};

// Needs no files: split_chunks works on numbers alone, so the costs can be small and easy to check
// by hand.
TEST(SplitChunks, CutsTheNumbersInOrder) {
    for (const Split& c : splits) {
        SCOPED_TRACE(c.what);
        const auto got = dpxcli::split_chunks(c.numbers, c.chunk, c.cost, c.head);
        EXPECT_TRUE(same(got, c.want)) << text_of(got);
    }
}

using Change = std::function<void(PlanOptions&)>;

// One plan request and its outcome. options edits a default PlanOptions, and the member defaults
// let a case state only what matters to it: a refusal its exit code and error, a plan its figures
// and chunks.
struct Case {
    const char* what;
    std::vector<std::string> inputs;
    Change options = [](PlanOptions&) {};
    // The refusal, or the plan.
    int exit_code = dpxcli::exit_ok;
    // A piece of the message to look for, not the whole of it; empty means that the plan must
    // succeed.
    std::string error = "";
    uint64_t frames = 0, chunk = 0, frame_bytes = 0, bytes = 0;
    std::vector<Chunk> chunks = {};
    // Whether the plan's inferred text must be present, as when one frame's name stands for its
    // run.
    bool inferred = false;
};

// The frames every case picks from (16 x 8 unless said):
//   reel/r_1001.dpx .. r_1007.dpx
//   holes/h_0001, 0002, 0004, 0005, 0007
//   a/a_0001.dpx, b/b_0002.dpx (8 x 4)
//   odd/o_0001.dpx (20 x 18), o_0002.dpx (17 x 17)
//   take.dpx (no number), text_2000.dpx (not DPX), deep_0001.dpx (16-bit)
class ChunkPlan : public clitest::FolderTest {
protected:
    // The base set-up goes first because everything below is made under root, which the base class
    // supplies.
    void SetUp() override {
        clitest::FolderTest::SetUp();
        for (const char* sub : {"reel", "holes", "a", "b", "odd"})
            fs::create_directories(root / sub);
        // Seven frames leave a short last chunk both in threes (3, 3, 1) and in fours (4, 3).
        for (int n = 1001; n <= 1007; ++n) write("reel/r_" + std::to_string(n) + ".dpx", 16, 8);
        // 3 and 6 are left out, which makes two gaps; the range 4 to 5 lies between them.
        for (const char* n : {"1", "2", "4", "5", "7"})
            write(std::string("holes/h_000") + n + ".dpx", 16, 8);
        write("a/a_0001.dpx", 16, 8);
        write("b/b_0002.dpx", 8, 4);
        // Two different sizes that --align16 brings to 16 x 16 both, so the pair counts as one
        // size under that option.
        write("odd/o_0001.dpx", 20, 18);
        write("odd/o_0002.dpx", 17, 17);
        write("take.dpx", 16, 8);
        // Three bytes cannot hold a DPX header, but the name carries a number, so the case fails
        // on the file's content and not on its name.
        dpxtest::write_bytes(path_in(root, "text_2000.dpx").string(), {'n', 'o', 't'});
        std::vector<uint8_t> deep = dpxtest::make_dpx(fixture(16, 8));
        // Only the bit size field changes; the file is still DPX but no longer declares 10-bit
        // samples.
        deep[dpx2raw::dpx_field::bit_size] = 16;
        dpxtest::write_bytes(path_in(root, "deep_0001.dpx").string(), deep);
    }

    // All but the size stays at the fixture's defaults.
    static dpxtest::DpxFixture fixture(uint32_t w, uint32_t h) {
        dpxtest::DpxFixture f;
        f.width = w;
        f.height = h;
        return f;
    }
    void write(const std::string& name, uint32_t w, uint32_t h) const {
        dpxtest::write_dpx(path_in(root, name).string(), fixture(w, h));
    }
};

// This helper and those after it return an edit of PlanOptions instead of making one, so a case
// can name its options in the table and have them applied later, in check.
Change chunk_of(uint64_t n) {
    return [n](PlanOptions& o) { o.chunk = n; };
}
// Applies a and then b, so b wins where both set the same option. Both are captured by value, as
// the parameters are gone by the time the change runs.
Change with(Change a, Change b) {
    return [a, b](PlanOptions& o) {
        a(o);
        b(o);
    };
}
// Both ends are included: 1002 to 1006 picks five frames of the reel.
Change frames(int64_t first, int64_t last) {
    return [first, last](PlanOptions& o) { o.range = dpxcli::FrameRange{first, last}; };
}
// Width comes first, as in -s, whereas the library's convert takes height first.
Change sized(int32_t w, int32_t h) {
    return [w, h](PlanOptions& o) {
        o.width = w;
        o.height = h;
    };
}
// Only the pointer is captured, so f must outlive the change; a string literal does.
Change format(const char* f) {
    return [f](PlanOptions& o) { o.format = f; };
}
const Change y4m = [](PlanOptions& o) { o.y4m = true; };
const Change gaps = [](PlanOptions& o) { o.sequence.accept_gaps = true; };
const Change align16 = [](PlanOptions& o) { o.align16 = true; };
const Change any_dpx = [](PlanOptions& o) { o.any_dpx = true; };

// 16 x 8: I420 holds 128 luma and two 8 x 4 chroma planes; 4:4:4 and RGB24 three bytes a pixel.
constexpr uint64_t i420 = 192, full = 384;
// Measured from the expected text, newline included, instead of asking the library, so a header
// that grows or shrinks fails the cases. It is 61 bytes, so the first Y4M chunk of three frames
// holds 61 + 3 x (6 + 192) = 655.
const uint64_t head420 =
    std::string("YUV4MPEG2 W16 H8 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED\n").size();
// The longer rate and the shorter chroma tag make this header 62 bytes, so seven 4:4:4 frames come
// to 62 + 7 x (6 + 384) = 2792.
const uint64_t head444_ntsc =
    std::string("YUV4MPEG2 W16 H8 F30000:1001 Ip A1:1 C444 XCOLORRANGE=LIMITED\n").size();
// Counted once a frame in the chunk and total bytes, but not in frame_bytes, which holds the
// picture alone.
constexpr uint64_t mark = 6;  // "FRAME\n"

// Cases about which frames fall in which chunk. All are I420 at 192 bytes a frame, so the reel in
// chunks of 3 gives 576, 576 and 192, together 1344. The plan reports chunk as it was asked for,
// even 100 for seven frames, and reports the number of frames when none was given.
std::vector<Case> ranges() {
    return {
        {.what = "7 frames in chunks of 3: the last of 1",
         .inputs = {"reel"},
         .options = chunk_of(3),
         .frames = 7,
         .chunk = 3,
         .frame_bytes = i420,
         .bytes = 7 * i420,
         .chunks = {{1001, 1003, 3, 3 * i420}, {1004, 1006, 3, 3 * i420}, {1007, 1007, 1, i420}}},
        {.what = "a chunk larger than the reel: one chunk",
         .inputs = {"reel"},
         .options = chunk_of(100),
         .frames = 7,
         .chunk = 100,
         .frame_bytes = i420,
         .bytes = 7 * i420,
         .chunks = {{1001, 1007, 7, 7 * i420}}},
        {.what = "no --chunk: one chunk of everything",
         .inputs = {"reel"},
         .frames = 7,
         .chunk = 7,
         .frame_bytes = i420,
         .bytes = 7 * i420,
         .chunks = {{1001, 1007, 7, 7 * i420}}},
        {.what = "a --frames sub-range in chunks of 2",
         .inputs = {"reel"},
         .options = with(chunk_of(2), frames(1002, 1006)),
         .frames = 5,
         .chunk = 2,
         .frame_bytes = i420,
         .bytes = 5 * i420,
         .chunks = {{1002, 1003, 2, 2 * i420}, {1004, 1005, 2, 2 * i420}, {1006, 1006, 1, i420}}},
        {.what = "one frame's name stands for its run from there on",
         .inputs = {"reel/r_1005.dpx"},
         .options = chunk_of(2),
         .frames = 3,
         .chunk = 2,
         .frame_bytes = i420,
         .bytes = 3 * i420,
         .chunks = {{1005, 1006, 2, 2 * i420}, {1007, 1007, 1, i420}},
         .inferred = true},
        {.what = "gaps in the numbering are refused as convert refuses them",
         .inputs = {"holes"},
         .options = chunk_of(2),
         .exit_code = dpxcli::exit_usage,
         .error = "missing frame"},
        {.what = "with --accept-gaps a chunk holds N frames that exist",
         .inputs = {"holes"},
         .options = with(chunk_of(2), gaps),
         .frames = 5,
         .chunk = 2,
         .frame_bytes = i420,
         .bytes = 5 * i420,
         .chunks = {{1, 2, 2, 2 * i420}, {4, 5, 2, 2 * i420}, {7, 7, 1, i420}}},
        {.what = "a gap outside --frames refuses nothing",
         .inputs = {"holes"},
         .options = frames(4, 5),
         .frames = 2,
         .chunk = 2,
         .frame_bytes = i420,
         .bytes = 2 * i420,
         .chunks = {{4, 5, 2, 2 * i420}}},
    };
}

// Cases about the bytes of a frame, worked out by hand from its final size. At 15 x 7, I420 has
// 105 luma bytes and two 8 x 4 chroma planes, so 169 a frame and 1183 for the reel; RGB24 at 10 x
// 6 takes 3 x 60 = 180.
std::vector<Case> sizes() {
    return {
        {.what = "4:4:4 takes three bytes a pixel",
         .inputs = {"reel"},
         .options = with(chunk_of(4), format("yuv444")),
         .frames = 7,
         .chunk = 4,
         .frame_bytes = full,
         .bytes = 7 * full,
         .chunks = {{1001, 1004, 4, 4 * full}, {1005, 1007, 3, 3 * full}}},
        {.what = "RGB24 scaled by -s 10x6",
         .inputs = {"reel"},
         .options = with(chunk_of(4), with(format("rgb24"), sized(10, 6))),
         .frames = 7,
         .chunk = 4,
         .frame_bytes = 180,
         .bytes = 7 * 180,
         .chunks = {{1001, 1004, 4, 4 * 180}, {1005, 1007, 3, 3 * 180}}},
        {.what = "I420 of odd sides rounds its chroma planes up",
         .inputs = {"reel"},
         .options = sized(15, 7),
         .frames = 7,
         .chunk = 7,
         .frame_bytes = 15 * 7 + 2 * 8 * 4,
         .bytes = 7 * (15 * 7 + 2 * 8 * 4),
         .chunks = {{1001, 1007, 7, 7 * (15 * 7 + 2 * 8 * 4)}}},
        {.what = "Y4M: the stream header in the first chunk, a FRAME mark a frame",
         .inputs = {"reel"},
         .options = with(chunk_of(3), y4m),
         .frames = 7,
         .chunk = 3,
         .frame_bytes = i420,
         .bytes = head420 + 7 * (mark + i420),
         .chunks = {{1001, 1003, 3, head420 + 3 * (mark + i420)},
                    {1004, 1006, 3, 3 * (mark + i420)},
                    {1007, 1007, 1, mark + i420}}},
        {.what = "a Y4M header carries the rate it is given",
         .inputs = {"reel"},
         .options = with(y4m, with(format("yuv444"),
                                   [](PlanOptions& o) {
                                       // No command line is parsed here, so the test sets both the
                                       // rate and the flag that goes with it.
                                       o.fps = "30000/1001";
                                       o.fps_given = true;
                                   })),
         .frames = 7,
         .chunk = 7,
         .frame_bytes = full,
         .bytes = head444_ntsc + 7 * (mark + full),
         .chunks = {{1001, 1007, 7, head444_ntsc + 7 * (mark + full)}}},
        {.what = "--align16 by the library's rule: 20 x 18 and 17 x 17 both give 16 x 16",
         .inputs = {"odd"},
         .options = align16,
         .frames = 2,
         .chunk = 2,
         .frame_bytes = 16 * 16 + 2 * 8 * 8,
         .bytes = 2 * (16 * 16 + 2 * 8 * 8),
         .chunks = {{1, 2, 2, 2 * (16 * 16 + 2 * 8 * 8)}}},
        {.what = "-s fixes the size of frames of two sizes",
         .inputs = {"a/a_0001.dpx", "b/b_0002.dpx"},
         .options = sized(32, 16),
         .frames = 2,
         .chunk = 2,
         .frame_bytes = 32 * 16 + 2 * 16 * 8,
         .bytes = 2 * (32 * 16 + 2 * 16 * 8),
         .chunks = {{1, 2, 2, 2 * (32 * 16 + 2 * 16 * 8)}}},
        {.what = "--any-dpx takes a first frame that is not 10-bit RGB",
         .inputs = {"deep_0001.dpx"},
         .options = any_dpx,
         .frames = 1,
         .chunk = 1,
         .frame_bytes = i420,
         .bytes = i420,
         .chunks = {{1, 1, 1, i420}}},
    };
}

// Cases that must yield no chunks; all but the last expect exit_usage. The pair b, a differs in
// size as well as falling back in number, so its text also fixes which complaint is given. One
// RGB24 frame with both sides INT32_MAX is about 1.38e19 bytes, which 64 bits still hold, but two
// such frames are already too many.
std::vector<Case> refusals() {
    const int usage = dpxcli::exit_usage;
    return {
        {.what = "frames of two sizes, whose chunk bytes would be a guess",
         .inputs = {"a/a_0001.dpx", "b/b_0002.dpx"},
         .exit_code = usage,
         .error = "not all one size"},
        {.what = "RGB24 as Y4M",
         .inputs = {"reel"},
         .options = with(y4m, format("rgb24")),
         .exit_code = usage,
         .error = "Y4M carries YCbCr only"},
        {.what = "frames whose numbers fall back",
         .inputs = {"b/b_0002.dpx", "a/a_0001.dpx"},
         .exit_code = usage,
         .error = "follows frame 2"},
        {.what = "two frames of one number, from two folders",
         .inputs = {"a/a_0001.dpx", "holes/h_0001.dpx"},
         .exit_code = usage,
         .error = "follows frame 1"},
        {.what = "a frame without a number",
         .inputs = {"take.dpx"},
         .exit_code = usage,
         .error = "has no number"},
        {.what = "no frame in the --frames range",
         .inputs = {"reel"},
         .options = frames(1, 5),
         .exit_code = usage,
         .error = "no input frame is numbered 1 to 5"},
        {.what = "a first frame that is not 10-bit RGB filled",
         .inputs = {"deep_0001.dpx"},
         .exit_code = usage,
         .error = "is not 10-bit RGB filled"},
        {.what = "a sum of bytes past 64 bits",
         .inputs = {"reel"},
         .options = with(format("rgb24"), sized(INT32_MAX, INT32_MAX)),
         .exit_code = usage,
         .error = "more bytes than 64 bits count"},
        {.what = "a later frame that is not DPX fails as that frame would",
         .inputs = {"reel/r_1001.dpx", "text_2000.dpx"},
         .exit_code = dpxcli::exit_frame_failed,
         .error = "cannot read"},
    };
}

// Runs one case. The case's change is applied last, on top of the default options and the inputs.
void check(const Case& c, const fs::path& root) {
    SCOPED_TRACE(c.what);
    PlanOptions o;
    // Names go in as UTF-8, not in the platform's narrow encoding.
    for (const std::string& input : c.inputs) o.inputs.push_back(path_in(root, input).u8string());
    c.options(o);
    const dpxcli::ChunkPlan p = dpxcli::plan_chunks(o);
    // Printing the error with the code lets an unexpected refusal explain itself.
    EXPECT_EQ(p.exit_code, c.exit_code) << p.error;
    // A refusal is finished here; its sums and sizes are not looked at.
    if (!c.error.empty()) {
        EXPECT_NE(p.error.find(c.error), std::string::npos) << p.error;
        EXPECT_TRUE(p.chunks.empty());
        return;
    }
    EXPECT_EQ(p.error, "");
    EXPECT_EQ(p.frames, c.frames);
    EXPECT_EQ(p.chunk, c.chunk);
    EXPECT_EQ(p.frame_bytes, c.frame_bytes);
    EXPECT_EQ(p.bytes, c.bytes);
    EXPECT_TRUE(same(p.chunks, c.chunks)) << text_of(p.chunks);
    // Only the presence of the text is compared, so its wording is free to change.
    EXPECT_EQ(!p.inferred.empty(), c.inferred) << p.inferred;
}

// The cases share the frames SetUp made for this test, and the trace in check names the case that
// failed.
TEST_F(ChunkPlan, RangesAreInTheFrameNumbersFramesTakes) {
    for (const Case& c : ranges()) check(c, root);
}

// check uses EXPECT throughout, so a wrong size in one layout does not hide the others.
TEST_F(ChunkPlan, BytesFollowTheLibrarysSizeRuleInEveryLayout) {
    for (const Case& c : sizes()) check(c, root);
}

TEST_F(ChunkPlan, SelectionsWithoutHonestChunksAreRefused) {
    for (const Case& c : refusals()) check(c, root);
}

}  // namespace
