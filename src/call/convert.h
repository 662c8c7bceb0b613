#pragma once
// convert with the kernel table given: the exported call passes the fastest
// one; tests pass the plain table to prove the fast paths change no byte.

#include <cstdint>

#include "call/kernels.h"

namespace dpx2raw {

int32_t convert_using(const Kernels& kernels, const char* input_path, char* output_path,
                      int32_t flags, int32_t target_height, int32_t target_width, int32_t format,
                      int32_t* out_width, int32_t* out_height);

}  // namespace dpx2raw
