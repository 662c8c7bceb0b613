// The reel's own frame rate and time code through the binary: sample
// writes them into its headers, convert takes the rate for its Y4M header
// and its summary, warns once of frames at another rate, and info shows
// the fields, of sample's frames and of a frame ffmpeg writes.

#include <gtest/gtest.h>

#include "cli_util.h"
#include "shell_folder.h"

#include <cstring>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

constexpr size_t film_rate_at = 1724, time_code_at = 1920, tv_rate_at = 1940;

size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

// A big-endian 32-bit field of a file's bytes.
uint32_t u32_at(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

float r32_at(const Bytes& b, size_t at) {
    const uint32_t bits = u32_at(b, at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

std::string first_line(const fs::path& p) {
    const std::string text = text_of(p);
    return text.substr(0, text.find('\n'));
}

class ReelRate : public ShellFolder {
protected:
    ReelRate() : ShellFolder("reel_rate") {}
    void fill() override { enter(); }
};

// Sample reels at each rate, converted without --fps: the Y4M header, the
// summary's rate line and the JSON keys say the header's rate.
TEST_F(ReelRate, TheFirstFramesHeaderRateIsTheRunsRate) {
    const struct Case {
        const char* what;
        std::string sample, convert;  // options of each
        std::string y4m_rate, rate, source_text, source_key;
    } cases[] = {
        {"sample's default", "", "", "F24:1", "24", "the first frame's television header",
         "television_header"},
        {"25", "--fps 25", "", "F25:1", "25", "the first frame's television header",
         "television_header"},
        {"NTSC, written as 29.97003", "--fps 30000/1001", "", "F30000:1001", "30000/1001",
         "the first frame's television header", "television_header"},
        {"12.5", "--fps 25/2", "", "F25:2", "25/2", "the first frame's television header",
         "television_header"},
        {"--fps over the header's 25", "--fps 25", "--fps 50/2", "F25:1", "25", "--fps", "option"},
        {"--fps 30 over the header's 25", "--fps 25", "--fps 30", "F30:1", "30", "--fps", "option"},
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string reel = std::string("r").append(std::to_string(k++));
        sample(reel, 3, "16x8", c.sample);
        Outcome r = sh("{} convert " + reel + " " + c.convert + " -o " + reel + ".y4m");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(first_line(reel + ".y4m"),
                  "YUV4MPEG2 W16 H8 " + c.y4m_rate + " Ip A1:1 C420paldv XCOLORRANGE=LIMITED");
        EXPECT_TRUE(has(r.out, "\n  rate     " + c.rate + " (" + c.source_text + ")\n")) << r.out;
        EXPECT_EQ(r.err, "");
        r = sh("{} convert " + reel + " " + c.convert + " --json -o " + reel + ".yuv");
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j.at("frame_rate"), c.rate);
        EXPECT_EQ(j.at("frame_rate_source"), c.source_key);
        EXPECT_TRUE(j.at("fps").is_number());  // the conversion speed, as it was
    }
}

// A frame with no rate in its television header takes the film header's;
// one with neither, or with values that are no rate, takes 24.
TEST_F(ReelRate, TheFilmHeaderElseTheDefault) {
    const fs::path reel = sample("s", 1, "16x8", "--fps 25");
    const fs::path frame = reel / frame_name(0);
    const Bytes original = read_bytes(frame);
    const auto with = [&](uint32_t tv, uint32_t film) {
        Bytes b = original;
        for (int i = 0; i < 4; ++i) {
            b[tv_rate_at + size_t(i)] = uint8_t(tv >> (24 - 8 * i));
            b[film_rate_at + size_t(i)] = uint8_t(film >> (24 - 8 * i));
        }
        write_bytes(frame, b);
    };
    const uint32_t undefined = 0xFFFFFFFF, nan = 0x7FC00000, f25 = 0x41C80000, zero = 0,
                   minus25 = 0xC1C80000, inf = 0x7F800000;
    const struct Case {
        const char* what;
        uint32_t tv, film;
        std::string rate, source;
    } cases[] = {
        {"film header only", undefined, f25, "25", "film_header"},
        {"television NaN, film 25", nan, f25, "25", "film_header"},
        {"neither header", undefined, undefined, "24", "default"},
        {"NaN and 0", nan, zero, "24", "default"},
        {"negative and infinite", minus25, inf, "24", "default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        with(c.tv, c.film);
        const Outcome r = sh("{} convert s --json -y -o s.y4m");
        ASSERT_EQ(r.code, 0) << r.err;
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j.at("frame_rate"), c.rate);
        EXPECT_EQ(j.at("frame_rate_source"), c.source);
        EXPECT_EQ(first_line("s.y4m").find(" F" + c.rate + ":1 ") != std::string::npos, true)
            << first_line("s.y4m");
    }
    EXPECT_TRUE(has(sh("{} convert s -y -o s.yuv").out,
                    "  rate     24 (no rate in the first frame's header: the default)\n"));
}

// Frames 3 to 5 of a 25 fps reel come from a 30 fps one: one warning, with
// the count and the first of them, on every route and number of workers;
// none with --fps.
TEST_F(ReelRate, FramesAtAnotherRateAreWarnedOfOnce) {
    sample("m", 6, "16x8", "--fps 25");
    sample("n", 6, "16x8", "--fps 30");
    for (int i = 3; i < 6; ++i)
        fs::copy_file(fs::path("n") / frame_name(i), fs::path("m") / frame_name(i),
                      fs::copy_options::overwrite_existing);
    const std::string warning =
        "dpx2raw convert: warning: 3 frames' header rates differ from the first frame's (25); "
        "the first of them is m/" +
        frame_name(3) + " (30). The output keeps 25 frames/s throughout (--fps chooses another)\n";
    for (const std::string args : {"-j 1", "-j 4", "-j 2 --any-dpx", "-q --y4m", "--json"}) {
        SCOPED_TRACE(args);
        const Outcome r = sh("{} convert m " + args + " -y -o m.out");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(count_of(r.err, "warning: "), 1u) << r.err;
        EXPECT_TRUE(has(r.err, warning)) << r.err;
    }
    EXPECT_EQ(sh("{} convert m --fps 25 -y -o m.out").err, "");
    // All at one rate: no warning.
    EXPECT_EQ(sh("{} convert n -y -o n.out").err, "");
}

// --resume computes the header the first run wrote from the same rate, so
// a stream at the reel's rate continues.
TEST_F(ReelRate, ResumeComparesWithTheReelsRate) {
    sample("s", 6, "16x8", "--fps 30000/1001");
    ASSERT_EQ(sh("{} convert s -q -o whole.y4m").code, 0);
    ASSERT_EQ(sh("{} convert s -q --frames 0-2 -o part.y4m").code, 0);
    const Outcome r = sh("{} convert s -q --resume -o part.y4m");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(read_bytes("part.y4m"), read_bytes("whole.y4m"));
    // A stream written at another rate is not this run's.
    ASSERT_EQ(sh("{} convert s -q --fps 24 --frames 0-2 -o other.y4m").code, 0);
    EXPECT_EQ(sh("{} convert s -q --resume -o other.y4m").code, 2);
}

// sample's --fps and --timecode in its headers; without them the headers
// say 24 and count from 00:00:00:00, as they always did.
TEST_F(ReelRate, SampleWritesItsRateAndTimeCode) {
    const struct Case {
        std::string options;
        float rate;
        uint32_t first, last;  // the time codes of frames 0 and 29, BCD
    } cases[] = {
        {"", 24.0f, 0x00000000, 0x00000105},
        {"--fps 25 --timecode 10:00:00:00", 25.0f, 0x10000000, 0x10000104},
        {"--fps 30000/1001 --timecode 00:59:59:29", float(30000.0 / 1001), 0x00595929, 0x01000028},
        {"--timecode 23:59:59:23", 24.0f, 0x23595923, 0x00000104},  // a day wraps
    };
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const fs::path reel =
            sample(std::string("t").append(std::to_string(k++)), 30, "4x2", c.options);
        const Bytes first = read_bytes(reel / frame_name(0)),
                    last = read_bytes(reel / frame_name(29));
        EXPECT_EQ(r32_at(first, tv_rate_at), c.rate);
        EXPECT_EQ(r32_at(first, film_rate_at), c.rate);
        EXPECT_EQ(u32_at(first, time_code_at), c.first);
        EXPECT_EQ(u32_at(last, time_code_at), c.last);
    }
}

TEST_F(ReelRate, SampleRefusesATimeCodeItsRateCannotCount) {
    for (const std::string bad :
         {"--timecode 00:00:00:24", "--fps 30000/1001 --timecode 00:00:00:30",
          "--timecode 00:60:00:00", "--timecode 00:00:60:00", "--timecode 24:00:00:00",
          "--timecode 1:00:00:00", "--timecode 00-00-00-00", "--fps 0", "--fps 120"}) {
        SCOPED_TRACE(bad);
        const Outcome r = sh("{} sample bad -q --frames 1 --size 4x2 " + bad);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_TRUE(has(r.err, "--")) << r.err;
        EXPECT_FALSE(fs::exists(fs::path("bad") / frame_name(0)));
    }
    EXPECT_EQ(
        sh("{} sample ok -q --frames 1 --size 4x2 --fps 30000/1001 --timecode 00:00:00:29").code,
        0);
}

TEST_F(ReelRate, InfoShowsTheRatesTimeCodeAndColourCodes) {
    sample("s", 2, "16x8", "--fps 30000/1001 --timecode 01:00:00:29");
    Outcome r = sh("{} info s/" + frame_name(1));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(has(r.out,
                    "  tv rate      29.97003 (30000/1001)\n"
                    "  film rate    29.97003 (30000/1001)\n"
                    "  time code    01:00:01:00\n"
                    "  transfer     6 (ITU-R 709-4)\n"
                    "  colorimetric 6 (ITU-R 709-4)\n"))
        << r.out;
    r = sh("{} info --json s/" + frame_name(0));
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("tv_frame_rate"), nlohmann::json({{"value", 29.97003}, {"rate", "30000/1001"}}));
    EXPECT_EQ(j.at("film_frame_rate").at("rate"), "30000/1001");
    EXPECT_EQ(j.at("time_code"), "01:00:00:29");
    EXPECT_EQ(j.at("transfer"), nlohmann::json({{"code", 6}, {"name", "ITU-R 709-4"}}));
    EXPECT_EQ(j.at("colorimetric"), nlohmann::json({{"code", 6}, {"name", "ITU-R 709-4"}}));

    // Undefined fields are left out; a value that is no rate says so.
    const fs::path frame = fs::path("s") / frame_name(0);
    Bytes b = read_bytes(frame);
    for (size_t at : {film_rate_at, time_code_at}) std::memset(b.data() + at, 0xFF, 4);
    b[801] = b[802] = 0xFF;
    const uint32_t nan = 0x7FC00000;
    for (int i = 0; i < 4; ++i) b[tv_rate_at + size_t(i)] = uint8_t(nan >> (24 - 8 * i));
    write_bytes(frame, b);
    r = sh("{} info " + frame.string());
    EXPECT_TRUE(has(r.out, "  tv rate      nan (no rate)\n")) << r.out;
    for (const char* gone : {"film rate", "time code", "transfer", "colorimetric"})
        EXPECT_FALSE(has(r.out, gone)) << r.out;
    const auto none = nlohmann::json::parse(sh("{} info --json " + frame.string()).out);
    EXPECT_EQ(none.at("tv_frame_rate"), nlohmann::json({{"value", nullptr}}));
    for (const char* gone : {"film_frame_rate", "time_code", "transfer", "colorimetric"})
        EXPECT_FALSE(none.contains(gone)) << gone;
}

