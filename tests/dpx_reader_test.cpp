/*
 * Checks DPX reading from single packed words up to whole files. The ReadDpx tests build a file
 * image, write it to a temporary directory and read it back in two calls: read_dpx_info fills a
 * DpxInfo from the header, then read_dpx_pixels takes the same stream and info and fills a
 * PlaneSet. Expected samples are the top eight bits of each 10-bit component.
 */
#include <cstdio>
#include <cstring>

#include "common/file.h"
#include "dpx/dpx_reader.h"
#include "dpx/unpack.h"
#include "reference/read_pixels.h"
#include "test_util.h"

using namespace dpx2raw;
using namespace dpx2raw::reference;
using namespace dpxtest;

namespace {

// Copies the bytes in memory order, so the word is what a raw load from a file gives on this
// machine.
uint32_t word_from_bytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    const uint8_t bytes[4] = {a, b, c, d};
    uint32_t w;
    std::memcpy(&w, bytes, 4);
    return w;
}

TEST(UnpackWord, ComponentsInBothByteOrders) {
    struct Case {
        uint8_t bytes[4];
        bool big_endian;
        // Red sits in bits 31-22, green in 21-12 and blue in 11-2. Bytes FF C0 00 00 taken as
        // little-endian make 0x0000C0FF, hence green 0xC = 12 and blue 0x3F = 63. The row ending
        // in 03 sets only the two padding bits and must give zeros.
        uint32_t r, g, b;
    } cases[] = {
        {{0xFF, 0xC0, 0x00, 0x00}, true, 1023, 0, 0},
        {{0xFF, 0xC0, 0x00, 0x00}, false, 0, 12, 63},
        {{0xFF, 0xFF, 0xFF, 0xFF}, true, 1023, 1023, 1023},
        {{0x00, 0x00, 0x00, 0x03}, true, 0, 0, 0},
        {{0x00, 0x3F, 0xF0, 0x00}, true, 0, 1023, 0},
        {{0x00, 0x00, 0x0F, 0xFC}, true, 0, 0, 1023},
        {{0xFC, 0x0F, 0x00, 0x00}, false, 0, 0, 1023},
    };
    for (const Case& c : cases) {
        const Rgb10 v = unpack_word(word_from_bytes(c.bytes[0], c.bytes[1], c.bytes[2], c.bytes[3]),
                                    c.big_endian);
        EXPECT_EQ(v.r, c.r) << int(c.bytes[0]) << " be=" << c.big_endian;
        EXPECT_EQ(v.g, c.g) << int(c.bytes[0]) << " be=" << c.big_endian;
        EXPECT_EQ(v.b, c.b) << int(c.bytes[0]) << " be=" << c.big_endian;
    }
}

TEST(UnpackWords, TopEightBitsWithoutRounding) {
    // 1023 -> 255, 1020 -> 255, 3 -> 0, 514 -> 128
    const uint32_t values[] = {pack_rgb10(1023, 1020, 3), pack_rgb10(514, 4, 1019)};
    uint8_t words[8];
    std::memcpy(words, values, 8);  // machine order = little-endian file
    uint8_t r[2], g[2], b[2];
    unpack_words(words, 2, false, r, g, b);
    EXPECT_EQ(r[0], 255);
    EXPECT_EQ(g[0], 255);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(r[1], 128);
    EXPECT_EQ(g[1], 1);
    EXPECT_EQ(b[1], 254);
}

class ReadDpx : public TempDirTest {};

TEST_F(ReadDpx, HeaderFieldsInBothByteOrders) {
    for (bool be : {true, false}) {
        DpxFixture fixture;
        fixture.big_endian = be;
        fixture.width = 5;
        fixture.height = 3;
        fixture.data_offset = 4100;
        write_dpx(path("a.dpx"), fixture);
        File f = open_file(path("a.dpx").c_str(), "rb");
        DpxInfo info;
        ASSERT_EQ(read_dpx_info(f.get(), info), status_ok);
        EXPECT_EQ(info.big_endian, be);
        EXPECT_EQ(info.data_offset, 4100u);
        EXPECT_EQ(info.width, 5u);
        EXPECT_EQ(info.height, 3u);
        // The header read must leave the stream at the first pixel word, not just after the last
        // field it parsed.
        EXPECT_EQ(tell(f.get()), 4100);

        PlaneSet planes;
        ASSERT_EQ(read_dpx_pixels(f.get(), info, planes), status_ok);
        ASSERT_EQ(planes.width, 5u);
        ASSERT_EQ(planes.height, 3u);
        for (uint32_t i = 0; i < 15; ++i) {
            const uint32_t w = pattern_word(i);
            EXPECT_EQ(planes.plane(0)[i], (w >> 22) >> 2);
            EXPECT_EQ(planes.plane(1)[i], ((w >> 12) & 1023) >> 2);
            EXPECT_EQ(planes.plane(2)[i], ((w >> 2) & 1023) >> 2);
        }
    }
}

