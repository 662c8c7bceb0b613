#pragma once
// Writes the frame size into the output name: clip.yuv -> clip_720X576.yuv.

#include <cstdint>

namespace dpx2raw {

// Inserts "_<width>X<height>" before the last four characters of path (its
// extension, whatever they are); a path shorter than that gets it at the end.
// The buffer needs room for dpx2raw_suffix_room more characters.
void add_size_suffix(char* path, int32_t width, int32_t height);

}  // namespace dpx2raw
