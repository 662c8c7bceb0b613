#include "input/video_fields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "dpx/dpx_fields.h"
#include "dpx_writer.h"

namespace {

namespace field = dpx2raw::dpx_field;
using dpxcli::VideoFields;

// Copies the float's bit pattern and writes it as an integer, so the byte order applies to floats
// as well: 24.0f is 0x41C00000, stored as 41 C0 00 00 big-endian and 00 00 C0 41 little-endian.
void put_r32(std::vector<uint8_t>& h, uint32_t at, float v, bool be) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    dpx2raw::put_u32(h.data() + at, bits, be);
}

// A header whose video fields are all undefined, as a writer that knows
// nothing of them leaves them.
std::vector<uint8_t> blank_header(bool be) {
    dpxtest::DpxFixture small;
    small.big_endian = be;
    small.width = small.height = 2;
    auto h = dpxtest::make_dpx(small);
    // All bits set marks a field undefined; the two rates and the time code are four bytes wide,
    // the two codes below just one.
    for (uint32_t at : {field::tv_frame_rate, field::film_frame_rate, field::time_code})
        dpx2raw::put_u32(h.data() + at, 0xFFFFFFFF, be);
    h[field::transfer] = h[field::colorimetric] = 0xFF;
    return h;
}

TEST(VideoFields, ReadsEachFieldInEitherByteOrderAndLeavesUndefinedOnesOut) {
    for (const bool be : {true, false}) {
        SCOPED_TRACE(be ? "big-endian" : "little-endian");
        auto h = blank_header(be);
        // Read before anything is filled in, to show that undefined fields come back empty rather
        // than as a NaN rate or code 255.
        const VideoFields none = dpxcli::video_fields(h.data(), h.size(), be);
        EXPECT_FALSE(none.tv_frame_rate || none.film_frame_rate || none.time_code ||
                     none.transfer || none.colorimetric);

        put_r32(h, field::tv_frame_rate, 29.97f, be);
        put_r32(h, field::film_frame_rate, 24.0f, be);
        // Two decimal digits to a byte: 0x01023324 reads as 01:02:33:24.
        dpx2raw::put_u32(h.data() + field::time_code, 0x01023324, be);
        h[field::transfer] = 1;
        h[field::colorimetric] = 7;
        const VideoFields f = dpxcli::video_fields(h.data(), h.size(), be);
        // Exact comparison holds because the float's bits are only stored and loaded, with no
        // arithmetic on the way.
        EXPECT_EQ(f.tv_frame_rate, 29.97f);
        EXPECT_EQ(f.film_frame_rate, 24.0f);
        ASSERT_TRUE(f.time_code);
        EXPECT_EQ(dpxcli::time_code_text(*f.time_code), "01:02:33:24");
        EXPECT_EQ(f.transfer, 1);
        EXPECT_EQ(f.colorimetric, 7);
    }
}

// As ffprobe shows a DPX time code: the flag bits are no digits, drop
// frame is ";" before the frames, and a field that is not BCD is 00.
TEST(VideoFields, ATimeCodeShowsAsFfprobeShowsIt) {
    const struct Case {
        uint32_t bcd;
        const char* text;
        std::vector<std::string> not_bcd;
    } cases[] = {
        {0x01023324, "01:02:33:24", {}},
        {0x01000042, "01:00:00;02", {}},  // drop frame
        {0x01000082, "01:00:00:02", {}},  // colour frame
        {0x010000C2, "01:00:00;02", {}},
        {0x81808002, "01:00:00:02", {}},  // binary group flags and the field mark
        {0x0100004A, "01:00:00;00", {"frames 0A"}},
        {0x0A3B5C1F, "00:00:00:00", {"hours 0A", "minutes 3B", "seconds 5C", "frames 1F"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(dpxcli::time_code_text(c.bcd), c.text);
        EXPECT_EQ(dpxcli::time_code_not_bcd(c.bcd), c.not_bcd);
    }
}

TEST(VideoFields, AHeaderCutShortHasNoneOfTheFieldsPastItsEnd) {
    auto h = blank_header(true);
    h[field::transfer] = 6;
    // Zero is a defined time code, so only the length can make it absent below.
    dpx2raw::put_u32(h.data() + field::time_code, 0, true);
    // Three of the field's four bytes are inside the length, which must count as absent; one byte
    // more and it is read.
    const VideoFields cut = dpxcli::video_fields(h.data(), field::time_code + 3, true);
    EXPECT_EQ(cut.transfer, 6);
    EXPECT_FALSE(cut.time_code);
    EXPECT_TRUE(dpxcli::video_fields(h.data(), field::time_code + 4, true).time_code);
}

TEST(VideoFields, ReadsAFileAndRefusesWhatIsNotDpx) {
    const auto dir =
        std::filesystem::temp_directory_path() /
        ("video_fields_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(dir);
    auto h = blank_header(false);
    put_r32(h, field::tv_frame_rate, 25.0f, false);
    dpxtest::write_bytes((dir / "a.dpx").string(), h);
    dpxtest::write_bytes((dir / "b.dpx").string(), {'N', 'O', 'P', 'E', 0, 0, 0, 0});
    // No byte order is passed here: the reader must find it from the file, which is little-endian.
    const auto f = dpxcli::read_video_fields(dir / "a.dpx");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->tv_frame_rate, 25.0f);
    // Wrong first bytes, a missing file and a folder each give an empty result.
    EXPECT_FALSE(dpxcli::read_video_fields(dir / "b.dpx"));
    EXPECT_FALSE(dpxcli::read_video_fields(dir / "missing.dpx"));
    EXPECT_FALSE(dpxcli::read_video_fields(dir));
    std::filesystem::remove_all(dir);
}

TEST(VideoFields, NamesTheCodesOfBothFields) {
    struct Row {
        uint8_t code;
        const char* transfer;
        const char* colorimetric;
    };
    // Codes 2 and 3 have a name for transfer only; 200 has none in either field.
    const Row rows[] = {{1, "printing density", "printing density"},
                        {2, "linear", "other"},
                        {3, "logarithmic", "other"},
                        {6, "ITU-R 709-4", "ITU-R 709-4"},
                        {8, "ITU-R 601-5 system M (525)", "ITU-R 601-5 system M (525)"},
                        {200, "other", "other"}};
    // The code is cast to int because a uint8_t would print as a character.
    for (const Row& r : rows) {
        EXPECT_STREQ(dpxcli::transfer_name(r.code), r.transfer) << int(r.code);
        EXPECT_STREQ(dpxcli::colorimetric_name(r.code), r.colorimetric) << int(r.code);
    }
}

}  // namespace
