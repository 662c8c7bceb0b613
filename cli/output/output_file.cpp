#include "output/output_file.h"

#include <cerrno>
#include <cstring>

#include "output/output_file_platform.h"
#include "output/output_hold.h"

namespace dpxcli {

// `fd` as the stream the run writes through, refused if it is a terminal.
// A held FIFO's stream only reads.
OutputOpen adopt(int fd, OutputFile& out, std::string& error) {
    out.file = stream_of(fd);
    if (!out.file) {
        error = std::strerror(errno);
        return OutputOpen::failed;
    }
    if (is_terminal(out.file)) {
        std::fclose(out.file);
        out.file = nullptr;
        return OutputOpen::terminal;
    }
    return OutputOpen::opened;
}

OutputOpen refusal_of(int error_number, std::string& error) {
    if (error_number == EEXIST) return OutputOpen::exists;
    if (error_number == ELOOP) return OutputOpen::link;
    if (error_number == EISDIR) return OutputOpen::directory;
    if (error_number == EINTR) return OutputOpen::interrupted;
    error = std::strerror(error_number);
    return OutputOpen::failed;
}

OutputOpen open_output_file(const std::string& path, OutputMode mode, OutputFile& out,
                            std::string& error) {
    out = OutputFile{};
    const int fd = open_new_or_existing(path, mode, out.created);
    if (fd < 0) {
        if (refused_as_folder(path)) return OutputOpen::directory;
        return refusal_of(errno, error);
    }
    note_held(fd, out);
    const OutputOpen got = adopt(fd, out, error);
    if (got != OutputOpen::opened || out.held) return got;
    const Hold hold = hold_file(out.file);
    if (hold == Hold::busy || hold == Hold::reader) {
        // Even a file this open made: the run that holds it took it since.
        std::fclose(out.file);
        out = OutputFile{};
        return hold == Hold::busy ? OutputOpen::busy : OutputOpen::read_locked;
    }
    out.holds = hold == Hold::held;
    return got;
}

void close_output_file(const std::string& path, OutputFile& f, bool remove_if_empty) {
    if (!f.file) return;
    const bool remove = remove_if_empty && f.created;
    if (f.holds) let_go_of_file(f.file);
    close_removing_if_empty(path, f.file, remove);
    f.file = nullptr;
}

}  // namespace dpxcli
