#include "call/frame_sink.h"

namespace dpx2raw {

// The marks sit in the luma alone, so RGB24 has none.
FrameSink::FrameSink(const Kernels& k, OutputFrame& out)
    : k_(k), out_(out), format_(out.layout().format), width_(out.layout().width),
      marks_(format_ >= format_rgb24 ? Marks() : Marks(out.layout().width, out.layout().height)) {}

void FrameSink::planes(uint32_t r, const uint8_t* p0, const uint8_t* p1, const uint8_t* p2) {
    if (failed_) return;
    uint8_t* y = out_.row(0, r);
    if (format_ >= format_rgb24)
        k_.interleave(p0, p1, p2, width_, y);
    else if (format_ != format_yuv420)
        k_.ycbcr_planes(p0, p1, p2, width_, y, out_.row(1, r), out_.row(2, r), Chroma::full);
    else if (r % 2 != 0)
        k_.ycbcr_planes(p0, p1, p2, width_, y, nullptr, nullptr, Chroma::none);
    else
        k_.ycbcr_planes(p0, p1, p2, width_, y, out_.row(1, r / 2), out_.row(2, r / 2), Chroma::even);
    done(r);
}

void FrameSink::place_words(uint32_t r, uint32_t c, const uint8_t* w, size_t m, bool big_endian) {
    if (format_ >= format_rgb24) return k_.rgb24_words(w, m, big_endian, out_.row(0, r) + 3 * size_t(c));
    uint8_t* y = out_.row(0, r) + c;
    if (format_ != format_yuv420)
        return k_.ycbcr_words(w, m, big_endian, y, out_.row(1, r) + c, out_.row(2, r) + c, Chroma::full);
    // I420 keeps the top-left sample of each 2 x 2 block: chroma comes
    // from the even columns of even rows only.
    if (r % 2 != 0) return k_.ycbcr_words(w, m, big_endian, y, nullptr, nullptr, Chroma::none);
    if (c % 2 != 0) {  // a span can begin on an odd column of a window
        k_.ycbcr_words(w, 1, big_endian, y, nullptr, nullptr, Chroma::none);
        ++c, ++y, w += 4, --m;
        if (m == 0) return;
    }
    k_.ycbcr_words(w, m, big_endian, y, out_.row(1, r / 2) + c / 2, out_.row(2, r / 2) + c / 2,
                   Chroma::even);
}

}  // namespace dpx2raw
