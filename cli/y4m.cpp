#include "y4m.h"

#include "dpx2raw.h"

namespace dpxcli {

// "YUV4MPEG2 W1920 H1080 F24:1 Ip A1:1 C420paldv XCOLORRANGE=LIMITED": ffmpeg
// reads 420paldv as 4:2:0 whose chroma sits on the top-left sample of each
// 2 x 2 block, which is what I420 output keeps.
std::string y4m_header(int32_t width, int32_t height, const std::string& fps, int32_t format) {
    std::string rate = fps;
    const size_t slash = rate.find('/');
    rate = slash == std::string::npos ? rate + ":1"
                                      : rate.substr(0, slash) + ":" + rate.substr(slash + 1);
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" + rate +
           " Ip A1:1 C" + (format == format_yuv420 ? "420paldv" : "444") + " XCOLORRANGE=LIMITED\n";
}

}  // namespace dpxcli
