#include "run/private_output.h"

#include "run/private_output_platform.h"

namespace dpxcli {

namespace fs = std::filesystem;

PrivateOutput::PrivateOutput(Backing backing, fs::path folder)
    : backing_(backing), folder_(std::move(folder)) {}

bool PrivateOutput::open(std::string& error) {
    if (folder_.empty()) folder_ = temporary_folder();
#if defined(__linux__)
    if (backing_ == Backing::best && open_in_memory()) return true;
#endif
    if (open_temporary(error)) return true;
    error = "cannot create a private output for the worker threads" +
            (error.empty() ? std::string() : ": " + error);
    return false;
}

}  // namespace dpxcli
