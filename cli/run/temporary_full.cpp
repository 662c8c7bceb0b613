#include "run/temporary_full.h"

#include "common/paths.h"
#include "dpx2raw.h"

namespace dpxcli {

bool temporary_folder_full(const FrameResult& r, const PrivateOutput& out) {
    // The file is the run's own and open: where the library cannot open it
    // again or write it whole, the folder's disk is what failed.
    return out.temporary() && r.error && r.error->kind == FrameError::Kind::status &&
           (r.error->status == status_write_failed || r.error->status == status_output_unopened);
}

FrameError temporary_full_error(const PrivateOutput& out) {
    return {FrameError::Kind::temporary_full, status_write_failed, out.folder().u8string()};
}

std::string temporary_full_sentence(const std::string& folder) {
    return "the temporary folder " + folder +
           " cannot take the frame (is its disk full?), and the output takes only whole "
           "frames from it; nothing of the frame went out: make room there, or set " +
           temporary_folder_variable + " to a folder with room";
}

std::string temporary_detour_note(const std::string& folder, const std::string& output) {
    return "the temporary folder " + folder +
           " cannot take a frame (is its disk full?): converting such frames straight into " +
           output;
}

}  // namespace dpxcli
