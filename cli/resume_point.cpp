#include "resume_point.h"

#include <fstream>
#include <system_error>

#include "y4m.h"

namespace dpxcli {

std::string find_resume_point(const std::filesystem::path& target, const FrameShape& first,
                              const std::string& y4m_head, ResumePoint& at) {
    at = ResumePoint{};
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(target, ec);
    if (ec) return "cannot read the size of " + target.u8string();
    uintmax_t header = 0, frame = first.bytes;
    if (!y4m_head.empty() && size > 0) {
        std::ifstream f(target, std::ios::binary);
        std::string line;
        std::getline(f, line);
        if (line + "\n" != y4m_head)
            return target.u8string() + " does not start with this run's Y4M header (" +
                   y4m_head.substr(0, y4m_head.size() - 1) + ")";
        header = y4m_head.size();
        frame += y4m_frame_mark.size();
    }
    if (frame == 0) return {};
    at.frames = size_t((size - header) / frame);
    at.keep = header + at.frames * frame;
    at.cut = size - at.keep;
    return {};
}

}  // namespace dpxcli
