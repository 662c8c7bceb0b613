// Hostile names through every command's --json, a row per kind: a C1
// control, a bidi override, a line separator, ESC and DEL, and names that
// are not UTF-8. No byte a terminal acts on, and no character that
// reorders what it shows, is in the JSON raw; each name reads back as
// itself, or, where it is not UTF-8, from the hex of its bytes beside it, from
// which a script opens the file.

#include <gtest/gtest.h>

#include "cli_util.h"
#include "shell_folder.h"

#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using namespace clitest;

struct JsonName {
    const char* what;
    std::string raw;  // the piece every hostile name holds
    bool utf8;        // whether the names stay UTF-8
};

const JsonName json_names[] = {
    {"C1Csi",
     "\xc2\x9b"
     "2J",
     true},
    {"RightToLeftOverride",
     "\xe2\x80\xae"
     "gpj",
     true},
    {"LineSeparator",
     "a\xe2\x80\xa8"
     "b",
     true},
    {"EscapeAndDel", "\x1b[H\x7f", true},
    {"LoneFF", "\xff", false},
    {"LoneContinuation", "\x80", false},
    {"OverlongSlash", "\xc0\xaf", false},
};

void PrintTo(const JsonName& c, std::ostream* os) { *os << c.what; }

// The first raw piece of `text` a terminal acts on or that reorders what
// it shows, or "": a control byte but the newline, DEL, a C1 control in
// UTF-8, a bidi mark, a line or paragraph separator.
std::string first_raw_control(const std::string& text) {
    static const std::vector<std::string> marks = {
        "\xd8\x9c",     "\xe2\x80\x8e", "\xe2\x80\x8f", "\xe2\x80\xa8", "\xe2\x80\xa9",
        "\xe2\x80\xaa", "\xe2\x80\xab", "\xe2\x80\xac", "\xe2\x80\xad", "\xe2\x80\xae",
        "\xe2\x81\xa6", "\xe2\x81\xa7", "\xe2\x81\xa8", "\xe2\x81\xa9"};
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if ((b < 0x20 && b != '\n') || b == 0x7F) return text.substr(i, 1);
        if (b == 0xC2 && i + 1 < text.size() &&
            (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80)
            return text.substr(i, 2);
        for (const std::string& m : marks)
            if (text.compare(i, m.size(), m) == 0) return m;
    }
    return "";
}

std::string hex_of(const std::string& bytes) {
    std::string out;
    char two[3];
    for (const char b : bytes) {
        std::snprintf(two, sizeof two, "%02x", static_cast<unsigned char>(b));
        out += two;
    }
    return out;
}

// What a script reads the name under `key` of `object` as: the bytes of its "_hex"
// hex, turned back, where there is one, else the string's UTF-8.
const char* const read_name_py =
    "import json, os, sys\n"
    "def name(o, k):\n"
    "    return bytes.fromhex(o[k + '_hex']) if k + '_hex' in o else o[k].encode()\n";

class JsonNames : public ShellFolder, public ::testing::WithParamInterface<JsonName> {
protected:
    JsonNames() : ShellFolder("json_names") {}
    void fill() override {
        enter();
        const std::string& raw = GetParam().raw;
        folder = "in" + raw + "dir";
        output = "out" + raw + ".yuv";
        list = "out" + raw + ".md5";
        ASSERT_EQ(sh("{} sample s -q --frames 3 --size 16x8").code, 0);
        fs::create_directory(folder);
        for (int n = 0; n < 3; ++n) fs::rename("s/" + frame_name(n), frame(n));
    }
    std::string frame(int n) const {
        char number[16];
        std::snprintf(number, sizeof number, "_%05d.dpx", n);
        return folder + "/f" + GetParam().raw + number;
    }
    // One line of JSON with nothing raw in it, parsed.
    nlohmann::json parsed(const std::string& line) const {
        EXPECT_EQ(hex_of(first_raw_control(line.substr(0, line.size() - 1))), "") << line;
        EXPECT_EQ(line.back(), '\n');
        return nlohmann::json::parse(line);
    }
    // The name under `key` of `o` is `name`: as itself where it is UTF-8,
    // else with its exact bytes beside it (and only then).
    void expect_name(const nlohmann::json& o, const std::string& key,
                     const std::string& name) const {
        SCOPED_TRACE(key);
        ASSERT_TRUE(o.contains(key)) << o;
        if (GetParam().utf8) {
            EXPECT_EQ(o[key], name);
            EXPECT_FALSE(o.contains(key + "_hex")) << o;
        } else {
            ASSERT_TRUE(o.contains(key + "_hex")) << o;
            EXPECT_EQ(o[key + "_hex"], hex_of(name));
        }
    }
    // The size of the file a script finds under `key` of the JSON in
    // `json_file`, `where` picking the object: "j", "j['outputs'][0]".
    std::string size_a_script_finds(const std::string& json_file, const std::string& where,
                                    const std::string& key) const {
        const std::string py = std::string(read_name_py) + "j = json.load(open('" + json_file +
                               "', 'rb'))\nprint(os.path.getsize(name(" + where + ", '" + key +
                               "')))\n";
        const Outcome r = sh("python3 -c " + q(py));
        EXPECT_EQ(r.code, 0) << r.err;
        return r.out;
    }
    std::string size_of(const std::string& name) const {
        return std::to_string(fs::file_size(name)) + "\n";
    }
    std::string folder, output, list;
};

