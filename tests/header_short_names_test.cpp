// A C++ host that keeps the header's short names: each is its prefixed
// name's value, ConvertStatus is the prefixed type, and both spellings work
// where the other did (header_prefixed_names_test.cpp leaves them out).

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "dpx2raw.h"

namespace {

static_assert(std::is_same_v<ConvertStatus, DPX2RAW_ConvertStatus>);
static_assert(std::is_same_v<decltype(status_ok), ConvertStatus>);
static_assert(std::is_same_v<decltype(DPX2RAW_STATUS_OK), ConvertStatus>);

TEST(ShortNames, EachShortNameIsItsPrefixedNamesValue) {
    const struct {
        int short_name;
        int prefixed;
        int value;
    } cases[] = {
        {flag_align16, DPX2RAW_FLAG_ALIGN16, 1},
        {flag_centre_crop, DPX2RAW_FLAG_CENTRE_CROP, 2},
        {flag_size_suffix, DPX2RAW_FLAG_SIZE_SUFFIX, 4},
        {format_yuv444, DPX2RAW_FORMAT_YUV444, 0},
        {format_yuv420, DPX2RAW_FORMAT_YUV420, 1},
        {format_rgb24, DPX2RAW_FORMAT_RGB24, 2},
        {status_input_unopened, DPX2RAW_STATUS_INPUT_UNOPENED, 1},
        {status_output_unopened, DPX2RAW_STATUS_OUTPUT_UNOPENED, 2},
        {status_ok, DPX2RAW_STATUS_OK, 3},
        {status_not_dpx, DPX2RAW_STATUS_NOT_DPX, 4},
        {status_seek_failed, DPX2RAW_STATUS_SEEK_FAILED, 5},
        {status_short_image, DPX2RAW_STATUS_SHORT_IMAGE, 6},
        {status_write_failed, DPX2RAW_STATUS_WRITE_FAILED, 7},
        {status_size_mismatch, DPX2RAW_STATUS_SIZE_MISMATCH, 8},
        {status_crop_too_large, DPX2RAW_STATUS_CROP_TOO_LARGE, 9},
        {status_no_memory, DPX2RAW_STATUS_NO_MEMORY, 10},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.short_name, c.prefixed) << c.value;
        EXPECT_EQ(c.prefixed, c.value);
    }
}

TEST(ShortNames, EitherSpellingOfAStatusNamesIt) {
    ConvertStatus old_name = status_ok;
    DPX2RAW_ConvertStatus new_name = old_name;
    EXPECT_EQ(new_name, DPX2RAW_STATUS_OK);
    EXPECT_EQ(std::string(dpx2raw_status_name(new_name)), "status_ok");
    EXPECT_EQ(std::string(dpx2raw_status_name(DPX2RAW_STATUS_NO_MEMORY)),
              dpx2raw_status_name(status_no_memory));
}

}  // namespace
