// The run's frame rate: what a header's float stands for, which header or
// option a run takes it from, and the one warning for frames whose header
// rate differs from the first frame's.

#include "input/frame_rate.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "dpx_writer.h"
#include "input/video_fields.h"

namespace {

using dpxcli::FrameRate;
using dpxcli::RateSource;
using dpxcli::VideoFields;

// NaN compares false with every number, so a check such as "rate <= 0" alone would let it through.
// Infinity is above zero and passes the same check, so it needs an upper limit.
constexpr float nan_rate = std::numeric_limits<float>::quiet_NaN();
constexpr float inf_rate = std::numeric_limits<float>::infinity();

TEST(FrameRate, AHeaderFloatBecomesTheExactRateItStandsFor) {
    struct Row {
        float header;
        const char* rate;  // nullptr: no rate
    };
    const Row rows[] = {
        {25.0f, "25"},
        {24.0f, "24"},
        {30.0f, "30"},
        {29.97f, "30000/1001"},
        {29.97003f, "30000/1001"},
        {float(30000.0 / 1001), "30000/1001"},
        {23.976f, "24000/1001"},
        {23.976025f, "24000/1001"},
        {23.98f, "24000/1001"},  // a writer's two decimals, rounded
        {23.97f, "24000/1001"},  // or cut
        {47.95f, "48000/1001"},
        {23.966f, "11983/500"},  // no writer's rounding of 23.976
        {59.94f, "60000/1001"},
        {47.952f, "48000/1001"},
        {119.88f, "120000/1001"},
        {12.5f, "25/2"},
        {7.5f, "15/2"},
        {float(100.0 / 3), "100/3"},
        {33.3333f, "33333/1000"},  // six digits are no third
        {14.985f, "2997/200"},     // to the nearest thousandth
        {0.001f, "1/1000"},
        {23.99f, "2399/100"},  // neither 24 nor 23.976
        {nan_rate, nullptr},
        {0.0f, nullptr},
        {-0.0f, nullptr},
        {-25.0f, nullptr},
        {inf_rate, nullptr},
        {-inf_rate, nullptr},
        {0.0001f, nullptr},  // no thousandth
        {2e6f, nullptr},     // past a million
        {-1.7e38f, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.header);
        const auto rate = dpxcli::rate_of(r.header);
        if (!r.rate) {
            EXPECT_FALSE(rate) << rate->text();
            continue;
        }
        ASSERT_TRUE(rate);
        EXPECT_EQ(rate->text(), r.rate);
    }
}

TEST(FrameRate, TheRunTakesTheOptionElseTheTelevisionElseTheFilmHeaderElse24) {
    // The result is wrapped in an optional so that a row can tell a header that was read but has
    // no rates, fields({}, {}), from one that could not be read, std::nullopt.
    const auto fields = [](std::optional<float> tv, std::optional<float> film) {
        VideoFields f;
        f.tv_frame_rate = tv;
        f.film_frame_rate = film;
        return std::optional<VideoFields>(f);
    };
    struct Row {
        const char* what;
        std::optional<FrameRate> option;
        std::optional<VideoFields> first;
        const char* rate;
        RateSource source;
    };
    // An unusable television value does not end the search: with NaN or 0 there, the film value is
    // tried next, and 24 comes only when both fail. The source is checked beside the rate because
    // the text alone cannot tell a default 24 from a 24 given as the option.
    const Row rows[] = {
        {"television 25", {}, fields(25.0f, 24.0f), "25", RateSource::television_header},
        {"television 29.97", {}, fields(29.97f, {}), "30000/1001", RateSource::television_header},
        {"film header only", {}, fields({}, 25.0f), "25", RateSource::film_header},
        {"television NaN, film 25", {}, fields(nan_rate, 25.0f), "25", RateSource::film_header},
        {"television 0, film 23.976",
         {},
         fields(0.0f, 23.976f),
         "24000/1001",
         RateSource::film_header},
        {"no rate in either header", {}, fields({}, {}), "24", RateSource::default_rate},
        {"NaN and 0", {}, fields(nan_rate, 0.0f), "24", RateSource::default_rate},
        {"negative and infinite", {}, fields(-25.0f, inf_rate), "24", RateSource::default_rate},
        {"a header that does not read", {}, std::nullopt, "24", RateSource::default_rate},
        {"--fps over the header", FrameRate{30000, 1001}, fields(25.0f, 25.0f), "30000/1001",
         RateSource::option},
        {"--fps 24 over the header", FrameRate{24, 1}, fields(25.0f, {}), "24", RateSource::option},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const dpxcli::RunRate run = dpxcli::choose_rate(r.option, r.first);
        EXPECT_EQ(run.rate.text(), r.rate);
        EXPECT_EQ(run.source, r.source);
    }
}

TEST(FrameRate, ReadsTheFormsFpsTakesInLowestTerms) {
    struct Row {
        const char* text;
        const char* rate;  // nullptr: refused
    };
    const Row rows[] = {{"25", "25"},
                        {"0025", "25"},
                        {"50/2", "25"},
                        {"24000/1001", "24000/1001"},
                        {"60/1", "60"},
                        {"0", nullptr},
                        {"25/0", nullptr},
                        {"", nullptr},
                        {"25/", nullptr},
                        {"-25", nullptr},
                        // Decimals as ffmpeg takes them, the NTSC ones by the header's rule.
                        {"29.97", "30000/1001"},
                        {"23.976", "24000/1001"},
                        {"23.97", "24000/1001"},
                        {"23.98", "24000/1001"},
                        {"59.94", "60000/1001"},
                        {"25.0", "25"},
                        {"2.5", "5/2"},
                        {"12.50", "25/2"},
                        {"23.99", "2399/100"},
                        {"14.985", "2997/200"},
                        {"0.0", nullptr},
                        {".5", nullptr},
                        {"5.", nullptr},
                        {"2.5.0", nullptr},
                        {"29.97/1", nullptr},
                        {"2,5", nullptr},
                        {"1234567890.123456789", nullptr}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        const auto rate = dpxcli::parse_rate(r.text);
        EXPECT_EQ(rate ? rate->text() : std::string("refused"), r.rate ? r.rate : "refused");
    }
}

TEST(FrameRate, FramesWhoseRateDiffersAreToldOnceWithTheFirstOfThem) {
    const FrameRate r25{25, 1}, ntsc{30000, 1001};
    struct Row {
        const char* what;
        FrameRate fps;
        RateSource source;
        // An empty entry is a frame whose header gives no rate. It counts as different when the
        // first frame had one, and as the same when the first frame had none.
        std::vector<std::optional<FrameRate>> frames;  // after the first
        std::string warning;
    };
    // In the second row the frames are f1 (25), f2 and f3 (30000/1001), so two differ and f2.dpx
    // is the one named. In the fourth the run uses the default 24 but the comparison is with "no
    // rate", so f1 agrees and only f2 is counted.
    const Row rows[] = {
        {"one rate throughout", r25, RateSource::television_header, {r25, r25}, ""},
        {"two frames at another rate",
         r25,
         RateSource::television_header,
         {r25, ntsc, ntsc},
         "2 frames' header rates differ from the first frame's (25); the first of them is "
         "f2.dpx (30000/1001). The output keeps 25 frames/s throughout (--fps chooses another)"},
        {"one frame without a rate",
         r25,
         RateSource::film_header,
         {std::nullopt, r25},
         "1 frame's header rate differs from the first frame's (25): f1.dpx (no rate). The "
         "output keeps 25 frames/s throughout (--fps chooses another)"},
        {"a rate where the first frame had none",
         FrameRate{},
         RateSource::default_rate,
         {std::nullopt, r25},
         "1 frame's header rate differs from the first frame's (no rate): f2.dpx (25). The "
         "output keeps 24 frames/s throughout (--fps chooses another)"},
        {"--fps given: never checked", r25, RateSource::option, {ntsc, std::nullopt}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A tally gathers counts and the first differing name over a run, so each row needs a
        // fresh one.
        dpxcli::RateTally tally;
        for (size_t i = 0; i < r.frames.size(); ++i) {
            const std::string name = std::string("f").append(std::to_string(i + 1)).append(".dpx");
            // Frames are fed in sequence order, which makes the name kept the earliest differing
            // one. The index starts at 1 because the first frame itself is not fed.
            tally.see(r.fps, r.source, name, r.frames[i]);
        }
        EXPECT_EQ(dpxcli::mixed_rate_warning(tally, r.fps, r.source), r.warning);
    }
}

// ffmpeg starts its pixels at 1664, where the film and television headers
// would be: those bytes are no rate or time code.
TEST(FrameRate, NoFieldIsReadFromTheImageData) {
    // The two offsets are a pair: at 1664 the pixels take the place of the later headers, while at
    // 2048 those headers exist. The second shows that the fields are missing because of the offset
    // and not for another reason.
    for (const uint32_t offset : {1664u, 2048u}) {
        SCOPED_TRACE(offset);
        dpxtest::DpxFixture f;
        f.width = f.height = 16;
        f.data_offset = offset;
        // The 256 words cover 16 x 16 pixels, 1024 bytes, so from offset 1664 they run past 2048.
        // A reader that ignored the offset would find a believable 25 wherever it looked.
        f.words.assign(256, 0x41C80000);  // 25.0f, big-endian, in every word
        const auto bytes = dpxtest::make_dpx(f);
        const VideoFields v = dpxcli::video_fields(bytes.data(), bytes.size(), true);
        // A field is present once its bytes lie before the image data, even if its value is no
        // usable rate. That is why header_rate below has no rate at either offset.
        EXPECT_EQ(bool(v.tv_frame_rate), offset == 2048);
        EXPECT_EQ(bool(v.film_frame_rate), offset == 2048);
        EXPECT_EQ(bool(v.time_code), offset == 2048);
        EXPECT_EQ(dpxcli::header_rate(v).rate.has_value(), false);
    }
}

}  // namespace
