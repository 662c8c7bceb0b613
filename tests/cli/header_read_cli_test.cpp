// --resume and --append onto a huge file that starts like a Y4M stream and
// holds no newline: the tool reads at most a header's length of it, so
// its peak memory stays small, and refuses the file with no byte changed.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>
#include "cli_util.h"
#include "shell_folder.h"
#include "spawn_util.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace clitest;

constexpr uintmax_t huge = uintmax_t(256) << 20;
// Far below a whole first line in memory (256 MiB), far above the tool's
// own footprint on 16 x 8 frames.
constexpr long most_kib = 64 * 1024;
const std::string start = "YUV4MPEG2 W16 H8 F24:1 Ip";

// The child's exit code and its peak resident set (KiB), waited for with a
// generous deadline; false when it did not end.
bool wait_with_usage(pid_t pid, int& code, long& peak_kib) {
    const auto deadline = Clock::now() + 60s;
    int status = 0;
    rusage usage{};
    while (Clock::now() < deadline) {
        if (wait4(pid, &status, WNOHANG, &usage) == pid) {
            code = code_of(status);
            peak_kib = usage.ru_maxrss;
            return true;
        }
        std::this_thread::sleep_for(5ms);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return false;
}

class HeaderRead : public ShellFolder {
protected:
    HeaderRead() : ShellFolder("header_read") {}
    void fill() override { ASSERT_EQ(sh("{} sample s -q --frames 2 --size 16x8").code, 0); }
};

TEST_F(HeaderRead, AHugeFirstLineIsReadOnlyAsFarAsAHeaderGoes) {
    const struct {
        const char* what;
        const char* mode;
        const char* name;  // a .y4m name makes the run a stream
        const char* says;
    } cases[] = {
        {"a stream resumed", "--resume", "big.y4m", "is incomplete"},
        {"a stream appended", "--append", "big.y4m", "is incomplete"},
        {"raw frames resumed", "--resume", "big.yuv", "is a Y4M stream: add --y4m"},
        {"raw frames appended", "--append", "big.yuv", "is a Y4M stream: add --y4m"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path big = dir / c.name;
        // Sparse: the header's start, then zeros to 256 MiB, no newline.
        write_text(big, start);
        fs::resize_file(big, huge);
        const std::vector<std::string> args = {"convert", (dir / "s").string(), "-q", c.mode,
                                               "-o",      big.string()};
        const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
        const pid_t pid = spawn_tool(args, [&] { to_files(out, err); });
        int code = 0;
        long peak = 0;
        ASSERT_TRUE(wait_with_usage(pid, code, peak)) << "still running after 60 s";
        EXPECT_EQ(code, 2) << text_of(err);
        EXPECT_TRUE(has(text_of(err), c.says)) << text_of(err);
        EXPECT_LT(peak, most_kib) << "peak resident set " << peak << " KiB";
        EXPECT_EQ(fs::file_size(big), huge);
        std::ifstream f(big, std::ios::binary);
        std::string head(start.size() + 8, '\1');
        f.read(head.data(), std::streamsize(head.size()));
        EXPECT_EQ(head, start + std::string(8, '\0'));
        f.close();
        fs::remove(big);
    }
}

}  // namespace
