#pragma once
// The words the tool gives each status convert returns: its name in the
// public header, and a plain sentence saying what happened and what to do.

#include <cstdint>

namespace dpxcli {

// "status_not_dpx" ...; "unknown status" for a number the library never returns.
const char* status_name(int32_t status);
const char* status_sentence(int32_t status);

}  // namespace dpxcli
