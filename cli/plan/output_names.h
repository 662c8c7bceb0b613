#pragma once
// The names a run writes, decided before it starts (planned_outputs.h
// opens and checks them).

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "plan/convert_options.h"

namespace dpxcli {

// The path convert will write with flag_size_suffix, for a frame of that size.
std::string suffixed_path(const std::string& path, int32_t width, int32_t height);

// The name each frame goes to: the output, or with --size-suffix one per
// frame size, from the headers (the requested size, else the frame's own,
// as the library suffixes). A frame whose header cannot be read fails
// before any name of its own, so the names stop there: from it on they
// are empty.
std::vector<std::string> output_names(const std::vector<std::filesystem::path>& frames,
                                      const ConvertOptions& options);

// The refusal of an output that exists, also when it appears between the
// check and the run's exclusive creation of it.
std::string exists_refusal(const std::string& name);

}  // namespace dpxcli
