#include "input/wildcards.h"

namespace dpxcli {

// cmd and PowerShell hand `*` and `?` over as typed.
std::vector<std::string> expand_unexpanded(std::vector<std::string> args) {
    return expand_wildcards(args);
}

}  // namespace dpxcli
