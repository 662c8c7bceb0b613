#include "output/write_failure.h"

#include <windows.h>

namespace dpxcli {

bool reader_went_away(unsigned long error) {
    // A pipe closed at the far end: ERROR_NO_DATA on Windows, the others
    // where the pipe is a POSIX one underneath. ERROR_DISK_FULL and
    // ERROR_HANDLE_DISK_FULL are a full disk, never a reader.
    return error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE ||
           error == ERROR_PIPE_NOT_CONNECTED;
}

}  // namespace dpxcli