// One rule for the NTSC rates, whether a header's float gives them or
// --fps as a decimal: 23.97 and 23.98 are both 24000/1001.
TEST_F(ReelRate, NtscDecimalsFromHeadersAndFpsTakeOneRule) {
    const fs::path reel = sample("s", 1, "16x8", "--fps 25");
    Bytes b = read_bytes(reel / frame_name(0));
    const struct Case {
        float header;  // both header rates
        const char* fps;
        const char* y4m;
        const char* rate;
    } cases[] = {
        {23.97f, "", "F24000:1001", "24000/1001"},
        {23.98f, "", "F24000:1001", "24000/1001"},
        {59.94f, "", "F60000:1001", "60000/1001"},
        {25.0f, "--fps 29.97", "F30000:1001", "30000/1001"},
        {25.0f, "--fps 23.976", "F24000:1001", "24000/1001"},
        {25.0f, "--fps 12.5", "F25:2", "25/2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.header) + " " + c.fps);
        uint32_t bits;
        std::memcpy(&bits, &c.header, 4);
        for (size_t at : {film_rate_at, tv_rate_at})
            for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(bits >> (24 - 8 * i));
        write_bytes(reel / frame_name(0), b);
        const Outcome r = sh("{} convert s --json -y " + std::string(c.fps) + " -o out.y4m");
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(nlohmann::json::parse(r.out).at("frame_rate"), c.rate);
        EXPECT_TRUE(has(text_of(dir / "out.y4m"), std::string(" ") + c.y4m + " ")) << c.y4m;
    }
    EXPECT_EQ(sh("{} convert s -q -y --fps 29,97 -o out.y4m").code, 2);
}

TEST_F(ReelRate, InfoShowsATimeCodesFlagsAsFfprobeDoes) {
    sample("s", 1, "16x8", "--fps 30000/1001");
    const fs::path frame = fs::path("s") / frame_name(0);
    const Bytes plain = read_bytes(frame);
    const std::string probe = FFPROBE_EXECUTABLE;
    const struct Case {
        uint32_t bcd;
        const char* text;
        const char* note;  // after the time code, on the text line
        std::vector<std::string> not_bcd;
    } cases[] = {
        {0x01000042, "01:00:00;02", "", {}},
        {0x01000082, "01:00:00:02", "", {}},
        {0x0100004A, "01:00:00;00", " (not BCD, shown as 00: frames 0A)", {"frames"}},
        {0x0A3B5C1F,
         "00:00:00:00",
         " (not BCD, shown as 00: hours 0A, minutes 3B, seconds 5C, frames 1F)",
         {"hours", "minutes", "seconds", "frames"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes b = plain;
        for (int i = 0; i < 4; ++i) b[time_code_at + size_t(i)] = uint8_t(c.bcd >> (24 - 8 * i));
        write_bytes(frame, b);
        Outcome r = sh("{} info " + frame.string());
        EXPECT_TRUE(has(r.out, "  time code    " + std::string(c.text) + c.note + "\n")) << r.out;
        r = sh("{} info --json " + frame.string());
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j.at("time_code"), c.text);
        if (c.not_bcd.empty()) {
            EXPECT_FALSE(j.contains("time_code_not_bcd")) << r.out;
        } else {
            EXPECT_EQ(j.at("time_code_not_bcd"), nlohmann::json(c.not_bcd));
        }
        if (probe.empty() || has(probe, "NOTFOUND")) continue;
        r = sh(probe +
               " -v error -show_frames -show_entries frame_tags=timecode -of "
               "default=nw=1:nk=1 " +
               frame.string());
        EXPECT_TRUE(has(r.out, c.text)) << r.out;
    }
}

// ffmpeg's DPX encoder writes no industry header and starts its pixels at
// 1664: no rate or time code, its transfer and colorimetric codes 2
// (linear; "other" for colorimetric), and convert takes 24.
TEST_F(ReelRate, InfoOfAFrameFfmpegWrites) {
    const std::string ff = FFMPEG_EXECUTABLE;
    if (ff.empty()) GTEST_SKIP() << "ffmpeg is not installed";
    ASSERT_EQ(sh(ff + " -v error -f lavfi -i testsrc=size=64x48:rate=25 -frames:v 1 -pix_fmt "
                      "gbrp10le f.dpx")
                  .code,
              0);
    const Outcome r = sh("{} info --json f.dpx");
    ASSERT_EQ(r.code, 0) << r.err;
    const auto j = nlohmann::json::parse(r.out);
    EXPECT_EQ(j.at("data_offset"), 1664);
    for (const char* gone : {"tv_frame_rate", "film_frame_rate", "time_code"})
        EXPECT_FALSE(j.contains(gone)) << gone;
    EXPECT_EQ(j.at("transfer"), nlohmann::json({{"code", 2}, {"name", "linear"}}));
    EXPECT_EQ(j.at("colorimetric"), nlohmann::json({{"code", 2}, {"name", "other"}}));
    fs::create_directory("ff");
    fs::rename("f.dpx", "ff/f_0.dpx");
    const auto summary = nlohmann::json::parse(sh("{} convert ff --json -o f.yuv").out);
    EXPECT_EQ(summary.at("frame_rate"), "24");
    EXPECT_EQ(summary.at("frame_rate_source"), "default");
}

}  // namespace
