#pragma once
// What private_output.cpp takes from its platform's half,
// private_output_posix.cpp or private_output_win32.cpp.

#include <filesystem>

namespace dpxcli {

// The system's temporary folder, named also where it is missing or no
// folder, so that an error can say which.
std::filesystem::path temporary_folder();

}  // namespace dpxcli
