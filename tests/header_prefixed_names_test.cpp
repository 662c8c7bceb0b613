// A C++ host that leaves the header's short names out: its own status_ok,
// format_rgb24 and ConvertStatus stand, and the prefixed names alone reach
// the call (header_short_names_test.cpp is a host that keeps them).

#define DPX2RAW_NO_SHORT_NAMES
#include <gtest/gtest.h>

#include <string>

#include "dpx2raw.h"

namespace {

// The host's own names, which would clash with the header's short ones.
const std::string status_ok = "the host's own";
constexpr int format_rgb24 = -7;
struct ConvertStatus {
    int value;
};

TEST(PrefixedNames, AHostWithItsOwnShortNamesCallsThroughThePrefixedOnes) {
    char output[64] = "no-such-folder/out.rgb";
    const DPX2RAW_ConvertStatus got = static_cast<DPX2RAW_ConvertStatus>(
        convert("no-such-input.dpx", output, DPX2RAW_FLAG_ALIGN16, 0, 0, DPX2RAW_FORMAT_RGB24,
                nullptr, nullptr));
    EXPECT_EQ(got, DPX2RAW_STATUS_INPUT_UNOPENED);
    EXPECT_EQ(std::string(dpx2raw_status_name(got)), "status_input_unopened");
    EXPECT_EQ(std::string(dpx2raw_status_name(DPX2RAW_STATUS_OK)), "status_ok");
    const ConvertStatus own{format_rgb24};
    EXPECT_EQ(own.value, -7);
    EXPECT_EQ(status_ok, "the host's own");
}

}  // namespace