TEST_P(JsonNames, ConvertGivesEachName) {
    const Outcome r = sh("{} convert " + q(folder) + " --json --framemd5 " + q(list) + " -o " +
                         q(output) + " > run.json");
    ASSERT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = parsed(text_of("run.json"));
    expect_name(j, "output", output);
    ASSERT_EQ(j["outputs"].size(), 1u) << j;
    expect_name(j["outputs"][0], "name", output);
    EXPECT_EQ(size_a_script_finds("run.json", "j", "output"), size_of(output));
    EXPECT_EQ(size_a_script_finds("run.json", "j['outputs'][0]", "name"), size_of(output));
}

TEST_P(JsonNames, ConvertGivesTheFrameThatFailed) {
    // The third frame cut inside its image data: status 6 after two frames.
    fs::resize_file(frame(2), fs::file_size(frame(2)) - 100);
    const Outcome r = sh("{} convert " + q(folder) + " --json -o " + q(output) + " > run.json");
    EXPECT_EQ(r.code, 1) << r.err;
    const nlohmann::json j = parsed(text_of("run.json"));
    expect_name(j, "output", output);
    ASSERT_TRUE(j.contains("error")) << j;
    expect_name(j["error"], "input", frame(2));
    EXPECT_EQ(size_a_script_finds("run.json", "j['error']", "input"), size_of(frame(2)));
}

TEST_P(JsonNames, InfoGivesEachFile) {
    const std::string not_dpx = "not" + GetParam().raw + ".dpx";
    write_text(not_dpx, "not a dpx file");
    const Outcome r = sh("{} info --json " + q(frame(0)) + " " + q(not_dpx));
    EXPECT_EQ(r.code, 1) << r.err;
    const size_t end = r.out.find('\n') + 1;
    ASSERT_GT(end, 0u) << r.out;
    const nlohmann::json frame_line = parsed(r.out.substr(0, end));
    expect_name(frame_line, "file", frame(0));
    EXPECT_EQ(frame_line["width"], 16);
    const nlohmann::json error_line = parsed(r.out.substr(end));
    expect_name(error_line, "file", not_dpx);
    EXPECT_TRUE(error_line.contains("error")) << error_line;
    write_text("info.json", r.out.substr(0, end));
    EXPECT_EQ(size_a_script_finds("info.json", "j", "file"), size_of(frame(0)));
}

TEST_P(JsonNames, VerifyGivesTheOutputAndItsList) {
    ASSERT_EQ(sh("{} convert " + q(folder) + " -q --framemd5 " + q(list) + " -o " + q(output)).code,
              0);
    const Outcome r =
        sh("{} verify " + q(output) + " --framemd5 " + q(list) + " --json > verify.json");
    EXPECT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = parsed(text_of("verify.json"));
    EXPECT_EQ(j["result"], "match");
    expect_name(j, "output", output);
    expect_name(j, "framemd5", list);
    EXPECT_EQ(size_a_script_finds("verify.json", "j", "output"), size_of(output));
    EXPECT_EQ(size_a_script_finds("verify.json", "j", "framemd5"), size_of(list));
}

// plan's JSON names no file; it stays free of raw controls all the same.
TEST_P(JsonNames, PlanNamesNothingRaw) {
    const Outcome r = sh("{} plan " + q(folder) + " --chunk 2 --json");
    EXPECT_EQ(r.code, 0) << r.err;
    const nlohmann::json j = parsed(r.out);
    EXPECT_EQ(j["frames"], 3);
}

INSTANTIATE_TEST_SUITE_P(Cli, JsonNames, ::testing::ValuesIn(json_names),
                         [](const ::testing::TestParamInfo<JsonName>& p) {
                             return std::string(p.param.what);
                         });

}  // namespace
