#pragma once
// What output_file.cpp shares with its platform's half, output_file_posix.cpp
// or output_file_win32.cpp.

#include <cstdio>
#include <string>

#include "output/output_file.h"

namespace dpxcli {

// The file made by this open or, as the mode allows, the one already there:
// its descriptor, or -1 with errno set.
int open_new_or_existing(const std::string& path, OutputMode mode, bool& created);

// The stream over `fd`, which then owns it; null, with `fd` closed, when
// none could be made.
std::FILE* stream_of(int fd);

// Whether the open that failed with errno met a folder the system did not
// name as one (on Windows, access denied).
bool refused_as_folder(const std::string& path);

// Marks a FIFO or device as held, to be opened for writing when the run
// starts; anything else is written without waiting from here on.
void note_held(int fd, OutputFile& out);

// `fd` as the stream the run writes through, refused if it is a terminal.
OutputOpen adopt(int fd, OutputFile& out, std::string& error);

// What the error of a failed open means.
OutputOpen refusal_of(int error_number, std::string& error);

// Closes `file`, first removing it at `path` if `remove` and it is empty.
void close_removing_if_empty(const std::string& path, std::FILE* file, bool remove);

}  // namespace dpxcli
