// Malformed and hostile files through the whole call, in both byte orders:
// the status, and what becomes of an output that was missing or already
// held a frame. The cases convert_test.cpp already has (a short header, a
// short image, 65536 x 65536 over 4 KiB, a claim past the largest file, a
// FIFO or pipe as input) are not repeated here.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "test_util.h"

using namespace dpxtest;

namespace {

using Bytes = std::vector<uint8_t>;

enum class Fate {
    untouched,  // a missing output stays missing, an existing one unchanged
    no_frame,   // created empty when missing, unchanged when it existed
    appended    // the frame follows whatever was there
};

void put_u32(Bytes& b, size_t at, uint32_t v, bool big_endian) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (big_endian ? 24 - 8 * i : 8 * i));
}

Bytes dpx(uint32_t w, uint32_t h, bool big_endian, size_t words = SIZE_MAX) {
    DpxFixture f;
    f.big_endian = big_endian;
    f.width = w;
    f.height = h;
    if (words != SIZE_MAX) f.words.assign(words, pack_rgb10(1, 2, 3));
    // No words at all: the writer would fill in the claimed size, so one is
    // written and cut off again.
    if (words == 0) f.words.assign(1, 0), f.truncate_to = f.data_offset;
    return make_dpx(f);
}

// What format_rgb24 makes of n words read at `at`: the top eight bits of
// each component, so the expected frame comes from the file's own bytes.
Bytes rgb24_at(const Bytes& file, size_t at, size_t n, bool big_endian) {
    Bytes out;
    for (size_t i = 0; i < n; ++i) {
        const uint8_t* p = file.data() + at + 4 * i;
        const uint32_t v =
            big_endian ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
                       : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
        out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 14), uint8_t(v >> 4)});
    }
    return out;
}

class Malformed : public TempDirTest {
public:
    // Converts `file` once into a missing output and once into one that
    // already holds a frame, and checks the status and the output's fate.
    // For status_ok, `frame` is what must be appended.
    void check(const std::string& what, const Bytes& file, int32_t status, Fate fate,
               const Bytes& frame = {}, int32_t flags = 0, int32_t th = 0, int32_t tw = 0) {
        write_bytes(path("in.dpx"), file);
        for (bool existed : {false, true}) {
            SCOPED_TRACE(what + (existed ? ", output held a frame" : ", no output"));
            const std::string out = path("o.raw");
            std::remove(out.c_str());
            if (existed) write_bytes(out, prior_);
            const CallResult r = call_convert(path("in.dpx"), out, flags, th, tw, format_rgb24);
            ASSERT_EQ(r.status, status) << "length " << file.size();
            if (status != status_ok) {
                EXPECT_EQ(r.width, -7);
                EXPECT_EQ(r.height, -7);
            }
            switch (fate) {
                case Fate::untouched:
                case Fate::no_frame:
                    if (existed) {
                        EXPECT_EQ(read_bytes(out), prior_);
                    } else if (fate == Fate::untouched) {
                        EXPECT_FALSE(file_exists(out));
                    } else {
                        EXPECT_EQ(file_size(out), 0);
                    }
                    break;
                case Fate::appended: {
                    Bytes want = existed ? prior_ : Bytes();
                    want.insert(want.end(), frame.begin(), frame.end());
                    EXPECT_EQ(read_bytes(out), want);
                    break;
                }
            }
        }
    }

    void SetUp() override {
        TempDirTest::SetUp();
        ASSERT_EQ(
            call_convert(pattern_dpx("prior.dpx", 5, 2), path("prior.raw"), 0, 0, 0, format_rgb24)
                .status,
            status_ok);
        prior_ = read_bytes(path("prior.raw"));
        ASSERT_EQ(prior_.size(), 30u);
    }

private:
    Bytes prior_;
};

TEST_F(Malformed, CutAtEveryLength) {
    for (bool be : {true, false}) {
        const Bytes whole = dpx(4, 3, be);
        ASSERT_EQ(whole.size(), 2048u + 48);
        for (size_t n = 0; n < whole.size(); ++n) {
            // Under 780 bytes the size fields are not all there; from there on
            // the header is whole and the pixel words are not.
            const bool header_cut = n < 780;
            check(std::string(be ? "BE" : "LE") + " cut to " + std::to_string(n),
                  Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(n)),
                  header_cut ? status_not_dpx : status_short_image,
                  header_cut ? Fate::untouched : Fate::no_frame);
            if (HasFatalFailure()) return;
        }
        check(be ? "BE whole" : "LE whole", whole, status_ok, Fate::appended,
              rgb24_at(whole, 2048, 12, be));
    }
}

