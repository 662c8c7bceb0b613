#include "input/wildcards.h"

namespace dpxcli {

// A POSIX shell has expanded every wildcard before the tool starts; what is
// left is a name as typed.
std::vector<std::string> expand_unexpanded(std::vector<std::string> args) { return args; }

}  // namespace dpxcli
