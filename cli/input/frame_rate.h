#pragma once
// The frame rate of a run and where it came from: --fps when given, else
// the first frame's header (television, else film), else 24. A header's
// float becomes the exact fraction it stands for, so an NTSC reel gets
// 30000/1001 rather than a rounded 2997/100.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "input/video_fields.h"

namespace dpxcli {

// Frames per second as num/den in lowest terms, both above 0.
struct FrameRate {
    uint64_t num = 24;
    uint64_t den = 1;
    // "25" or "30000/1001": the form --fps takes.
    std::string text() const;
    double value() const { return double(num) / double(den); }
    friend bool operator==(const FrameRate&, const FrameRate&) = default;
};

enum class RateSource { option, television_header, film_header, default_rate };

// "option", "television_header", "film_header", "default": the JSON summary's.
const char* rate_source_key(RateSource source);
// What the text summary says in brackets after the rate, e.g. "--fps".
const char* rate_source_text(RateSource source);

// "25", "0025", "50/2", "24000/1001" in lowest terms, and a decimal as
// ffmpeg takes one ("12.5" is 25/2), an NTSC one by rate_of's rule
// ("29.97" is 30000/1001); nullopt when it is not N or N/D of positive
// whole numbers of at most 18 digits, nor such a decimal.
std::optional<FrameRate> parse_rate(std::string_view text);

// The rate a header's field stands for: within 0.01 frames/s of an NTSC
// rate N·1000/1001 (N 24, 30, 48, 60, 120: a writer's two decimals of it,
// rounded or cut, so 23.97 and 23.98 alike) that rate, a fraction of a denominator up to 100 as
// itself (25, 12.5 is 25/2), anything else to the nearest 1/1000. nullopt for a value that is no
// rate: not finite, not positive, under 1/2000 or over a million.
std::optional<FrameRate> rate_of(float fps);

// The rate a frame's header gives and which header gives it: the
// television header's when it is a rate, else the film header's; no rate
// (source default_rate) when neither is.
struct HeaderRate {
    std::optional<FrameRate> rate;
    RateSource source = RateSource::default_rate;
};
HeaderRate header_rate(const VideoFields& fields);

// The run's rate: `option` when --fps is given, else the first frame's
// header rate, else 24.
struct RunRate {
    FrameRate rate;
    RateSource source = RateSource::default_rate;
};
RunRate choose_rate(const std::optional<FrameRate>& option,
                    const std::optional<VideoFields>& first_frame);

// The frames of a run whose header rate is not the one the run took from
// the first frame, told once at the end.
struct RateTally {
    uint64_t differing = 0;
    std::string first;                    // the first such frame's name
    std::optional<FrameRate> first_rate;  // its header rate; none when it has none

    // Counts `frame` of header rate `rate` against a run at `fps` from
    // `source`; a rate the user chose with --fps is never checked.
    void see(const FrameRate& fps, RateSource source, const std::filesystem::path& frame,
             const std::optional<FrameRate>& rate);
};

// The one warning for frames whose header rate differs from the first
// frame's, to follow "warning: "; empty when every frame agrees.
std::string mixed_rate_warning(const RateTally& tally, const FrameRate& fps, RateSource source);

}  // namespace dpxcli
