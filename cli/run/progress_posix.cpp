#include "run/progress.h"

#include <unistd.h>

namespace dpxcli {

bool stderr_is_terminal() { return isatty(fileno(stderr)) != 0; }

}  // namespace dpxcli
