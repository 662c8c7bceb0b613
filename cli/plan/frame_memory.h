#pragma once
// What one frame costs before it reaches the output: the size convert gives
// it, by the library's own rule, the memory it holds in a worker's private
// output on the way, and what the library's call holds while it makes it.

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>

#include "input/dpx_header.h"
#include "plan/frame_request.h"

namespace dpxcli {

// The sides convert gives a frame of header `h` under `request` (-s,
// --align16, the crop applied). A request the frame cannot be brought to
// fails in the library, whatever this says.
std::pair<int32_t, int32_t> foreseen_size(const DpxHeader& h, const ConvertRequest& request);

// What the library's call holds while it converts a frame of header `h`
// into a private output, by the library's rule (common/call_memory.h): the
// piece it reads, the placed frame's buffers and, when it scales, the
// scaler's source row, scaled rows and taps. None where it refuses the
// frame before it allocates anything: a file too short for the header's
// pixels, or a source row too wide to scale.
uint64_t call_memory(const DpxHeader& h, const ConvertRequest& request);

// The bytes `frame` holds in a private output once converted: its size as
// written. None where the library refuses it before it allocates anything:
// a header it cannot read, or fewer bytes of image data in the file than
// the header's pixels take (status_short_image), however large the header
// claims it is.
uint64_t frame_memory(const std::filesystem::path& frame, const ConvertRequest& request);

// What converting `frame` takes of the run's memory: its bytes in the
// private output and, while the call runs, the call's own memory.
uint64_t worker_memory(const std::filesystem::path& frame, const ConvertRequest& request);

// Why the library has no memory for `frame`, where the tool can say more
// than the status does: a source row too wide to scale. Empty otherwise.
std::string no_memory_reason(const std::filesystem::path& frame, const ConvertRequest& request);

}  // namespace dpxcli
