#include "call/frame_sink.h"

namespace dpx2raw {

// The marks sit in the luma alone, so RGB24 has none.
FrameSink::FrameSink(const Kernels& k, OutputFrame& out)
    : k_(k),
      out_(out),
      format_(out.layout().format),
      width_(out.layout().width),
      marks_(format_ >= format_rgb24 ? Marks() : Marks(out.layout().width, out.layout().height)) {}

}  // namespace dpx2raw
