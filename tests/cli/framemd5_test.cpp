// The framemd5 text the tool writes and reads back: MD5 itself, the header
// lines, the widths of a frame line's columns, and what the reader takes
// as framemd5 and what it refuses; and the walk over an output's frames.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/md5.h"
#include "output/frame_walk.h"
#include "output/framemd5.h"

namespace {

using dpxcli::FrameWalk;

// The length is passed explicitly, so a zero byte inside the text would be hashed too.
dpxcli::Md5Digest md5_of_text(const std::string& s) {
    return dpxcli::md5_of(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

TEST(FrameMd5, Md5IsTheStandardOneAlsoInPieces) {
    // The lengths are chosen around MD5's 64-byte blocks: nothing at all, less than one block, and
    // 1000 bytes, which is 15 blocks and 40 bytes more.
    const struct Case {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6"},
        {std::string(1000, 'a'), "cabe45dcc9ae5b66ba86600cca6b8ba8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        EXPECT_EQ(dpxcli::md5_hex(md5_of_text(c.text)), c.hex);
        // The same bytes in uneven pieces, twice over one object: finish()
        // starts it anew.
        dpxcli::Md5 md5;
        // The second round gives the right digest only if finish() left no state or length behind
        // from the first.
        for (int round = 0; round < 2; ++round) {
            // Seven does not divide 64, so pieces straddle block borders: the one starting at byte
            // 63 puts one byte in the first block and six in the next. The last piece is shorter,
            // 6 bytes of the 1000. For the empty text update() is not called at all.
            for (size_t at = 0; at < c.text.size(); at += 7)
                md5.update(reinterpret_cast<const uint8_t*>(c.text.data()) + at,
                           std::min<size_t>(7, c.text.size() - at));
            EXPECT_EQ(dpxcli::md5_hex(md5.finish()), c.hex);
        }
    }
}

TEST(FrameMd5, ALineHasFfmpegsColumnWidths) {
    const dpxcli::Md5Digest d = md5_of_text("abc");
    // The timestamp appears twice, in fields 10 wide, and duration and size have fields 8 wide,
    // each after a comma and a space. The size 12441600 fills its field exactly, while 123456789
    // is one digit longer and must be written whole, not cut.
    const struct Case {
        int64_t pts;
        uint64_t size;
        const char* line;
    } cases[] = {
        {0, 36, "0,          0,          0,        1,       36, "},
        {9, 1254, "0,          9,          9,        1,     1254, "},
        {10, 3110400, "0,         10,         10,        1,  3110400, "},
        {100000, 12441600, "0,     100000,     100000,        1, 12441600, "},
        // Past the widths, the numbers push the columns out, as printf does.
        {12345678901, 123456789, "0, 12345678901, 12345678901,        1, 123456789, "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pts);
        EXPECT_EQ(dpxcli::framemd5_line(c.pts, c.size, d),
                  std::string(c.line) + "900150983cd24fb0d6963f7d28e17f72\n");
    }
}

TEST(FrameMd5, TheHeaderSaysTheStreamAsFfmpegDoes) {
    const struct Case {
        const char* rate;
        bool y4m;
        const char* tb;
        const char* sar;
    } cases[] = {
        {"25", false, "1/25", "0/1"},
        {"24", true, "1/24", "1/1"},
        {"30000/1001", false, "1001/30000", "0/1"},
        {"48000/2002", true, "1001/24000", "1/1"},  // in lowest terms
        {"0050/2", false, "1/25", "0/1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        dpxcli::FrameMd5Stream s;
        s.software = "dpx2raw 9.8.7";
        s.width = 38;
        s.height = 22;
        s.y4m = c.y4m;
        // The stream comes back with the time base set and the other fields of s kept, so the
        // header is made from the result and not from s.
        const auto stream = dpxcli::framemd5_time_base(c.rate, s);
        ASSERT_TRUE(stream);
        EXPECT_EQ(dpxcli::framemd5_header(*stream),
                  std::string("#format: frame checksums\n#version: 2\n#hash: MD5\n"
                              "#software: dpx2raw 9.8.7\n#tb 0: ") +
                      c.tb +
                      "\n#media_type 0: video\n#codec_id 0: rawvideo\n#dimensions 0: "
                      "38x22\n#sar 0: " +
                      c.sar + "\n#stream#, dts,        pts, duration,     size, hash\n");
    }
    // A rate of 0 would turn over into a time base with a zero denominator, so no stream comes
    // back.
    EXPECT_FALSE(dpxcli::framemd5_time_base("0", {}));
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the version after it open.
    EXPECT_EQ(dpxcli::framemd5_software().rfind("dpx2raw ", 0), 0u);
}

TEST(FrameMd5, TheReaderTakesWhatItWritesAndFfmpegsText) {
    dpxcli::FrameMd5Stream s;
    s.software = "Lavf59.27.100";
    s.width = 6;
    s.height = 4;
    std::string text = dpxcli::framemd5_header(s);
    // Each line gets its own size (timestamp + 36) and the hash of its own timestamp's text, so
    // entries that were swapped or misread would show below.
    for (int64_t pts : {0, 9, 10, 100000})
        text += dpxcli::framemd5_line(pts, uint64_t(pts + 36), md5_of_text(std::to_string(pts)));
    for (const char* ending : {"\n", "\r\n"}) {
        std::string t = text;
        // Stepping by 2 passes the "\r\n" just put in. A smaller step could find the same newline
        // again and never end.
        if (std::string(ending) == "\r\n")
            for (size_t at = 0; (at = t.find('\n', at)) != std::string::npos; at += 2)
                t.replace(at, 1, "\r\n");
        std::istringstream in(t);
        std::string error;
        const auto entries = dpxcli::read_framemd5(in, error);
        ASSERT_TRUE(entries) << error;
        // The count is asserted before entries 1 and 3 are indexed.
        ASSERT_EQ(entries->size(), 4u);
        EXPECT_EQ((*entries)[3].pts, 100000);
        EXPECT_EQ((*entries)[3].size, 100036u);
        EXPECT_EQ((*entries)[1].hash, dpxcli::md5_hex(md5_of_text("9")));
    }
}

TEST(FrameMd5, TheReaderTakesAHashInCapitalsAsItsLowerCase) {
    const std::string head = "#format: frame checksums\n#version: 2\n#hash: MD5\n";
    const std::string line = "0,          0,          0,        1,       36, ";
    for (const char* hash :
         {"900150983CD24FB0D6963F7D28E17F72", "900150983cD24fB0d6963F7D28e17F72"}) {
        SCOPED_TRACE(hash);
        std::istringstream in(head + line + hash + "\n");
        std::string error;
        const auto entries = dpxcli::read_framemd5(in, error);
        ASSERT_TRUE(entries) << error;
        ASSERT_EQ(entries->size(), 1u);
        EXPECT_EQ((*entries)[0].hash, "900150983cd24fb0d6963f7d28e17f72");
    }
}

TEST(FrameMd5, TheReaderKeepsTheHeaderFieldsOfStreamZero) {
    dpxcli::FrameMd5Stream s;
    s.software = "Lavf59.27.100";
    s.width = 33;
    s.height = 17;
    s.y4m = true;
    const auto stream = dpxcli::framemd5_time_base("24000/1001", s);
    ASSERT_TRUE(stream);
    std::string text = dpxcli::framemd5_header(*stream);
    text.insert(text.find("#stream#"), "#tb 1: 1/48000\n");
    text += dpxcli::framemd5_line(0, 867, md5_of_text("a"));
    std::istringstream in(text);
    dpxcli::FrameMd5Reader reader(in);
    dpxcli::FrameMd5Entry e;
    ASSERT_TRUE(reader.next(e)) << reader.error();
    // The three lines every list starts with are checked, not kept.
    const std::map<std::string, std::string> fields = {
        {"software", "Lavf59.27.100"}, {"tb", "1001/24000"},    {"media_type", "video"},
        {"codec_id", "rawvideo"},      {"dimensions", "33x17"}, {"sar", "1/1"}};
    EXPECT_EQ(reader.fields(), fields);
    EXPECT_EQ(e.size, 867u);
    EXPECT_FALSE(reader.next(e));
    EXPECT_EQ(reader.error(), "");
}

TEST(FrameMd5, TheReaderRefusesWhatIsNotFramemd5) {
    const std::string head = "#format: frame checksums\n#version: 2\n#hash: MD5\n";
    const std::string line = "0,          0,          0,        1,       36, ";
    const std::string hash = "900150983cd24fb0d6963f7d28e17f72\n";
    const struct Case {
        const char* guards;
        std::string text;
    } cases[] = {
        {"an empty file", ""},
        {"a framecrc list", "#software: Lavf\n#tb 0: 1/25\n0, 0, 0, 1, 36, 0x1234abcd\n"},
        {"version 1", "#format: frame checksums\n#version: 1\n#hash: MD5\n"},
        {"another hash", "#format: frame checksums\n#version: 2\n#hash: SHA256\n"},
        {"a hash cut short", head + line + "900150983cd24fb0d6963f7d28e17f7\n"},
        {"five columns", head + "0,          0,          0,       36, " + hash},
        {"a second stream", head + "1,          0,          0,        1,       36, " + hash},
        {"a size that is no number",
         head + "0,          0,          0,        1,      3x6, " + hash},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guards);
        std::istringstream in(c.text);
        std::string error;
        EXPECT_FALSE(dpxcli::read_framemd5(in, error));
        EXPECT_FALSE(error.empty());
    }
}

// Bytes without end and without a newline, as a huge file that is no list.
struct Endless : std::streambuf {
    char bytes[4096];
    // The stream calls this whenever its buffer is used up. Each call refills it and returns a
    // character, so the end of the file is never reported.
    int underflow() override {
        std::memset(bytes, 'x', sizeof bytes);
        // The three pointers are the start, the read position and the end. The read position stays
        // on the first byte because underflow() returns a character without consuming it.
        setg(bytes, bytes, bytes + sizeof bytes);
        return 'x';
    }
};

TEST(FrameMd5, TheReaderReadsNoLineWhole) {
    // The stream keeps a pointer to this buffer, so the buffer is declared first and destroyed
    // last.
    Endless endless;
    std::istream in(&endless);
    std::string error;
    // A reader that gathered the line before checking it would grow without limit here. Returning
    // at all shows that the length is checked while reading.
    EXPECT_FALSE(dpxcli::read_framemd5(in, error));
    EXPECT_EQ(error, "line 1 is longer than 4096 bytes");
}

// The bytes of a file, read as FrameWalk reads a file.
FrameWalk walk_over(const std::string& bytes, uint64_t start, bool y4m) {
    // The callback holds a reference to bytes, so the caller's string has to outlive the returned
    // walk.
    return FrameWalk(
        [&bytes](uint64_t at, uint8_t* data, size_t n) {
            // A read is whole or fails: one that would cross the end copies nothing, which is how
            // a cut frame looks to the walk.
            if (at + n > bytes.size()) return false;
            std::memcpy(data, bytes.data() + at, n);
            return true;
        },
        bytes.size(), start, y4m);
}

TEST(FrameMd5, TheWalkHashesEachFrameBehindItsMark) {
    // The two frames differ in content, so a walk that hashed the wrong stretch or the same frame
    // twice would give a wrong digest.
    const std::string a(40, 'a'), b(40, 'b');
    const struct Case {
        const char* what;
        std::string file;
        uint64_t start;
        bool y4m;
        std::vector<FrameWalk::Next> got;
    } cases[] = {
        {"raw frames",
         a + b,
         0,
         false,
         {FrameWalk::Next::whole, FrameWalk::Next::whole, FrameWalk::Next::end}},
        {"a raw frame cut short",
         a + b.substr(0, 39),
         0,
         false,
         {FrameWalk::Next::whole, FrameWalk::Next::cut}},
        {"a stream",
         "HEAD\nFRAME\n" + a + "FRAME Ixyz\n" + b,
         5,
         true,
         {FrameWalk::Next::whole, FrameWalk::Next::whole, FrameWalk::Next::end}},
        {"a mark cut short",
         "HEAD\nFRAME\n" + a + "FRA",
         5,
         true,
         {FrameWalk::Next::whole, FrameWalk::Next::cut}},
        {"a frame without its mark",
         "HEAD\nFRAME\n" + a + b,
         5,
         true,
         {FrameWalk::Next::whole, FrameWalk::Next::no_mark}},
        {"a mark that is another word", "HEAD\nFRAMES\n" + a, 5, true, {FrameWalk::Next::no_mark}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FrameWalk walk = walk_over(c.file, c.start, c.y4m);
        for (size_t k = 0; k < c.got.size(); ++k) {
            dpxcli::Md5Digest d{};
            // Each step starts where the last one stopped, so after a wrong result the later ones
            // would mean nothing and the test ends.
            ASSERT_EQ(walk.next(40, d), c.got[k]) << "frame " << k;
            if (c.got[k] == FrameWalk::Next::whole) {
                EXPECT_EQ(d, md5_of_text(k == 0 ? a : b)) << "frame " << k;
            }
        }
    }
}

}  // namespace
