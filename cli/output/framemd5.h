#pragma once
// ffmpeg's framemd5 text (version 2), which archives keep for fixity: a
// few header lines that say the stream, then one line a frame with its
// dts, pts, duration, size and MD5. The tool writes it as
// `ffmpeg -i OUT -f framemd5 -` prints it for the same output, but for the
// #software line, and reads it back to verify an output.

#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/md5.h"

namespace dpxcli {

// The stream a list describes.
struct FrameMd5Stream {
    std::string software;  // what wrote it ("dpx2raw 0.2.0")
    uint64_t tb_num = 1;   // the time base: the inverse of the frame rate
    uint64_t tb_den = 24;
    int32_t width = 0, height = 0;
    bool y4m = false;  // ffmpeg reads a Y4M stream's square samples; raw video has no aspect
};

// "dpx2raw X.Y.Z", this build's.
std::string framemd5_software();

// The time base of a rate ("25", "0025", "24000/1001"): 1/25, 1001/24000,
// in lowest terms as ffmpeg gives it; nullopt when it is no rate.
std::optional<FrameMd5Stream> framemd5_time_base(std::string_view rate, FrameMd5Stream stream);

// Every line up to the column names, each with its newline.
std::string framemd5_header(const FrameMd5Stream& stream);

// The line of the frame at `pts` (also its dts; it lasts one tick).
std::string framemd5_line(int64_t pts, uint64_t size, const Md5Digest& digest);

// 32 lowercase hex digits.
std::string md5_hex(const Md5Digest& digest);

// One frame line read back.
struct FrameMd5Entry {
    int64_t pts = 0;
    uint64_t size = 0;
    std::string hash;  // 32 lowercase hex digits, however the line writes them
};

// One frame line ("0, dts, pts, duration, size, hash", without its
// newline) into `entry`; the error, or empty.
std::string read_framemd5_line(std::string_view line, FrameMd5Entry& entry);

// A framemd5 text read a line at a time, so that a list of any length
// takes one bounded line of memory: its header lines, then its frames.
class FrameMd5Reader {
public:
    explicit FrameMd5Reader(std::istream& in) : in_(in) {}

    // The next frame line into `e`; false at the end of the text, or when
    // the text is not framemd5 version 2 of MD5s or lists more than one
    // stream (error() then says why).
    bool next(FrameMd5Entry& e);
    // Empty unless next() found a fault.
    const std::string& error() const { return error_; }

    // The header lines after the three every list starts with, read so
    // far, by their names with the values as written: "software", and
    // stream 0's "tb", "dimensions", "sar" and the others ("#tb 0: 1/24" is
    // "tb" = "1/24").
    const std::map<std::string, std::string>& fields() const { return fields_; }

private:
    bool fail(std::string error);
    void keep_field(std::string_view line);

    std::istream& in_;
    std::string line_, error_;
    size_t lines_ = 0;
    std::map<std::string, std::string> fields_;
};

// The frame lines of a framemd5 text, in order; nullopt with `error` set
// when the text is not framemd5 version 2 of MD5s, or lists more than one
// stream.
std::optional<std::vector<FrameMd5Entry>> read_framemd5(std::istream& in, std::string& error);

}  // namespace dpxcli