TEST_F(ReadDpx, MagicAndHeaderLength) {
    struct Case {
        const char* magic;
        size_t length;
        ConvertStatus want;
    } cases[] = {
        {"SDPX", 2048, status_ok},         {"XPDS", 2048, status_ok},
        {"SDPx", 2048, status_not_dpx},    {"xpds", 2048, status_not_dpx},
        {"PNG\x89", 2048, status_not_dpx}, {"SDPX", 780, status_ok},
        {"SDPX", 779, status_not_dpx},     {"SDPX", 3, status_not_dpx},
        {"SDPX", 0, status_not_dpx},
    };
    for (const Case& c : cases) {
        DpxFixture fixture;
        // 780 bytes end right after the height field, so 780 passes and 779 does not.
        fixture.truncate_to = c.length;
        auto bytes = make_dpx(fixture);
        // The fields stay big-endian under the new magic. In the XPDS row the offset 2048
        // therefore reads as 0x00080000 = 524288, past the end of the file, and the header must
        // still be accepted.
        if (bytes.size() >= 4) std::memcpy(bytes.data(), c.magic, 4);
        write_bytes(path("m.dpx"), bytes);
        File f = open_file(path("m.dpx").c_str(), "rb");
        DpxInfo info;
        EXPECT_EQ(read_dpx_info(f.get(), info), c.want) << c.magic << " " << c.length;
    }
}

TEST_F(ReadDpx, ShortAndHostileImageData) {
    struct Case {
        const char* what;
        uint32_t width, height, data_offset;
        size_t words;  // words actually in the file
        size_t cut;    // extra bytes removed from the end
        ConvertStatus want;
    } cases[] = {
        {"exact", 4, 4, 2048, 16, 0, status_ok},
        {"one word missing", 4, 4, 2048, 15, 0, status_short_image},
        {"partial last word", 4, 4, 2048, 16, 1, status_short_image},
        {"offset past end", 4, 4, 1u << 30, 0, 0, status_short_image},
        {"65536 x 65536 over 4 KiB", 65536, 65536, 2048, 512, 0, status_short_image},
        {"4n past 2^64", 0xFFFFFFFFu, 0xFFFFFFFFu, 2048, 4, 0, status_short_image},
        {"zero width", 0, 100, 2048, 0, 0, status_ok},
        {"extra data is fine", 2, 2, 2048, 9, 0, status_ok},
    };
    for (const Case& c : cases) {
        DpxFixture fixture;
        fixture.width = c.width;
        fixture.height = c.height;
        // make_dpx allocates everything up to data_offset, so the 1 << 30 claim is built at 2048
        // and patched in afterwards.
        fixture.data_offset = c.data_offset < (1u << 20) ? c.data_offset : 2048;
        // An empty list makes make_dpx write its own width x height pattern, so the
        // offset-past-end row holds 16 pixels at 2048 and is short only because of the offset it
        // claims.
        fixture.words.assign(c.words, pack_rgb10(1, 2, 3));
        auto bytes = make_dpx(fixture);
        bytes.resize(bytes.size() - c.cut);
        if (c.data_offset != fixture.data_offset)  // claim an offset the file never reaches
            for (size_t i = 0; i < 4; ++i) bytes[4 + i] = uint8_t(c.data_offset >> (24 - 8 * i));
        write_bytes(path("s.dpx"), bytes);
        File f = open_file(path("s.dpx").c_str(), "rb");
        DpxInfo info;
        // Sizes are judged against the file only by read_dpx_pixels. 65536 x 65536 is 2^32, which
        // wraps to 0 in 32 bits.
        ASSERT_EQ(read_dpx_info(f.get(), info), status_ok) << c.what;
        PlaneSet planes;
        EXPECT_EQ(read_dpx_pixels(f.get(), info, planes), c.want) << c.what;
        if (c.want == status_ok) {
            EXPECT_EQ(planes.plane_size(), size_t(c.width) * c.height);
        }
    }
}

}  // namespace
