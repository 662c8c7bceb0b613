// The tool's words for each status convert returns: the name in the public
// header and the sentence the messages and the JSON summary carry.

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "common/status_text.h"
#include "dpx2raw.h"

namespace {

using dpxcli::status_name;
using dpxcli::status_sentence;

// Both texts are spelled out again here and compared by content, so a reworded name or sentence
// fails until its row is changed too.
TEST(StatusText, EveryStatusHasItsNameAndItsSentence) {
    const struct Case {
        int32_t status;
        const char* name;
        const char* sentence;
    } cases[] = {
        {status_input_unopened, "status_input_unopened",
         "the input file cannot be opened for reading: it is missing, or you lack permission"},
        {status_output_unopened, "status_output_unopened",
         "the output file cannot be opened for appending: check that its folder exists and is "
         "writable"},
        {status_ok, "status_ok", "the frame was converted"},
        {status_not_dpx, "status_not_dpx",
         "the file is not DPX: its first bytes are neither SDPX nor XPDS, or it is shorter than "
         "780 bytes"},
        {status_seek_failed, "status_seek_failed",
         "the input cannot seek (a pipe or a stream): give a regular file"},
        {status_short_image, "status_short_image",
         "the file is cut short: fewer pixels follow the data offset than its width and height "
         "promise"},
        {status_write_failed, "status_write_failed",
         "writing the frame came up short (is the disk full?); the output was cut back to its last "
         "whole frame"},
        {status_size_mismatch, "status_size_mismatch",
         "the frame cannot be brought to the requested size (give both a width and a height, "
         "neither "
         "negative)"},
        {status_crop_too_large, "status_crop_too_large",
         "the crop window is wider or taller than the frame: ask for a smaller -s"},
        {status_no_memory, "status_no_memory", "there was not enough memory for the frame"},
    };
    // Holds what status_sentence returned, not the table's column. As std::string, equal texts at
    // different addresses count as one.
    std::set<std::string> sentences;
    for (const Case& c : cases) {
        // Tags a failure with its row's name, since every row shares the same two expectations.
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(status_name(c.status), c.name);
        EXPECT_STREQ(status_sentence(c.status), c.sentence);
        sentences.insert(status_sentence(c.status));
    }
    // A set drops duplicates: with ten rows, two statuses sharing a sentence would leave nine
    // entries and fail here.
    EXPECT_EQ(sentences.size(), std::size(cases)) << "each status reads differently";
}

// Zero is among the unknown numbers, so success has to be tested as status_ok and never as 0. The
// two int32_t extremes and -1 check that a number far outside the known ones, or a negative one,
// still gets the fallback text. EXPECT_STREQ also fails on a null pointer, so both functions must
// return real text for any of these.
TEST(StatusText, ANumberTheLibraryNeverReturnsIsUnknown) {
    for (const int32_t status : {0, -1, 11, 100, INT32_MIN, INT32_MAX}) {
        SCOPED_TRACE(status);
        EXPECT_STREQ(status_name(status), "unknown status");
        EXPECT_STREQ(status_sentence(status),
                     "the library returned a status this tool does not know");
    }
}

}  // namespace
