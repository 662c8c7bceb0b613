#pragma once
// The --framemd5 list a --resume or --append run finds at FILE, read a line
// at a time through the open file (never whole) and checked against the
// output before either file changes. It is continued only when it is the
// output's own: its header says this run's stream (every line but
// #software), its frames are numbered from 0, and each frame it lists is
// in the output whole, with the MD5 its line gives. Frames after the
// listed ones are the caller's to hash.

#include <cstdint>
#include <string>

#include "output/frame_walk.h"

namespace dpxcli {

// What the list is checked against, and the names the messages give.
struct ListedOutput {
    std::string list_name, output_name;
    std::string header;        // this run's, as framemd5_header writes it
    uint64_t frame_bytes = 0;  // each listed frame's size; 0: as each line says
};

struct ListCheck {
    std::string error;        // why the list is not continued, or empty
    int code = 0;             // the exit code it gives
    int64_t frames = 0;       // frame lines checked against the output
    bool header = false;      // the list has its header (an empty file has not)
    uint64_t whole = 0;       // its bytes up to the end of the last line it keeps
    bool no_newline = false;  // its last frame line lacks its newline
    int stop = 0;             // the stop signal that ended the check early
};

// Checks the list, `length` bytes read through `read`, against the frames
// `walk` gives from the output's first frame on; `walk` is left after the
// last frame listed. A last line cut short (a full disk) is no line: it
// lies past `whole`.
ListCheck check_list(const FrameWalk::ReadAt& read, uint64_t length, const ListedOutput& what,
                     FrameWalk& walk);

}  // namespace dpxcli