TEST_F(Malformed, HeaderFields) {
    struct Case {
        const char* what;
        std::function<Bytes(bool be)> file;
        int32_t status;
        Fate fate;
        size_t pixels_at = 0;  // for status_ok: where the frame's words lie
        size_t words = 0;
    };
    const auto magic = [](const char* m) {
        return [m](bool be) {
            Bytes b = dpx(4, 3, be);
            std::memcpy(b.data(), m, 4);
            return b;
        };
    };
    const auto offset = [](uint32_t at, size_t extra = 0) {
        return [at, extra](bool be) {
            Bytes b = dpx(4, 3, be);
            b.resize(b.size() + extra, 0x5A);
            put_u32(b, 4, at, be);
            return b;
        };
    };
    const auto size = [](uint32_t w, uint32_t h, size_t words) {
        return [w, h, words](bool be) { return dpx(w, h, be, words); };
    };
    const Case cases[] = {
        {"magic sdpx", magic("sdpx"), status_not_dpx, Fate::untouched},
        {"magic xpds", magic("xpds"), status_not_dpx, Fate::untouched},
        {"magic SDPx", magic("SDPx"), status_not_dpx, Fate::untouched},
        // The fields are then read in the other order: byte-swapped sizes
        // and offset claim far more than the file holds.
        {"magic of the other byte order",
         [](bool be) {
             Bytes b = dpx(4, 3, be);
             std::memcpy(b.data(), be ? "XPDS" : "SDPX", 4);
             return b;
         },
         status_short_image, Fate::no_frame},

        // Only the offset field says where the words are, even inside the header.
        {"offset 0", offset(0), status_ok, Fate::appended, 0, 12},
        {"offset inside the header", offset(1000), status_ok, Fate::appended, 1000, 12},
        {"offset off the word grid", offset(2051, 3), status_ok, Fate::appended, 2051, 12},
        {"offset at the end of the file", offset(2096), status_short_image, Fate::no_frame},
        {"offset one word short of the end", offset(2052), status_short_image, Fate::no_frame},
        {"offset past the end", offset(2097), status_short_image, Fate::no_frame},
        {"offset 0xFFFFFFFF", offset(0xFFFFFFFFu), status_short_image, Fate::no_frame},

        // An empty image needs no data, wherever its offset points.
        {"width 0", size(0, 3, 0), status_ok, Fate::appended},
        {"height 0", size(4, 0, 0), status_ok, Fate::appended},
        {"empty image, offset past the end",
         [](bool be) {
             Bytes b = dpx(0, 0, be);
             put_u32(b, 4, 1u << 30, be);
             return b;
         },
         status_ok, Fate::appended},
        {"width 1", size(1, 3, SIZE_MAX), status_ok, Fate::appended, 2048, 3},
        {"height 1", size(4, 1, SIZE_MAX), status_ok, Fate::appended, 2048, 4},
        {"1 x 1", size(1, 1, SIZE_MAX), status_ok, Fate::appended, 2048, 1},
        // Empty, but a side the int32_t result cannot report.
        {"0xFFFFFFFF x 0", size(0xFFFFFFFFu, 0, 0), status_size_mismatch, Fate::no_frame},
        {"0 x 0x80000000", size(0, 0x80000000u, 0), status_size_mismatch, Fate::no_frame},
        {"width 0xFFFFFFFF", size(0xFFFFFFFFu, 1, 16), status_short_image, Fate::no_frame},
        {"height 0xFFFFFFFF", size(1, 0xFFFFFFFFu, 16), status_short_image, Fate::no_frame},
        // Each file holds exactly what a product cut to 32 or 64 bits would
        // ask for, so a wrapped size check would pass it.
        {"w x h wraps 32 bits to 65536", size(0x10001, 0x10000, 65536), status_short_image,
         Fate::no_frame},
        {"4 x w x h wraps 32 bits to 128 KiB", size(0x8000, 0x8001, 32768), status_short_image,
         Fate::no_frame},
        {"4 x w x h wraps 64 bits to 0", size(0x80000000u, 0x80000000u, 0), status_short_image,
         Fate::no_frame},
        {"0xFFFFFFFF x 0xFFFFFFFF", size(0xFFFFFFFFu, 0xFFFFFFFFu, 4), status_short_image,
         Fate::no_frame},
    };
    for (const Case& c : cases)
        for (bool be : {true, false}) {
            const Bytes file = c.file(be);
            check(std::string(c.what) + (be ? ", BE" : ", LE"), file, c.status, c.fate,
                  c.status == status_ok ? rgb24_at(file, c.pixels_at, c.words, be) : Bytes());
        }
}

// The last word cut 1, 2 or 3 bytes short, in a frame larger than one read
// piece, so the cut falls in a later piece; a centred crop that never reads
// the last row still refuses the file.
TEST_F(Malformed, LastWordStraddlesTheEnd) {
    const uint32_t w = 200, h = 170;  // 136000 bytes of words
    for (bool be : {true, false}) {
        const Bytes whole = dpx(w, h, be);
        for (size_t cut : {1u, 2u, 3u}) {
            const Bytes file(whole.begin(), whole.end() - std::ptrdiff_t(cut));
            const std::string what =
                std::string(be ? "BE" : "LE") + " " + std::to_string(cut) + " bytes short";
            check(what, file, status_short_image, Fate::no_frame);
            check(what + ", cropped", file, status_short_image, Fate::no_frame, {},
                  flag_centre_crop, 64, 64);
            check(what + ", scaled", file, status_short_image, Fate::no_frame, {}, 0, 30, 40);
        }
        check(be ? "BE whole" : "LE whole", whole, status_ok, Fate::appended,
              rgb24_at(whole, 2048, size_t(w) * h, be));
    }
}

}  // namespace
