#pragma once
// What one frame costs before it reaches the output: the size convert gives
// it, by the library's own rule, and the memory it holds in a worker's
// private output on the way.

#include <cstdint>
#include <filesystem>
#include <utility>

#include "convert_frame.h"
#include "info.h"

namespace dpxcli {

// The sides convert gives a frame of header `h` under `request` (-s,
// --align16, the crop applied). A request the frame cannot be brought to
// fails in the library, whatever this says.
std::pair<int32_t, int32_t> foreseen_size(const DpxHeader& h, const ConvertRequest& request);

// The bytes `frame` holds in a private output once converted: its size as
// written. None where the library refuses it before it allocates anything:
// a header it cannot read, or fewer bytes of image data in the file than
// the header's pixels take (status_short_image), however large the header
// claims it is.
uint64_t frame_memory(const std::filesystem::path& frame, const ConvertRequest& request);

}  // namespace dpxcli
