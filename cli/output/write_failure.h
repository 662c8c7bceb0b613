#pragma once
// What a failed write to the output says of it. Only a pipe whose reader
// closed its end means the reader went away; every other failure (a full
// disk, a quota, a file-size limit, an I/O error) is a write that came up
// short, and a file is cut back to its whole frames.

namespace dpxcli {

// `error` is what the failed call left: GetLastError() on Windows, errno
// elsewhere.
bool reader_went_away(unsigned long error);

}  // namespace dpxcli
