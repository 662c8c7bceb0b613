#include "output/write_failure.h"

#include <cerrno>

namespace dpxcli {

bool reader_went_away(unsigned long error) { return error == EPIPE; }

}  // namespace dpxcli
