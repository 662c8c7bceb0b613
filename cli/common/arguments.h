#pragma once
// The command line as the tool reads it: every argument in UTF-8, whatever
// the system's code page, so names reach the library and print as typed.

#include <string>
#include <vector>

namespace dpxcli {

// The arguments of `main`, in UTF-8. On Windows they are read again from
// the UTF-16 command line (argv holds them in the code page), and the
// console is set to print UTF-8.
std::vector<std::string> utf8_arguments(int argc, char** argv);

}  // namespace dpxcli
