#include "common/status_text.h"

#include "dpx2raw.h"

namespace dpxcli {

// The library's own names; a value it does not know keeps the tool's wording.
const char* status_name(int32_t status) {
    return status >= status_input_unopened && status <= status_no_memory
               ? dpx2raw_status_name(status)
               : "unknown status";
}

const char* status_sentence(int32_t status) {
    switch (status) {
        case status_input_unopened:
            return "the input file cannot be opened for reading: it is missing, or you lack "
                   "permission";
        case status_output_unopened:
            return "the output file cannot be opened for appending: check that its folder exists "
                   "and is writable";
        case status_ok: return "the frame was converted";
        case status_not_dpx:
            return "the file is not DPX: its first bytes are neither SDPX nor XPDS, or it is "
                   "shorter than 780 bytes";
        case status_seek_failed:
            return "the input cannot seek (a pipe or a stream): give a regular file";
        case status_short_image:
            return "the file is cut short: fewer pixels follow the data offset than its width and "
                   "height promise";
        case status_write_failed:
            return "writing the frame came up short (is the disk full?); the output was cut back "
                   "to its last whole frame";
        case status_size_mismatch:
            return "the frame cannot be brought to the requested size (give both a width and a "
                   "height, neither negative)";
        case status_crop_too_large:
            return "the crop window is wider or taller than the frame: ask for a smaller -s";
        case status_no_memory: return "there was not enough memory for the frame";
        default: return "the library returned a status this tool does not know";
    }
}

}  // namespace dpxcli
