#include "dpx/dpx_reader.h"

#include <cstring>

#include "common/file.h"
#include "dpx/dpx_fields.h"

namespace dpx2raw {

ConvertStatus read_dpx_info(std::FILE* f, DpxInfo& info) {
    uint8_t header[dpx_fields_end];
    const size_t got = read_some(f, header, sizeof header);
    // A file too short to hold the height field has no defined size: treat it
    // like any other non-DPX file rather than reading stale bytes.
    if (got < dpx_fields_end) return status_not_dpx;
    bool big_endian;
    if (std::memcmp(header, "SDPX", 4) == 0)
        big_endian = true;
    else if (std::memcmp(header, "XPDS", 4) == 0)
        big_endian = false;
    else
        return status_not_dpx;
    info.big_endian = big_endian;
    info.data_offset = get_u32(header + dpx_field::image_offset, big_endian);
    info.width = get_u32(header + dpx_field::width, big_endian);
    info.height = get_u32(header + dpx_field::height, big_endian);
    seek_set(f, info.data_offset);
    return status_ok;
}

ConvertStatus check_image_data(std::FILE* f, const DpxInfo& info, bool regular) {
    const uint64_t n = uint64_t(info.width) * info.height;
    // 4n can pass 2^64 for a hostile header; such a file can never hold it.
    const bool fits = n <= uint64_t(INT64_MAX) / 4;
    const int64_t bytes = fits ? int64_t(4 * n) : INT64_MAX;

    // The probe refuses streams that cannot seek (pipes) before anything else.
    // A size past 64 bits cannot even be probed; a zero move still tells a
    // pipe. A regular file can always seek within its length, and a file
    // system may refuse a move past its largest file size: such a file is
    // simply short (6), so it is measured instead of probed.
    if (!regular) {
        const int64_t probe = fits ? bytes : 0;
        if (!seek_cur(f, probe)) return status_seek_failed;
        seek_cur(f, -probe);
    }

    // Never allocate on the header's word: the data must really be there.
    const int64_t here = tell(f);
    if (here < 0 || !seek_end(f)) return status_seek_failed;
    const int64_t end = tell(f);
    if (end < 0 || !seek_set(f, here)) return status_seek_failed;
    const int64_t available = end > here ? end - here : 0;
    if (!fits || available < bytes) return status_short_image;
    return status_ok;
}

}  // namespace dpx2raw
