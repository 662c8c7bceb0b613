#pragma once
// The video fields of a header as `dpx2raw info` shows them: the frame
// rate of each header with the rate convert takes from it, the time code,
// and the transfer and colorimetric codes with their names. A field the
// header leaves undefined is left out.

#include <nlohmann/json.hpp>

#include <ostream>

#include "input/video_fields.h"

namespace dpxcli {

// Lines in info's layout: a label padded to 13 columns after two spaces.
void print_video_fields(const VideoFields& fields, std::ostream& os);

// The keys "tv_frame_rate" and "film_frame_rate" ({"value": the float,
// null when it is not finite; "rate": convert's N or N/D, where it is
// one}), "time_code" ("hh:mm:ss:ff", ffprobe's text) with
// "time_code_not_bcd" (the names of the fields that are not BCD) where
// any is, "transfer" and "colorimetric" ({"code", "name"}), each where the
// header defines it.
void add_video_fields(const VideoFields& fields, nlohmann::json& j);

}  // namespace dpxcli
