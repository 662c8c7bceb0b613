#include "commands/sample.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>
#include <vector>

#include "common/paths.h"

#include "dpx/dpx_fields.h"

namespace dpxcli {

namespace field = dpx2raw::dpx_field;
using dpx2raw::get_u16;
using dpx2raw::get_u32;
using dpx2raw::put_u16;
using dpx2raw::put_u32;

namespace {

constexpr uint32_t max10 = 1023;
// A time code's frames are two decimal digits.
constexpr uint64_t largest_time_code_base = 100;

struct Rgb {
    uint32_t r, g, b;
};

// 5 x 7 digits, one byte per row, bit 4 the leftmost column.
constexpr uint8_t font[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// 75 % bars in the usual order: white, yellow, cyan, green, magenta, red, blue.
constexpr uint32_t bar = 767;
constexpr Rgb bars[7] = {{bar, bar, bar}, {bar, bar, 0}, {0, bar, bar}, {0, bar, 0},
                         {bar, 0, bar},   {bar, 0, 0},   {0, 0, bar}};

class Canvas {
public:
    Canvas(uint32_t width, uint32_t height, bool big_endian)
        : width_(width),
          height_(height),
          big_endian_(big_endian),
          bytes_(field::header_bytes + size_t(4) * width * height) {}

    void set(uint32_t x, uint32_t y, Rgb c) {
        const uint32_t word = c.r << 22 | c.g << 12 | c.b << 2;
        put_u32(pixels() + 4 * (size_t(y) * width_ + x), word, big_endian_);
    }
    void copy_row(uint32_t from, uint32_t to) {
        std::memcpy(pixels() + size_t(4) * to * width_, pixels() + size_t(4) * from * width_,
                    size_t(4) * width_);
    }
    void fill_rect(int64_t x0, int64_t y0, int64_t w, int64_t h, Rgb c) {
        // Clipped, so a frame too small for the number still keeps what fits.
        const int64_t x1 = std::min<int64_t>(x0 + w, width_),
                      y1 = std::min<int64_t>(y0 + h, height_);
        for (int64_t y = std::max<int64_t>(y0, 0); y < y1; ++y)
            for (int64_t x = std::max<int64_t>(x0, 0); x < x1; ++x)
                set(uint32_t(x), uint32_t(y), c);
    }
    uint8_t* header() { return bytes_.data(); }
    uint8_t* pixels() { return bytes_.data() + field::header_bytes; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }

private:
    uint32_t width_, height_;
    bool big_endian_;
    std::vector<uint8_t> bytes_;
};

uint32_t ramp(uint64_t i, uint64_t n) { return n > 1 ? uint32_t(i * max10 / (n - 1)) : 0; }

void draw_number(Canvas& c, int number) {
    char text[16];
    std::snprintf(text, sizeof text, "%05d", number);
    const int64_t digits = int64_t(std::strlen(text));
    // A box of (6 * digits + 1) x 9 cells: one cell of black around the glyphs.
    const int64_t cols = 6 * digits + 1, rows = 9;
    const int64_t scale = std::max<int64_t>(
        1, std::min<int64_t>(int64_t(c.height()) / 4 / rows, int64_t(c.width()) * 4 / 5 / cols));
    const int64_t x0 = (int64_t(c.width()) - cols * scale) / 2;
    const int64_t y0 = (int64_t(c.height()) * 3 / 10) - rows * scale / 2;
    c.fill_rect(x0, y0, cols * scale, rows * scale, {0, 0, 0});
    for (int64_t d = 0; d < digits; ++d)
        for (int64_t row = 0; row < 7; ++row)
            for (int64_t col = 0; col < 5; ++col)
                if (font[text[d] - '0'][row] & (0x10 >> col))
                    c.fill_rect(x0 + (1 + 6 * d + col) * scale, y0 + (1 + row) * scale, scale,
                                scale, {max10, max10, max10});
}

// Bars scroll left, the grey ramp stands still, and the colour gradient
// slides, so motion and level errors are both visible.
void draw_picture(Canvas& c, int number, int frames) {
    const uint32_t w = c.width(), h = c.height();
    const uint32_t bars_end = h * 6 / 10, ramp_end = h * 75 / 100;
    const uint64_t shift = uint64_t(number) * w / uint64_t(std::max(frames, 1));
    for (uint32_t x = 0; x < w; ++x) {
        const uint64_t pos = (x + shift) % w;
        if (bars_end > 0) c.set(x, 0, bars[pos * 7 / w]);
        if (ramp_end > bars_end) c.set(x, bars_end, {ramp(x, w), ramp(x, w), ramp(x, w)});
    }
    for (uint32_t y = 1; y < bars_end; ++y) c.copy_row(0, y);
    for (uint32_t y = bars_end + 1; y < ramp_end; ++y) c.copy_row(bars_end, y);
    for (uint32_t y = ramp_end; y < h; ++y) {
        const uint32_t g = ramp(y - ramp_end, h - ramp_end);
        for (uint32_t x = 0; x < w; ++x) c.set(x, y, {ramp(x, w), g, ramp((x + 2 * shift) % w, w)});
    }
    draw_number(c, number);
}

void put_text(uint8_t* p, const std::string& s, size_t room) {
    // Always leaves a terminating NUL inside the field.
    std::memcpy(p, s.data(), std::min(s.size(), room - 1));
}

void put_r32(uint8_t* p, float v, bool big_endian) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    put_u32(p, bits, big_endian);
}

std::string utc_time_text() {
    // UTC, so the zone fits the three characters the field leaves for it.
    const std::time_t now = std::time(nullptr);
    char text[32] = "";
    if (const std::tm* t = std::gmtime(&now))
        std::strftime(text, sizeof text, "%Y:%m:%d:%H:%M:%S:UTC", t);
    return text;
}

// Whole frames a second, as a time code counts them at `rate`.
uint64_t time_code_base(const FrameRate& rate) { return (rate.num + rate.den - 1) / rate.den; }

// The time code `count` frames after 00:00:00:00, a day wrapping to 0.
uint32_t bcd_time_code(uint64_t count, uint64_t base) {
    const uint64_t ff = count % base, ss = count / base % 60, mm = count / base / 60 % 60,
                   hh = count / base / 3600 % 24;
    auto bcd = [](uint64_t v) { return uint32_t(v / 10 << 4 | v % 10); };
    return bcd(hh) << 24 | bcd(mm) << 16 | bcd(ss) << 8 | bcd(ff);
}

// Frames since 00:00:00:00 of "hh:mm:ss:ff" at `base`; nullopt when it is
// no time code of that base.
std::optional<uint64_t> time_code_count(std::string_view text, uint64_t base) {
    if (text.size() != 11) return std::nullopt;
    uint64_t part[4];
    for (size_t k = 0; k < 4; ++k) {
        const char a = text[3 * k], b = text[3 * k + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9' || (k < 3 && text[3 * k + 2] != ':'))
            return std::nullopt;
        part[k] = uint64_t(a - '0') * 10 + uint64_t(b - '0');
    }
    if (part[0] > 23 || part[1] > 59 || part[2] > 59 || part[3] >= base) return std::nullopt;
    return ((part[0] * 60 + part[1]) * 60 + part[2]) * base + part[3];
}

// Undefined numeric fields are all ones and undefined text all zeros, as the
// format asks; everything a reader can use is then set explicitly.
void fill_static_header(uint8_t* h, uint32_t w, uint32_t ht, bool be, int frames, float rate,
                        const std::string& time) {
    using namespace field;
    std::memset(h, 0xFF, header_bytes);
    const std::pair<uint32_t, uint32_t> text_ranges[] = {{version, 8},
                                                         {file_name, encryption_key - file_name},
                                                         {664, 104},
                                                         {1356, 52},
                                                         {source_name, border - source_name},
                                                         {1636, 28},
                                                         {1664, frame_position - 1664},
                                                         {frame_id, 1920 - frame_id},
                                                         {1972, 76}};
    for (auto [at, n] : text_ranges) std::memset(h + at, 0, n);
    for (uint32_t e = 0; e < 8; ++e) std::memset(h + description + e * element_bytes, 0, 32);

    put_u32(h + magic, 0x53445058, be);  // reads "SDPX" big-endian, "XPDS" little-endian
    put_u32(h + image_offset, header_bytes, be);
    put_text(h + version, "V2.0", 8);
    put_u32(h + file_size, uint32_t(header_bytes + uint64_t(4) * w * ht), be);
    put_u32(h + generic_size, generic_header_bytes, be);
    put_u32(h + industry_size, industry_header_bytes, be);
    put_u32(h + user_size, 0, be);
    put_text(h + creation_time, time, 24);
    put_text(h + creator, "dpx2raw sample", 100);
    put_text(h + project, "dpx2raw test pattern", 200);
    put_text(h + copyright, "synthetic pattern, free to use", 200);

    put_u16(h + orientation, 0, be);  // left to right, top to bottom
    put_u16(h + element_count, 1, be);
    put_u32(h + width, w, be);
    put_u32(h + height, ht, be);
    put_u32(h + data_sign, 0, be);
    put_u32(h + ref_low_data, 0, be);
    put_u32(h + ref_high_data, max10, be);
    h[descriptor] = descriptor_rgb;
    h[transfer] = 6;      // ITU-R 709-4
    h[colorimetric] = 6;  // ITU-R 709-4
    h[bit_size] = bits_10;
    put_u16(h + packing, packing_filled_a, be);
    put_u16(h + encoding, 0, be);
    put_u32(h + element_offset, header_bytes, be);
    put_u32(h + eol_padding, 0, be);
    put_u32(h + eoi_padding, 0, be);
    put_text(h + description, "R,G,B 10-bit filled", 32);

    put_u32(h + x_offset, 0, be);
    put_u32(h + y_offset, 0, be);
    put_r32(h + x_centre, float(w) / 2, be);
    put_r32(h + y_centre, float(ht) / 2, be);
    put_u32(h + x_original, w, be);
    put_u32(h + y_original, ht, be);
    put_text(h + source_time, time, 24);
    put_text(h + input_device, "dpx2raw sample", 32);
    for (uint32_t i = 0; i < 4; ++i) put_u16(h + border + 2 * i, 0, be);
    put_u32(h + aspect, 1, be);
    put_u32(h + aspect + 4, 1, be);

    put_text(h + film_format, "synthetic", 32);
    put_u32(h + sequence_length, uint32_t(frames), be);
    put_u32(h + held_count, 1, be);
    put_r32(h + film_frame_rate, rate, be);

    put_u32(h + user_bits, 0, be);
    h[interlace] = 0;  // progressive
    h[field_number] = 0;
    h[video_signal] = 0;      // undefined: the pattern follows no broadcast standard
    h[video_signal + 1] = 0;  // padding byte
    put_r32(h + tv_frame_rate, rate, be);
}

void fill_frame_header(uint8_t* h, int number, bool be, const std::string& name,
                       uint32_t time_code_bcd) {
    using namespace field;
    std::memset(h + file_name, 0, 100);
    put_text(h + file_name, name, 100);
    // 1 marks a header that differs from the previous file's beyond the
    // per-frame fields, which only holds for the first.
    put_u32(h + ditto_key, number == 0 ? 1 : 0, be);
    put_u32(h + frame_position, uint32_t(number), be);
    std::memset(h + frame_id, 0, 32);
    put_text(h + frame_id, name.substr(0, name.rfind('.')), 32);
    put_u32(h + time_code, time_code_bcd, be);
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

std::string sample_file_name(int number) {
    char name[32];
    std::snprintf(name, sizeof name, "sample_%05d.dpx", number);
    return name;
}

std::string set_sample_timing(const std::string& fps, const std::string& timecode,
                              SampleOptions& o) {
    const auto rate = parse_rate(fps);
    if (!rate) return "--fps expects N or N/D, e.g. 24 or 30000/1001";
    const uint64_t base = time_code_base(*rate);
    if (base > largest_time_code_base)
        return "--fps " + fps + " is too fast for a time code, whose frames count to 99";
    const auto start = time_code_count(timecode, base);
    if (!start)
        return "--timecode " + timecode + " is no time code hh:mm:ss:ff at " + rate->text() +
               " frames/s (hh to 23, mm and ss to 59, ff to " + std::to_string(base - 1) + ")";
    o.rate = *rate;
    o.start_time_code = *start;
    return {};
}

std::string write_sample_sequence(const SampleOptions& o) {
    if (o.frames < 1) return "--frames must be at least 1";
    if (o.width < 1 || o.height < 1) return "--size must be at least 1x1";
    // The file size field is 32 bits.
    if (field::header_bytes + uint64_t(4) * o.width * o.height > UINT32_MAX)
        return "--size is too large for a DPX file (over 4 GiB a frame)";
    std::error_code ec;
    std::filesystem::create_directories(o.dir, ec);
    if (ec) return "cannot create " + o.dir.u8string() + ": " + ec.message();

    Canvas canvas(o.width, o.height, o.big_endian);
    fill_static_header(canvas.header(), o.width, o.height, o.big_endian, o.frames,
                       float(o.rate.value()), utc_time_text());
    const uint64_t base = time_code_base(o.rate);
    for (int i = 0; i < o.frames; ++i) {
        const std::string name = sample_file_name(i);
        const std::filesystem::path path = o.dir / name;
        fill_frame_header(canvas.header(), i, o.big_endian, name,
                          bcd_time_code(o.start_time_code + uint64_t(i), base));
        draw_picture(canvas, i, o.frames);
        std::unique_ptr<std::FILE, FileCloser> f(open_path(path, "wb"));
        if (!f) return "cannot create " + path.u8string();
        const auto& bytes = canvas.bytes();
        if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size() ||
            std::fclose(f.release()) != 0)
            return "cannot write " + path.u8string() + " (disk full?)";
    }
    return {};
}

}  // namespace dpxcli
