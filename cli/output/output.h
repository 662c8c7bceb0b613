#pragma once
// The real output of a run: a file (or FIFO, or device) opened once for
// appending and kept open to the end, or standard output. The checks of
// what it holds read the open file; only whole frames reach it, from one
// writer.

#include <cstdint>
#include <cstdio>
#include <string>

#include "common/file_id.h"
#include "output/output_file.h"

namespace dpxcli {

class Output {
public:
    Output() = default;
    ~Output();
    Output(const Output&) = delete;
    Output& operator=(const Output&) = delete;

    // "-" is standard output. Any other name is opened as open_output_file
    // says, in `mode`, never a terminal, without waiting. `error` says why
    // it failed.
    OutputOpen open(const std::string& path, OutputMode mode, std::string& error);
    bool is_open() const { return file_.file != nullptr; }
    bool created() const { return file_.created; }

    // Ready for the first write: a FIFO or device opened for writing, once
    // its reader comes (see reopen_for_writing).
    OutputOpen ready(std::string& error);

    // A name that opens the very file it has open, whatever its path names
    // now: /proc/self/fd/N on Linux; its path where there is no such name.
    std::string own_name() const;

    // The file it has open; false when the system cannot say.
    bool id(FileId& id) const { return file_.file && file_id_of(file_.file, id); }

    // Reads n bytes from `offset` on, all of them, or false.
    bool read(uint64_t offset, char* data, size_t n) const {
        return file_.file && !file_.held && read_at(file_.file, offset, data, n);
    }

    // The length of a regular file now; -1 for pipes, FIFOs and devices.
    int64_t length() const;

    // All n bytes out, or why not. A call a stop signal cuts short gives
    // `interrupted`; other signals' interruptions are carried on.
    enum class Wrote { whole, short_write, reader_gone, interrupted };
    Wrote write(const uint8_t* data, size_t n);

    // From now on a stop signal cuts no write to a regular file short: for
    // a file that tells what went out to the others, whose last word must
    // go out whole.
    void finish_writes_when_stopped() { finish_when_stopped_ = true; }

    // The bytes write() has got out so far, whole frames or not.
    uint64_t bytes_out() const { return bytes_out_; }

    // Cuts a regular file back to `length` (a frame that did not fit, or 0
    // to start afresh); the next write lands there.
    bool cut_to(int64_t length);

    // Reserves room for `frames` more frames of `frame_bytes` past the end
    // of a regular file without changing its length, so the filesystem
    // allocates once rather than page by page: at most reserve_frames, and
    // no more than leaves room on the filesystem for others. Whatever is
    // left unused is given back when the output closes.
    void reserve(uint64_t frame_bytes, uint64_t frames);

    // Closes it (also done when it goes): see close_output_file.
    void close();

private:
    OutputFile file_;
    std::string path_;
    OutputMode mode_ = OutputMode::create_new;
    bool owned_ = false;
    bool reserved_ = false;
    bool finish_when_stopped_ = false;
    // A write went out whole since the file last held nothing: a file the
    // run created is removed on closing unless this holds.
    bool used_ = false;
    uint64_t bytes_out_ = 0;
};

// The most frames reserve() makes room for at once.
constexpr uint64_t reserve_frames = 8;

// Of `free_bytes` free on a filesystem, what a reservation may take: it
// leaves an eighth of them, and at least 64 MiB, to everything else.
uint64_t reservation_room(uint64_t free_bytes);

// True when standard output is a terminal.
bool stdout_is_terminal();
// True when path names the file standard output writes to (/dev/stdout ...).
bool is_stdout_file(const std::string& path);

// Writes see a closed pipe (EPIPE) or a file-size limit (EFBIG) as an error
// instead of a signal death, so the frame that failed is named and the
// output cut back to its whole frames.
void ignore_write_signals();

}  // namespace dpxcli
