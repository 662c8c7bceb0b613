#pragma once
// How a name the run writes becomes an open file, and goes again: a new
// output is created exclusively, so of two runs started together on one
// name only one gets it; a terminal is never written to; and a file the
// run created but left empty is removed when it closes.

#include <cstdio>
#include <string>

namespace dpxcli {

enum class OutputOpen { opened, exists, terminal, interrupted, failed };

struct OutputFile {
    std::FILE* file = nullptr;  // appending, close-on-exec
    bool created = false;       // this open made it
};

// Opens `path` for appending. Unless `may_exist`, the file must be new: a
// name that is there already gives `exists`, however late it appeared.
// A FIFO's open waits for its reader, unless a stop signal comes first
// (`interrupted`). `error` says why for `failed`.
OutputOpen open_output_file(const std::string& path, bool may_exist, OutputFile& out,
                            std::string& error);

// True when the open file is a terminal (on Windows, a console).
bool is_terminal(std::FILE* file);

// Closes the file. With `remove_if_empty`, a file this run created that
// is still empty, and that `path` still names, is removed first.
void close_output_file(const std::string& path, OutputFile& f, bool remove_if_empty);

}  // namespace dpxcli
