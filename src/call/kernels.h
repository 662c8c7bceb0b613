#pragma once
// The row kernels one call uses, as a table: the plain references, and on
// x86 the SSE2 and AVX2 twins. convert picks the best table the processor
// runs once per process; tests pass the plain table to the same pipeline to
// prove the fast paths change no byte.

#include <cstddef>

#include "colour/rgb24.h"
#include "colour/ycbcr.h"
#include "dpx/unpack.h"
#include "geometry/scale_row.h"

namespace dpx2raw {

// One entry of a kernel table, called as the function it holds. It has no
// default and takes no nullptr, so a table that leaves a kernel out, or
// names none, does not compile.
template <class Fn>
class Kernel {
public:
    constexpr Kernel(Fn fn) : fn_(fn) {}
    Kernel(std::nullptr_t) = delete;
    constexpr operator Fn() const { return fn_; }

private:
    Fn fn_;
};

struct Kernels {
    const char* name;
    Kernel<UnpackFn> unpack;
    Kernel<YcbcrWordsFn> ycbcr_words;
    Kernel<YcbcrPlanesFn> ycbcr_planes;
    Kernel<Rgb24WordsFn> rgb24_words;
    Kernel<InterleaveFn> interleave;
    Kernel<HScaleFn> hscale;
    Kernel<VBlendFn> vblend;
};

const Kernels& plain_kernels();
// The tables this build has and this processor runs, plain first.
// Returns how many were stored (at most 3).
int available_kernels(const Kernels* out[3]);
// The fastest of them, chosen on first use.
const Kernels& best_kernels();

}  // namespace dpx2raw
