#pragma once
// The bilinear scaler's walk along one axis in 14-bit fixed point. Every
// scaler (the row passes, and the reference's scale_plane) steps through it,
// so they agree to the bit.

#include <cstdint>

namespace dpx2raw {

// Step along one axis from size s to size d: q whole samples plus f/16384.
struct ScaleStep {
    uint32_t q;
    uint32_t f;
};

// Positions run from the first sample to (at most) the last in equal steps
// of (s - 1) / (d - 1), with the fraction truncated so they never overshoot.
// A target of 1 has no step: its one sample sits on the first source sample.
inline ScaleStep scale_step(uint32_t s, uint32_t d) {
    if (d <= 1 || s == 0) return {0, 0};
    const uint64_t span = uint64_t(s) - 1, steps = uint64_t(d) - 1;
    const uint64_t r = span % steps;
    // 64-bit: r x 16384 wraps 32 bits once d passes 65537.
    return {uint32_t(span / steps), uint32_t(r * 16384 / steps)};
}

// The walk along one axis, one output sample at a time: the source position
// and the weights of its two taps (near + far = 16384). The far weight
// carries into the position when the near one runs out.
struct AxisWalk {
    uint32_t at = 0;
    int32_t near = 16384, far = 0;

    void step(const ScaleStep& s) {
        at += s.q;
        near -= int32_t(s.f);
        far += int32_t(s.f);
        if (near <= 0) {
            at += 1;
            near += 16384;
            far -= 16384;
        }
    }
};

}  // namespace dpx2raw
