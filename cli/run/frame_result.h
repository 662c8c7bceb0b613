#pragma once
// One frame converted into a worker's private output, as the writer finds
// it, or why it was not.

#include <cstdint>
#include <optional>
#include <string>

#include "common/md5.h"
#include "input/frame_rate.h"

namespace dpxcli {

// Why a frame does not reach the output. The library's statuses say what
// convert found (and the tool words its own output failures in them too);
// the other kinds are the tool's own verdicts, which no convert call gives.
struct FrameError {
    enum class Kind {
        status,        // `status` is the library's
        not_rgb10,     // the header is not 10-bit RGB filled: refused before the library sees it
        size_changed,  // a Y4M stream, which holds one frame size, met another
        // The temporary folder could not take the frame (status_write_failed
        // into a private output), and the output cannot take it direct.
        temporary_full,
    };
    Kind kind = Kind::status;
    int32_t status = 0;  // with Kind::status
    // With Kind::not_rgb10: the header field at fault; with
    // Kind::temporary_full: the temporary folder; with Kind::status: why,
    // where the tool can say more than the status's own sentence, or empty.
    std::string field;

    static FrameError library(int32_t status) { return {Kind::status, status, {}}; }
};

struct FrameResult {
    std::optional<FrameError> error;  // empty: the frame is converted
    int32_t width = 0, height = 0;    // of the frame written, on success
    // The frame's bytes, valid until the writer releases the frame.
    const uint8_t* data = nullptr;
    uint64_t size = 0;
    // Too large to hold: the bytes are not in memory, and the writer has
    // the library append the frame, of `size` bytes, to the output itself.
    bool direct = false;
    // The frame's header rate, where the request asks for it: none when
    // neither header holds one.
    std::optional<FrameRate> header_rate;
    // With --framemd5, a frame in memory: its digest, made by the worker.
    std::optional<Md5Digest> md5;
    // With `direct`: the temporary folder that could not take the frame,
    // for the note said at the first such frame; empty for a frame too
    // large to hold.
    std::string detour;
};

}  // namespace dpxcli
