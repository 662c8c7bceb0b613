#include "run/progress.h"

#include <io.h>

namespace dpxcli {

bool stderr_is_terminal() { return _isatty(_fileno(stderr)) != 0; }

}  // namespace dpxcli
