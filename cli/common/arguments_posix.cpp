#include "common/arguments.h"

namespace dpxcli {

// The system hands the bytes over as they were typed.
std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

}  // namespace dpxcli
