// dpx2raw_status_name, the header's own table, from C++ (the C host checks
// it from C): every status by its name, anything else "unknown".

#include <gtest/gtest.h>

#include <string>

#include "dpx2raw.h"

namespace {

TEST(StatusName, EveryStatusHasItsNameAndOthersAreUnknown) {
    const struct {
        int32_t status;
        const char* name;
    } cases[] = {
        {status_input_unopened, "status_input_unopened"},
        {status_output_unopened, "status_output_unopened"},
        {status_ok, "status_ok"},
        {status_not_dpx, "status_not_dpx"},
        {status_seek_failed, "status_seek_failed"},
        {status_short_image, "status_short_image"},
        {status_write_failed, "status_write_failed"},
        {status_size_mismatch, "status_size_mismatch"},
        {status_crop_too_large, "status_crop_too_large"},
        {status_no_memory, "status_no_memory"},
        {0, "unknown"},
        {11, "unknown"},
        {-1, "unknown"},
        {INT32_MIN, "unknown"},
        {INT32_MAX, "unknown"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::string(dpx2raw_status_name(c.status)), c.name);
    // The values are the ones the table pairs them with.
    EXPECT_EQ(std::string(dpx2raw_status_name(1)), "status_input_unopened");
    EXPECT_EQ(std::string(dpx2raw_status_name(10)), "status_no_memory");
}

}  // namespace
