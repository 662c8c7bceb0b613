// Paths beyond ASCII. Hosts pass UTF-8; on Windows the call opens such a
// path through the wide C runtime, and a name in the ANSI code page (bytes
// that are not UTF-8) still opens as fopen reads it. Elsewhere paths are
// bytes, and the same cases must simply hold.

#include <filesystem>
#include <fstream>
#include <iterator>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "common/file.h"
#include "common/utf8.h"
#include "test_util.h"

using namespace dpxtest;
namespace fs = std::filesystem;

namespace {

TEST(Utf8, WellFormedBeyondAsciiOnly) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {
        {"plain/ascii.dpx", false},
        {"", false},
        {"caf\xC3\xA9", true},               // é
        {"\xE6\x97\xA5\xE6\x9C\xAC", true},  // 日本
        {"\xF0\x9F\x8E\x9E", true},          // 🎞, four bytes
        {"\xF4\x8F\xBF\xBF", true},          // U+10FFFF, the last
        {"caf\xE9", false},                  // é in code page 1252
        {"\xC3", false},                     // cut short
        {"\xE6\x97", false},
        {"\xC0\xAF", false},  // overlong '/'
        {"\xE0\x80\xAF", false},
        {"\xF0\x80\x80\xAF", false},
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\x80", false},              // a continuation alone
        {"\xC3\xA9\xFF", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dpx2raw::is_utf8_beyond_ascii(c.text), c.expected) << c.text;
}

class Paths : public TempDirTest {
public:
    fs::path native(const std::string& utf8) const { return fs::u8path(path(utf8)); }

    void put(const std::string& utf8, const std::vector<uint8_t>& bytes) const {
        fs::create_directories(native(utf8).parent_path());
        std::ofstream(native(utf8), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    std::vector<uint8_t> get(const fs::path& p) const {
        std::ifstream f(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(f), {}};
    }
};

// Japanese, accented and emoji names, as folders and as files, for input
// and output, with the size suffix placed before the extension's four bytes.
TEST_F(Paths, Utf8NamesOpenAndNameTheRightFiles) {
    DpxFixture fx;
    fx.width = 24, fx.height = 10;
    const std::vector<uint8_t> dpx = make_dpx(fx);
    put("plain.dpx", dpx);
    ASSERT_EQ(call_convert(path("plain.dpx"), path("plain.yuv"), 0, 0, 0, format_yuv420).status,
              status_ok);
    const std::vector<uint8_t> want = get(native("plain.yuv"));
    ASSERT_FALSE(want.empty());
    const char* names[] = {
        "\xE6\x97\xA5\xE6\x9C\xAC/\xE3\x82\xB7\xE3\x83\xA7\xE3\x83\x83\xE3\x83\x88",  // 日本/ショット
        "caf\xC3\xA9/cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65",  // café/crème brûlée
        "\xF0\x9F\x8E\x9E reel/\xF0\x9F\x8E\xAC take",       // 🎞 reel/🎬 take
    };
    for (const std::string name : names) {
        put(name + ".dpx", dpx);
        const CallResult r =
            call_convert(path(name + ".dpx"), path(name + ".yuv"), 0, 0, 0, format_yuv420);
        EXPECT_EQ(r.status, status_ok) << name;
        EXPECT_EQ(get(native(name + ".yuv")), want) << name;
        // The suffix is byte-based: it goes before the last four bytes,
        // ".yuv", and the name stays UTF-8.
        const CallResult s = call_convert(path(name + ".dpx"), path(name + ".yuv"),
                                          flag_size_suffix, 0, 0, format_yuv420);
        EXPECT_EQ(s.status, status_ok) << name;
        EXPECT_EQ(s.output_path, path(name + "_24X10.yuv"));
        EXPECT_EQ(get(native(name + "_24X10.yuv")), want) << name;
    }
    // The mangled form a narrow open would have made was never created.
    EXPECT_FALSE(fs::exists(native("caf\xC3\x83\xC2\xA9")));
}

#if defined(_WIN32)
// A host that passes names in its ANSI code page keeps working: "caf\xE9"
// is no UTF-8, so it opens as fopen reads it, and in code page 1252 that
// is café.
TEST_F(Paths, AnsiNamesStillOpen) {
    if (GetACP() != 1252) GTEST_SKIP() << "the ANSI code page here is " << GetACP() << ", not 1252";
    DpxFixture fx;
    fx.width = 8, fx.height = 4;
    put("caf\xC3\xA9 ansi.dpx", make_dpx(fx));
    const CallResult r =
        call_convert(path("caf\xE9 ansi.dpx"), path("caf\xE9 ansi.yuv"), 0, 0, 0, format_yuv444);
    EXPECT_EQ(r.status, status_ok);
    EXPECT_EQ(get(native("caf\xC3\xA9 ansi.yuv")).size(), 8u * 4 * 3);
}
#endif

}  // namespace
