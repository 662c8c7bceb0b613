#pragma once
// What output.cpp takes from its platform's half, output_posix.cpp or
// output_win32.cpp.

namespace dpxcli {

// Makes standard output take bytes as they are, where the system would
// otherwise turn line ends into its own.
void write_stdout_as_bytes();

}  // namespace dpxcli
