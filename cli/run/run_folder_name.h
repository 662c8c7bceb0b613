#pragma once
// The name of a run's private folder says whose it is: the host and the
// process, "dpx2raw-run-HOST-PID-XXXXXX". A lock alone cannot tell a dead
// run from a live one on another machine (two mounts of one folder whose
// locks never meet), so a sweep takes a folder for a dead run's only where
// its name shows a process of this host that no longer exists.

#include <string>
#include <string_view>

namespace dpxcli {

#if defined(__linux__)
// A host name as a file name carries it: letters, digits, '.' and '-',
// any other byte made a '-', at most 64 bytes; "unknown" for none.
std::string name_safe_host(std::string_view host);

// A private folder's name for this process, ending in `random`.
std::string run_folder_name(const std::string& random);

// Whether the private folder `name` is a run of this host whose process no
// longer exists; false for any name that does not say so.
bool run_is_gone(const std::string& name);
#endif

}  // namespace dpxcli
