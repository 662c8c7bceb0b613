#pragma once
// How a name the run writes becomes an open file, and goes again. A new
// output is created exclusively and never through a link, so of two runs
// started together on one name only one gets it, and a link planted at the
// name makes nothing; --append and --resume open an existing file without
// following a final link; -y follows a link the user made. The open never
// waits: a FIFO or device is held only to know which it is, and opened for
// writing when the run starts (reopen_for_writing). A terminal is never
// written to, and a file the run created but left empty is removed when it
// closes. A regular file is held for the run from its open to its close
// (output_hold.h), whatever the mode: one another run holds is refused.

#include <cstdio>
#include <string>

namespace dpxcli {

enum class OutputOpen {
    opened,
    exists,
    link,
    directory,
    terminal,
    busy,         // another run holds it
    read_locked,  // a reader's read lock keeps any run from holding it
    interrupted,
    failed
};

// What the run may find at a name.
enum class OutputMode {
    create_new,     // nothing: the file is made, exclusively
    overwrite,      // -y: anything, links followed
    continue_file,  // --append, --resume: a file, not through a link, or nothing
};

struct OutputFile {
    std::FILE* file = nullptr;  // appending, close-on-exec; readable where allowed
    bool created = false;       // this open made it
    bool held = false;          // a FIFO or device, not yet open for writing
    bool holds = false;         // this open holds the file for the run
};

// Opens `path` in `mode`. `exists` is a name that is there already where
// only a new file will do (however late it appeared), `link` a link where
// none may be, `directory` a folder, `busy` a file another run holds (and
// writes). `error` says why for `failed`.
OutputOpen open_output_file(const std::string& path, OutputMode mode, OutputFile& out,
                            std::string& error);

// Opens a held FIFO or device for writing, by name, and keeps it only if
// it is the file held. A FIFO's open waits for its reader, unless a stop
// signal comes first (`interrupted`).
OutputOpen reopen_for_writing(const std::string& path, OutputMode mode, OutputFile& out,
                              std::string& error);

// True when the open file is a terminal (on Windows, a console).
bool is_terminal(std::FILE* file);

// Closes the file. With `remove_if_empty`, a file this run created that
// is still empty, and that `path` still names, is removed first.
void close_output_file(const std::string& path, OutputFile& f, bool remove_if_empty);

}  // namespace dpxcli
