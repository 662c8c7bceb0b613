// Converts the same 1080p DPX sequence three ways in one run and prints each
// peer's time per frame as a ratio to ours: dpx2raw's convert, a libyuv
// pipeline (read, unpack to AR30, AR30ToARGB, ARGBToI420, write), and the
// ffmpeg command line over the whole sequence.

#include <libyuv.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dpx2raw.h"
#include "dpx_writer.h"

namespace fs = std::filesystem;
using clock_type = std::chrono::steady_clock;

namespace {

constexpr int frames = 24, width = 1920, height = 1080, rounds = 5;

double seconds_since(clock_type::time_point t0) {
    return std::chrono::duration<double>(clock_type::now() - t0).count();
}

std::string frame_path(const fs::path& dir, int i) {
    char name[32];
    std::snprintf(name, sizeof name, "f_%05d.dpx", i);
    return (dir / name).string();
}

double run_dpx2raw(const fs::path& dir, const std::string& out) {
    fs::remove(out);
    const auto t0 = clock_type::now();
    for (int i = 0; i < frames; ++i) {
        std::vector<char> buf(out.begin(), out.end());
        buf.push_back('\0');
        int32_t w, h;
        if (convert(frame_path(dir, i).c_str(), buf.data(), 0, 0, 0, format_yuv420, &w, &h) != status_ok)
            std::exit(1);
    }
    return seconds_since(t0) / frames;
}

double run_libyuv(const fs::path& dir, const std::string& out) {
    fs::remove(out);
    const auto t0 = clock_type::now();
    std::FILE* o = std::fopen(out.c_str(), "wb");
    std::vector<uint8_t> file, argb(size_t(width) * height * 4);
    std::vector<uint32_t> ar30(size_t(width) * height);
    std::vector<uint8_t> yuv(size_t(width) * height * 3 / 2);
    for (int i = 0; i < frames; ++i) {
        std::FILE* f = std::fopen(frame_path(dir, i).c_str(), "rb");
        file.resize(2048 + ar30.size() * 4);
        if (std::fread(file.data(), 1, file.size(), f) != file.size()) std::exit(1);
        std::fclose(f);
        // DPX words are big-endian R:G:B:2 padding bits; AR30 is little-endian 2:R:G:B.
        const uint8_t* p = file.data() + 2048;
        for (size_t k = 0; k < ar30.size(); ++k, p += 4)
            ar30[k] = (uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]) >> 2;
        libyuv::AR30ToARGB(reinterpret_cast<const uint8_t*>(ar30.data()), width * 4, argb.data(),
                           width * 4, width, height);
        uint8_t* y = yuv.data();
        uint8_t* u = y + width * height;
        uint8_t* v = u + width * height / 4;
        libyuv::ARGBToI420(argb.data(), width * 4, y, width, u, width / 2, v, width / 2, width, height);
        std::fwrite(yuv.data(), 1, yuv.size(), o);
    }
    std::fclose(o);
    return seconds_since(t0) / frames;
}

double run_ffmpeg(const fs::path& dir, const std::string& out) {
    fs::remove(out);
    const std::string cmd = "ffmpeg -v error -nostdin -y -i '" + (dir / "f_%05d.dpx").string() +
                            "' -pix_fmt yuv420p -f rawvideo '" + out + "'";
    const auto t0 = clock_type::now();
    if (std::system(cmd.c_str()) != 0) std::exit(1);
    return seconds_since(t0) / frames;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main() {
    const fs::path dir = fs::temp_directory_path() / "dpx2raw_bench";
    fs::create_directories(dir);
    dpxtest::DpxFixture fixture;
    fixture.width = width;
    fixture.height = height;
    for (int i = 0; i < frames; ++i) dpxtest::write_dpx(frame_path(dir, i), fixture);
    const std::string out = (dir / "out.yuv").string();

    std::vector<double> ours, yuv, ff;
    for (int r = 0; r < rounds; ++r) {  // interleaved so drift hits all three alike
        ours.push_back(run_dpx2raw(dir, out));
        yuv.push_back(run_libyuv(dir, out));
        ff.push_back(run_ffmpeg(dir, out));
    }
    const double o = median(ours), y = median(yuv), f = median(ff);
    std::printf("%d frames of %dx%d DPX -> I420, median of %d rounds\n", frames, width, height, rounds);
    std::printf("%-16s %10s %12s\n", "pipeline", "ms/frame", "vs dpx2raw");
    std::printf("%-16s %10.2f %12.2f\n", "dpx2raw", o * 1e3, 1.0);
    std::printf("%-16s %10.2f %12.2f\n", "libyuv", y * 1e3, y / o);
    std::printf("%-16s %10.2f %12.2f\n", "ffmpeg", f * 1e3, f / o);
    fs::remove_all(dir);
    return 0;
}
