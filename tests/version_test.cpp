// The public header's version is the project's: CMake passes its own in,
// and each part, and the combined number hosts compare in #if, must match
// it, in the preprocessor as in code.

#include <gtest/gtest.h>

#include "dpx2raw.h"

namespace {

#if DPX2RAW_VERSION != \
    PROJECT_VERSION_MAJOR * 1000000 + PROJECT_VERSION_MINOR * 1000 + PROJECT_VERSION_PATCH
#error "DPX2RAW_VERSION is not the project version in the preprocessor"
#endif

TEST(Version, TheHeaderStatesTheProjectVersion) {
    EXPECT_EQ(DPX2RAW_VERSION_MAJOR, PROJECT_VERSION_MAJOR);
    EXPECT_EQ(DPX2RAW_VERSION_MINOR, PROJECT_VERSION_MINOR);
    EXPECT_EQ(DPX2RAW_VERSION_PATCH, PROJECT_VERSION_PATCH);
    EXPECT_EQ(DPX2RAW_VERSION, PROJECT_VERSION_MAJOR * 1000000 + PROJECT_VERSION_MINOR * 1000 +
                                   PROJECT_VERSION_PATCH);
}

}  // namespace
