#include "input/frame_rate.h"

#include <cmath>
#include <numeric>
#include <string>

#include "common/y4m.h"

namespace dpxcli {

namespace {

// Past this a header's float is no rate a stream could carry, and its
// thousandths would not fit the nine digits --fps takes.
constexpr double max_rate = 1e6;
// A writer's two decimals of N·1000/1001, rounded or cut (23.98, 23.97),
// come within this many frames per second of it; 24 is 0.024 off 23.976.
constexpr double ntsc_window = 0.01;
constexpr uint64_t ntsc_wholes[] = {24, 30, 48, 60, 120};
// A few steps of a float's 24 bits: 12.5 and 100/3 as a float are these
// fractions, 14.985 is no fraction of a small denominator.
constexpr double exact_tolerance = 2.5e-7;
constexpr uint64_t largest_small_denominator = 100;

bool near(double value, double target, double tolerance) {
    return std::fabs(value - target) <= tolerance * target;
}

FrameRate reduced(uint64_t num, uint64_t den) {
    const uint64_t g = std::gcd(num, den);
    return FrameRate{num / g, den / g};
}

// The NTSC rate `v` stands for, if any.
std::optional<FrameRate> ntsc_rate(double v) {
    for (const uint64_t whole : ntsc_wholes)
        if (std::fabs(v - double(whole) * 1000 / 1001) < ntsc_window)
            return FrameRate{whole * 1000, 1001};
    return std::nullopt;
}

// "29.97" or "12.5": the NTSC rate it stands for, else its exact value;
// nullopt unless it is digits, a point and digits, 18 in all, above 0.
std::optional<FrameRate> decimal_rate(std::string_view text) {
    const size_t point = text.find('.');
    if (point == std::string_view::npos || point == 0 || point + 1 == text.size() ||
        text.size() > 19)
        return std::nullopt;
    const std::string_view whole = text.substr(0, point), part = text.substr(point + 1);
    for (const std::string_view digits : {whole, part})
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    uint64_t num = 0, den = 1;
    for (const char c : whole) num = num * 10 + uint64_t(c - '0');
    for (const char c : part) num = num * 10 + uint64_t(c - '0'), den *= 10;
    if (num == 0) return std::nullopt;
    if (const auto ntsc = ntsc_rate(double(num) / double(den))) return ntsc;
    return reduced(num, den);
}

std::string rate_text(const std::optional<FrameRate>& rate) {
    return rate ? rate->text() : std::string("no rate");
}

// The first frame's header rate, where the run took its rate from it.
std::optional<FrameRate> first_frame_rate(const FrameRate& fps, RateSource source) {
    return source == RateSource::default_rate ? std::nullopt : std::optional(fps);
}

}  // namespace

std::string FrameRate::text() const {
    return den == 1 ? std::to_string(num) : std::to_string(num) + "/" + std::to_string(den);
}

const char* rate_source_key(RateSource source) {
    switch (source) {
        case RateSource::option: return "option";
        case RateSource::television_header: return "television_header";
        case RateSource::film_header: return "film_header";
        case RateSource::default_rate: break;
    }
    return "default";
}

const char* rate_source_text(RateSource source) {
    switch (source) {
        case RateSource::option: return "--fps";
        case RateSource::television_header: return "the first frame's television header";
        case RateSource::film_header: return "the first frame's film header";
        case RateSource::default_rate: break;
    }
    return "no rate in the first frame's header: the default";
}

std::optional<FrameRate> parse_rate(std::string_view text) {
    if (text.find('.') != std::string_view::npos) return decimal_rate(text);
    // The Y4M header's reading of the forms, already in lowest terms.
    const auto rate = y4m_rate(text);
    if (!rate) return std::nullopt;
    const size_t colon = rate->find(':');
    return FrameRate{std::stoull(rate->substr(0, colon)), std::stoull(rate->substr(colon + 1))};
}

std::optional<FrameRate> rate_of(float fps) {
    const double v = fps;
    if (!std::isfinite(v) || v <= 0 || v > max_rate) return std::nullopt;
    if (const auto ntsc = ntsc_rate(v)) return ntsc;
    for (uint64_t den = 1; den <= largest_small_denominator; ++den) {
        const double num = std::round(v * double(den));
        if (num >= 1 && near(v, num / double(den), exact_tolerance))
            return reduced(uint64_t(num), den);
    }
    const double thousandths = std::round(v * 1000);
    if (thousandths < 1) return std::nullopt;
    return reduced(uint64_t(thousandths), 1000);
}

HeaderRate header_rate(const VideoFields& fields) {
    if (fields.tv_frame_rate)
        if (const auto rate = rate_of(*fields.tv_frame_rate))
            return {rate, RateSource::television_header};
    if (fields.film_frame_rate)
        if (const auto rate = rate_of(*fields.film_frame_rate))
            return {rate, RateSource::film_header};
    return {};
}

RunRate choose_rate(const std::optional<FrameRate>& option,
                    const std::optional<VideoFields>& first_frame) {
    if (option) return {*option, RateSource::option};
    if (first_frame)
        if (const HeaderRate h = header_rate(*first_frame); h.rate) return {*h.rate, h.source};
    return {};
}

void RateTally::see(const FrameRate& fps, RateSource source, const std::filesystem::path& frame,
                    const std::optional<FrameRate>& rate) {
    if (source == RateSource::option) return;
    const std::optional<FrameRate> first_frames = first_frame_rate(fps, source);
    if (rate == first_frames) return;
    if (differing++ == 0) {
        first = frame.u8string();
        first_rate = rate;
    }
}

std::string mixed_rate_warning(const RateTally& tally, const FrameRate& fps, RateSource source) {
    if (tally.differing == 0) return {};
    const std::optional<FrameRate> first_frames = first_frame_rate(fps, source);
    const bool one = tally.differing == 1;
    return std::to_string(tally.differing) +
           (one ? " frame's header rate differs" : " frames' header rates differ") +
           " from the first frame's (" + rate_text(first_frames) + ")" +
           (one ? ": " : "; the first of them is ") + tally.first + " (" +
           rate_text(tally.first_rate) + "). The output keeps " + fps.text() +
           " frames/s throughout (--fps chooses another)";
}

}  // namespace dpxcli
