#pragma once
// One run at a time writes a file. Each run holds the regular files it
// writes (its outputs and its --framemd5 list) from their open to their
// close, with a lock of the open file itself: a lock of one byte far past
// any frame, beside the one the library locks for each call (on Linux an
// open file description lock, which the library's own lock, on another
// descriptor, leaves alone). The lock goes with the process however
// it ends. A file this process holds already is not held twice: the checks
// after the open (the output is an input, or the list) then say what it is.

#include <cstdio>

namespace dpxcli {

enum class Hold {
    held,     // this open holds the file now
    busy,     // another run holds it
    reader,   // a reader's read lock is in the way (Linux): no run can hold it
    not_held  // not a regular file, held by this process already, or no lock to take
};

// Takes the hold of the open `file`, without waiting.
Hold hold_file(std::FILE* file);

// Lets go of a hold hold_file took, before `file` closes.
void let_go_of_file(std::FILE* file);

}  // namespace dpxcli
