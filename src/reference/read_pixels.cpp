/*
 * Reads a frame's 4-byte words in one request and unpacks them into three planes of a local set,
 * which is handed over at the end.
 */
#include "reference/read_pixels.h"

#include "common/buffer.h"
#include "common/file.h"
#include "dpx/unpack.h"

namespace dpx2raw::reference {

ConvertStatus read_dpx_pixels(std::FILE* f, const DpxInfo& info, PlaneSet& out) {
    if (ConvertStatus s = check_image_data(f, info, file_kind(f) == FileKind::regular);
        s != status_ok)
        return s;
    const uint64_t n = uint64_t(info.width) * info.height;
    PlaneSet planes;
    if (ConvertStatus s = make_plane_set(info.width, info.height, planes); s != status_ok) return s;
    auto words = try_alloc(4 * n);
    if (!words) return status_no_memory;
    // An empty frame skips the read, and a partial read counts as a short image.
    if (n != 0 && std::fread(words.get(), 4, size_t(n), f) != size_t(n)) return status_short_image;
    unpack_words(words.get(), size_t(n), info.big_endian, planes.plane(0), planes.plane(1),
                 planes.plane(2));
    // out changes only here, so a failure above leaves it as it was.
    out = std::move(planes);
    return status_ok;
}

}  // namespace dpx2raw::reference
