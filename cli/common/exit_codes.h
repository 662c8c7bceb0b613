#pragma once
// The exit codes every command of the tool ends with.

namespace dpxcli {

// Exit codes of the tool.
enum { exit_ok = 0, exit_frame_failed = 1, exit_usage = 2 };

}  // namespace dpxcli
