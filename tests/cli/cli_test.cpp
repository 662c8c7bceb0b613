// The dpx2raw tool, run as a user runs it. Expected bytes come from direct
// convert calls with the same arguments, so these tests follow the library
// whatever it writes and only catch what the tool adds or loses.

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include "cli_util.h"
#include "shell_folder.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "dpx2raw.h"

namespace fs = std::filesystem;

namespace {

using namespace clitest;

// Joins four bytes, most significant first. The shifted bytes are widened to uint32_t beforehand,
// because a byte promoted to int and shifted by 24 could reach the sign bit.
uint32_t be32(const Bytes& b, size_t at) {
    return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3];
}

// Runs the tool in a folder of its own. A test makes frames with sample, starts the tool through
// run, and compares the file it wrote with the result of direct, which calls the library in this
// process on the same frames.
class Cli : public ShellFolder {
protected:
    Cli() : ShellFolder("cli") {}

    // args is shell text, so a path in it has to pass through q first, or a space in it would
    // split the word.
    Outcome run(const std::string& args) const { return sh("{} " + args); }

    struct Direct {
        Bytes bytes;
        std::vector<int32_t> statuses;
        std::string output;  // the path buffer after the first call
    };

    // What a host calling convert once per frame ends up with.
    Direct direct(const std::vector<fs::path>& frames, int32_t flags = 0, int32_t height = 0,
                  int32_t width = 0, int32_t format = format_yuv420) {
        // A folder apart from the tool's output, emptied first, because convert appends and
        // earlier bytes would otherwise stay in front.
        const fs::path d = dir / "direct";
        fs::remove_all(d);
        fs::create_directories(d);
        const std::string out = (d / "out.yuv").string();
        Direct r;
        for (const fs::path& f : frames) {
            // With the size suffix, convert lengthens the name in this buffer, hence the room past
            // the text and its closing zero. The buffer starts from the plain name for each frame,
            // so a suffix is not put on a name that already has one.
            std::vector<char> buf(out.size() + 1 + dpx2raw_suffix_room, '\0');
            out.copy(buf.data(), out.size());
            int32_t w, h;
            const int32_t s =
                convert(f.string().c_str(), buf.data(), flags, height, width, format, &w, &h);
            // Taken once, since frames of one size all lead to the same name.
            if (r.output.empty()) r.output = buf.data();
            r.statuses.push_back(s);
            // The tool also stops at its first failing frame, so the two results stay comparable.
            if (s != status_ok) break;
        }
        // The bytes must be read before the folder goes; after that, output is useful only as a
        // name.
        r.bytes = read_bytes(r.output);
        fs::remove_all(d);
        return r;
    }
};

// Keeps the numbers in the order given, so a test states both which frames it expects and their
// sequence.
std::vector<fs::path> frames_of(const fs::path& d, std::initializer_list<int> numbers) {
    std::vector<fs::path> v;
    for (int n : numbers) v.push_back(d / frame_name(n));
    return v;
}

TEST_F(Cli, EveryInputFormPicksItsFramesInOrder) {
    const fs::path seq = sample("seq", 5, "64x36");
    // Unpadded names, where plain string order would put 10 before 8.
    const fs::path nat = dir / "nat";
    fs::create_directories(nat);
    for (int i = 0; i < 4; ++i)
        fs::copy_file(seq / frame_name(i), nat / ("shot_" + std::to_string(8 + i) + ".dpx"));
    // The counterpart of frames_of for the unpadded names.
    const auto shot = [&](std::initializer_list<int> ns) {
        std::vector<fs::path> v;
        for (int n : ns) v.push_back(nat / ("shot_" + std::to_string(n) + ".dpx"));
        return v;
    };
    ASSERT_NE(direct(frames_of(seq, {0})).bytes, direct(frames_of(seq, {1})).bytes)
        << "frames must differ for the order to show";

    // args is the input part of the command, expected the frames it must pick. Listed files keep
    // their order, 3 before 1, while a folder is sorted by number. A single frame brings those
    // after it but not those before it: frame 1 of 0 to 4 gives 1 to 4.
    const struct Case {
        const char* what;
        std::string args;
        std::vector<fs::path> expected;
    } cases[] = {
        {"files as listed", q(seq / frame_name(3)) + " " + q(seq / frame_name(1)),
         frames_of(seq, {3, 1})},
        {"directory", q(seq), frames_of(seq, {0, 1, 2, 3, 4})},
        {"directory, natural order", q(nat), shot({8, 9, 10, 11})},
        {"pattern with --start", q(seq / "sample_%05d.dpx") + " --start 2",
         frames_of(seq, {2, 3, 4})},
        {"pattern from its lowest number", q(seq / "sample_%05d.dpx"),
         frames_of(seq, {0, 1, 2, 3, 4})},
        {"one frame stands for its run", q(seq / frame_name(1)), frames_of(seq, {1, 2, 3, 4})},
        {"one unpadded frame", q(nat / "shot_9.dpx"), shot({9, 10, 11})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path out = dir / "out.yuv";
        const Outcome r = run("convert " + c.args + " -o " + q(out) + " -q");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_bytes(out), direct(c.expected).bytes);
        // An existing output is refused by default, so the next case would fail if this file
        // stayed.
        fs::remove(out);
    }
}

TEST_F(Cli, AGapIsRefusedNamingTheMissingFileUnlessAccepted) {
    const fs::path seq = sample("seq", 5, "64x36");
    // Taking 2 out of 0 to 4 leaves frames on both sides, so the hole cannot pass for the end of
    // the sequence.
    fs::remove(seq / frame_name(2));
    // Four ways to name the same sequence, each of which must notice the hole. The single frame is
    // among them because it stands for its whole run.
    const std::string forms[] = {q(seq / "sample_%05d.dpx"),
                                 q(seq / "sample_%05d.dpx") + " --start 0", q(seq / frame_name(0)),
                                 q(seq)};
    const fs::path out = dir / "out.yuv";
    for (const std::string& input : forms) {
        SCOPED_TRACE(input);
        Outcome r = run("convert " + input + " -o " + q(out) + " -q");
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(frame_name(2)), std::string::npos) << r.err;
        // The refusal comes before the output is made, so not even an empty file is left.
        EXPECT_FALSE(fs::exists(out));

        // With the gap accepted, frames 0, 1, 3 and 4 follow one another and nothing is written in
        // place of 2.
        r = run("convert " + input + " --accept-gaps -o " + q(out) + " -q");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(read_bytes(out), direct(frames_of(seq, {0, 1, 3, 4})).bytes);
        fs::remove(out);
    }
    // A start that is itself missing is named too, gaps accepted or not.
    const Outcome r =
        run("convert " + q(seq / "sample_%05d.dpx") + " --start 2 --accept-gaps -o " + q(out));
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(frame_name(2)), std::string::npos) << r.err;
}

TEST_F(Cli, AnExistingOutputIsKeptUnlessOverwriteOrAppendIsGiven) {
    const fs::path seq = sample("seq", 2, "64x36");
    const fs::path out = dir / "out.yuv";
    const Bytes fresh = direct(frames_of(seq, {0, 1})).bytes;
    const std::string convert = "convert " + q(seq) + " -q -o " + q(out);
    // One frame's bytes: --append adds frames after whole ones only.
    const Bytes old(64 * 36 * 3 / 2, 'o');

    const struct Case {
        const char* flags;
        int code;
        Bytes expected;
        bool names_output;
    } cases[] = {
        {"", 2, old, true},
        {"-y", 0, fresh, false},
        {"--overwrite", 0, fresh, false},
        {"--append", 0,
         [&] {
             Bytes b = old;
             b.insert(b.end(), fresh.begin(), fresh.end());
             return b;
         }(),
         false},
        {"-y --append", 2, old, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        write_bytes(out, old);
        const Outcome r = run(convert + " " + c.flags);
        EXPECT_EQ(r.code, c.code) << r.err;
        if (c.names_output) {
            EXPECT_NE(r.err.find(out.string()), std::string::npos) << r.err;
        }
        EXPECT_EQ(read_bytes(out), c.expected);
    }
}

TEST_F(Cli, OverwriteEmptiesTheFileBehindASymlinkAndKeepsTheLink) {
#ifndef _WIN32
    const fs::path seq = sample("seq", 2, "64x36");
    const fs::path real = dir / "real.yuv", link = dir / "link.yuv";
    write_bytes(real, {'o', 'l', 'd'});
    fs::create_symlink(real, link);
    const Outcome r = run("convert " + q(seq) + " -q -y -o " + q(link));
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_symlink(link));
    // Read through the real name: a tool that replaced the link by a new file would leave the old
    // bytes here.
    EXPECT_EQ(read_bytes(real), direct(frames_of(seq, {0, 1})).bytes);
#endif
}

TEST_F(Cli, TheSizeSuffixPutsTheWholeSequenceInOneNamedFile) {
    const fs::path seq = sample("seq", 3, "64x36");
    const fs::path out_dir = dir / "out";
    fs::create_directories(out_dir);
    // The suffix is width, capital X and height, placed before the extension.
    const fs::path named = out_dir / "clip_64X36.yuv";
    const std::string cmd =
        "convert " + q(seq) + " --size-suffix --json -o " + q(out_dir / "clip.yuv");

    Outcome r = run(cmd);
    ASSERT_EQ(r.code, 0) << r.err;
    // The summary must give the name that holds the bytes, not the one passed to -o.
    EXPECT_EQ(nlohmann::json::parse(r.out).at("output"), named.string());
    std::vector<fs::path> written;
    for (const auto& e : fs::directory_iterator(out_dir)) written.push_back(e.path());
    EXPECT_EQ(written, std::vector<fs::path>{named}) << "no plain and no doubly suffixed file";
    EXPECT_EQ(read_bytes(named), direct(frames_of(seq, {0, 1, 2})).bytes);

    // The suffixed name is the one that exists, so it is the one refused.
    r = run(cmd);
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find(named.string()), std::string::npos) << r.err;
}

TEST_F(Cli, SizeOptionsReachTheCallAsGiven) {
    const fs::path seq = sample("seq", 2, "64x36");
    // -s gives the width first, whereas convert takes the height first, so 32x18 stands here as
    // height 18 and width 32.
    const struct Case {
        const char* args;
        int32_t flags, height, width;
    } cases[] = {
        {"-s 32x18", 0, 18, 32},
        {"-s 40x30 --crop", flag_centre_crop, 30, 40},
        {"--align16", flag_align16, 0, 0},
        {"-s 50x20 --align16 --size-suffix", flag_align16 | flag_size_suffix, 20, 50},
        {"-s 100x100 --crop", flag_centre_crop, 100, 100},  // larger than the frame
    };
    const fs::path out_dir = dir / "out";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        fs::remove_all(out_dir);
        fs::create_directories(out_dir);
        // The library settles what each case should give, failure included: a 100 x 100 crop does
        // not fit in 64 x 36, so no bytes come back and the tool must exit with 1.
        const Direct d = direct(frames_of(seq, {0, 1}), c.flags, c.height, c.width, format_yuv444);
        const Outcome r =
            run("convert " + q(seq) + " -q -f yuv444 " + c.args + " -o " + q(out_dir / "out.yuv"));
        // direct stops at the first failure, so the last status speaks for the whole run.
        const bool all_ok = d.statuses.back() == status_ok;
        EXPECT_EQ(r.code, all_ok ? 0 : 1) << r.err;
        // The library may have added a suffix, so its file name is taken over and looked for in
        // the tool's own folder.
        const fs::path written = out_dir / fs::path(d.output).filename();
        // The tool removes a new file that got no frame; a lone call leaves it empty.
        EXPECT_EQ(fs::exists(written), !d.bytes.empty()) << written;
        EXPECT_EQ(read_bytes(written), d.bytes);
    }
}

TEST_F(Cli, AFailingFrameStopsTheRunAndTheFramesBeforeItStay) {
    const fs::path seq = sample("seq", 4, "64x36");
    Bytes cut = read_bytes(seq / frame_name(2));
    // A whole 64 x 36 frame is 2048 + 4 x 2304 = 11264 bytes, so 3000 keep the header and only the
    // first part of the pixels.
    cut.resize(3000);
    const struct Case {
        const char* what;
        Bytes bad;
        int32_t status;
        const char* name;
    } cases[] = {
        {"not DPX", Bytes{'h', 'e', 'l', 'l', 'o'}, status_not_dpx, "status_not_dpx"},
        {"cut short", cut, status_short_image, "status_short_image"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path bad = dir / "bad.dpx", out = dir / "out.yuv";
        write_bytes(bad, c.bad);
        fs::remove(out);
        // The bad file is third of four: two good frames come before it, which must stay, and one
        // after it, which must not be written.
        const std::vector<fs::path> list = {seq / frame_name(0), seq / frame_name(1), bad,
                                            seq / frame_name(3)};
        std::string args;
        for (const fs::path& f : list) {
            args += ' ';
            args += q(f);
        }
        const Outcome r = run("convert" + args + " --json -o " + q(out));
        EXPECT_EQ(r.code, 1);
        const std::string status = "status " + std::to_string(c.status);
        // The message has to name the file and give the status both as a number and by its name.
        for (const std::string& piece : {bad.string(), status, std::string(c.name)})
            EXPECT_NE(r.err.find(piece), std::string::npos) << piece << " in: " << r.err;
        // The last frame is good, so its absence here shows that the run stopped instead of
        // skipping the bad one.
        EXPECT_EQ(read_bytes(out), direct(frames_of(seq, {0, 1})).bytes);
        // A failing run still prints its summary, with the count of frames written and the error
        // beside it.
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j.at("frames"), 2);
        EXPECT_EQ(j.at("error").at("status"), c.status);
        EXPECT_EQ(j.at("error").at("input"), bad.string());
    }
}

TEST_F(Cli, TheJsonSummaryHoldsTheRightNumbers) {
    // Odd sides, so I420's rounded-up chroma planes count.
    const fs::path seq = sample("seq", 3, "37x19");
    const uint64_t n = 37 * 19;
    const struct Case {
        const char* format;
        int32_t value;
        const char* pix_fmt;
        uint64_t frame_bytes;
    } cases[] = {
        {"yuv444", format_yuv444, "yuv444p", 3 * n},
        {"yuv420", format_yuv420, "yuv420p", n + 2 * 19 * 10},
        {"rgb24", format_rgb24, "rgb24", 3 * n},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const fs::path out = dir / (std::string("out_") + c.format + ".raw");
        const Outcome r = run("convert " + q(seq) + " --json -f " + c.format + " -o " + q(out));
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "") << "no progress bar when stderr is not a terminal";
        const auto j = nlohmann::json::parse(r.out);
        EXPECT_EQ(j.at("frames"), 3);
        EXPECT_EQ(j.at("width"), 37);
        EXPECT_EQ(j.at("height"), 19);
        EXPECT_EQ(j.at("format"), c.format);
        EXPECT_EQ(j.at("pix_fmt"), c.pix_fmt);
        EXPECT_EQ(j.at("frame_bytes"), c.frame_bytes);
        EXPECT_EQ(j.at("bytes"), 3 * c.frame_bytes);
        EXPECT_EQ(fs::file_size(out), 3 * c.frame_bytes);
        EXPECT_EQ(read_bytes(out), direct(frames_of(seq, {0, 1, 2}), 0, 0, 0, c.value).bytes);
        EXPECT_EQ(j.at("output"), out.string());
        const std::string view = j.at("view_command");
        EXPECT_EQ(view.rfind(std::string("ffplay -f rawvideo -pixel_format ") + c.pix_fmt, 0), 0u)
            << view;
        EXPECT_TRUE(view.ends_with(" -video_size 37x19 file:" + out.string())) << view;
        EXPECT_GT(j.at("seconds").get<double>(), 0);
        EXPECT_GT(j.at("fps").get<double>(), 0);
    }
}

TEST_F(Cli, TheTextSummaryGivesAViewCommandAShellReadsBack) {
    const fs::path seq = sample("seq", 2, "64x36");
    const fs::path out = dir / "it's a $clip.yuv";
    Outcome r = run("convert " + q(seq) + " -o " + q(out));
    ASSERT_EQ(r.code, 0) << r.err;
    const size_t at = r.out.find("ffplay ");
    ASSERT_NE(at, std::string::npos) << r.out;
    const std::string view = r.out.substr(at, r.out.find('\n', at) - at);
    // The last word of the command, as sh splits it, must be the file, which
    // ffplay reads as a file whatever it starts with.
    write_text(dir / "words.sh", "set -- " + view + "\nshift $(($# - 1))\nprintf %s \"$1\"\n");
    const std::string words = dir.string() + "/words.txt";
    ASSERT_EQ(std::system(("sh " + q(dir / "words.sh") + " >" + q(words)).c_str()), 0);
    EXPECT_EQ(text_of(words), "file:" + out.string());
    EXPECT_NE(view.find("-pixel_format yuv420p "), std::string::npos) << view;
    EXPECT_NE(view.find(" -video_size 64x36 "), std::string::npos) << view;

    r = run("convert " + q(seq) + " -q -y -o " + q(out));
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out + r.err, "") << "--quiet prints nothing on success";
    EXPECT_EQ(fs::file_size(out), direct(frames_of(seq, {0, 1})).bytes.size());
}

// -q leaves out the progress bar, the text summary, the notes on how the
// frames are found, routed or resumed and the warnings of options that
// change nothing, and its help says so; errors, --json and the note of a
// partial frame --resume cuts from the output stay.
TEST_F(Cli, QuietSilencesWhatItsHelpSaysAndNothingElse) {
    const fs::path seq = sample("seq", 3, "16x8");
    const std::string one = q(seq / frame_name(1));  // stands for its run: a note
    const struct Case {
        const char* what;
        std::string args;
        int code;
        std::vector<std::string> out, err;  // what each holds; nothing at all when empty
    } cases[] = {
        {"a note, a warning and the summary",
         "--crop",
         0,
         {"ffplay"},
         {"stands for its run", "warning: --crop"}},
        {"all three, quiet", "--crop -q", 0, {}, {}},
        {"the JSON summary stays", "--crop -q --json", 0, {"\"frames\":2"}, {}},
        {"an error stays", "-q -s 16x8x", 2, {}, {"--size"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = run("convert " + one + " " + c.args + " -y -o " + q(dir / "o.raw"));
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out.empty(), c.out.empty()) << r.out;
        EXPECT_EQ(r.err.empty(), c.err.empty()) << r.err;
        for (const std::string& text : c.out)
            EXPECT_NE(r.out.find(text), std::string::npos) << r.out;
        for (const std::string& text : c.err)
            EXPECT_NE(r.err.find(text), std::string::npos) << r.err;
    }
    // --resume on a cut frame: the cut is said, the frames it found are not.
    const fs::path cut = dir / "cut.raw";
    ASSERT_EQ(run("convert " + q(seq) + " -q -o " + q(cut)).code, 0);
    fs::resize_file(cut, fs::file_size(cut) / 3 + 50);
    const Outcome resumed = run("convert " + q(seq) + " --resume -q -o " + q(cut));
    EXPECT_EQ(resumed.code, 0) << resumed.err;
    EXPECT_NE(resumed.err.find("--resume: cut a partial frame of 50 bytes"), std::string::npos)
        << resumed.err;
    EXPECT_EQ(resumed.err.find("already in"), std::string::npos) << resumed.err;
    EXPECT_EQ(resumed.out, "");
    const Outcome help = run("convert --help");
    EXPECT_NE(help.out.find("-q,--quiet                  no progress bar, no text summary, no "
                            "notes on how the frames are found, routed or resumed, no warnings "
                            "of options that change nothing; errors, --json, the warnings "
                            "about what the output holds and the note of a partial frame "
                            "--resume cuts from it stay\n"),
              std::string::npos)
        << help.out;
}

TEST_F(Cli, UsageErrorsExitWithTwoAndWriteNothing) {
    const fs::path seq = sample("seq", 2, "64x36");
    const fs::path out = dir / "out.yuv";
    const std::string o = " -o " + q(out);
    const std::string cases[] = {
        "",
        "convert" + o,
        "convert " + q(seq),
        "convert " + q(seq) + o + " -s 64by36",
        "convert " + q(seq) + o + " -s -64x36",
        "convert " + q(seq) + o + " -f yuv422",
        "convert " + q(seq) + o + " --bogus",
        "convert " + q(dir / "absent.dpx") + o,
        "convert " + q(seq) + o + " --start 1",
        "convert " + q(seq / "sample_%s.dpx") + o,
        "convert " + q(dir / "empty_%05d.dpx") + o,
        "sample",
        "sample " + q(dir / "s") + " --endian middle",
        "info",
    };
    for (const std::string& args : cases) {
        SCOPED_TRACE(args);
        const Outcome r = run(args);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_NE(r.err, "");
        EXPECT_FALSE(fs::exists(out));
    }
    // Each command's help gives its own exit codes, not another's.
    const struct Help {
        const char* sub;
        const char* success;  // its line for exit 0
    } helps[] = {
        {"convert", "  0  every frame was converted\n"},
        {"sample", "  0  the frames are written\n"},
        {"info", "  0  every file is DPX (warnings or not)\n"},
        {"plan", "  0  the chunks are printed\n"},
        {"verify", "  0  every frame matches\n"},
    };
    for (const Help& h : helps) {
        SCOPED_TRACE(h.sub);
        const Outcome r = run(std::string(h.sub) + " --help");
        EXPECT_EQ(r.code, 0);
        EXPECT_NE(r.out.find("Exit codes"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(h.success), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("  0  ", r.out.find(h.success) + 1), std::string::npos) << r.out;
    }
}

TEST_F(Cli, InfoShowsTheFieldsAndWarnsWhenTheLibraryWillMisreadAFile) {
    // One file in each byte order, since the fields must come out the same whichever order the
    // header uses.
    const fs::path big = sample("big", 1, "64x36", "--endian big"),
                   little = sample("little", 1, "64x36", "--endian little");
    Outcome r = run("info " + q(big / frame_name(0)) + " " + q(little / frame_name(0)));
    ASSERT_EQ(r.code, 0) << r.err;
    for (const char* line :
         {"byte order   big-endian", "byte order   little-endian", "data offset  2048",
          "width        64", "height       36", "descriptor   50", "bit depth    10",
          "packing      1", "orientation  0"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << " in:\n" << r.out;
    // An ordinary file must draw no warning, or the warnings expected below would prove little.
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;

    const Bytes good = read_bytes(big / frame_name(0));
    // Each case changes one byte of a good big-endian file: at is its offset, value the new byte.
    // Orientation is a two-byte field at 768, so its low byte is at 769, and a 2 there makes the
    // whole field 2.
    const struct Case {
        const char* what;
        size_t at;
        uint8_t value;
        const char* warning;
    } cases[] = {
        {"16-bit", 803, 16, "bit depth 16 is not 10"},
        {"RGBA", 800, 51, "descriptor 51"},
        {"packed", 805, 0, "packing 0"},  // the low byte of a big-endian U16
        {"flipped", 769, 2, "orientation 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = good;
        b[c.at] = c.value;
        write_bytes(dir / "odd.dpx", b);
        r = run("info " + q(dir / "odd.dpx"));
        // A warning leaves the exit code at 0, because the header could still be read.
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_NE(r.out.find(std::string("warning: ") + c.warning), std::string::npos) << r.out;
    }
    Bytes cut = good;
    // 4000 bytes hold the 2048 before the image data and 1952 of the 9216 bytes of pixels.
    cut.resize(4000);
    write_bytes(dir / "cut.dpx", cut);
    r = run("info " + q(dir / "cut.dpx"));
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("status 6"), std::string::npos) << r.out;

    // Unreadable or non-DPX files fail the run, the readable ones still print.
    write_text(dir / "text.dpx", "plain text, long enough to be anything but DPX");
    r = run("info " + q(dir / "text.dpx") + " " + q(dir / "absent.dpx") + " " +
            q(big / frame_name(0)));
    EXPECT_EQ(r.code, 1);
    // Each bad file gets its own reason, which also shows that the first one did not end the run.
    EXPECT_NE(r.err.find("text.dpx: not DPX"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("absent.dpx: cannot open"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("width        64"), std::string::npos) << r.out;
}

TEST_F(Cli, SampleFilesAreValidDpxThatFfmpegDecodesAsTheLibraryDoes) {
    // Both must be paths and not bare names; otherwise the test stops here with a message instead
    // of failing at a command.
    ASSERT_TRUE(std::string(FFMPEG_EXECUTABLE).find('/') != std::string::npos &&
                std::string(FFPROBE_EXECUTABLE).find('/') != std::string::npos)
        << "ffmpeg and ffprobe are needed (the bootstrap installs them)";
    // The magic number tells the byte order: SDPX is big-endian, and the same four bytes reversed,
    // XPDS, are little-endian.
    const struct Case {
        const char* endian;
        const char* magic;
    } cases[] = {{"big", "SDPX"}, {"little", "XPDS"}};
    std::vector<Bytes> pictures;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endian);
        const fs::path seq = sample(c.endian, 2, "37x19", std::string("--endian ") + c.endian);
        const fs::path f = seq / frame_name(1);
        const Bytes file = read_bytes(f);
        // 2048 bytes before the image data and one 4-byte word a pixel: 2048 + 4 x 703 = 4860.
        ASSERT_EQ(file.size(), 2048 + 4 * 37 * 19u);
        EXPECT_EQ(std::string(file.begin(), file.begin() + 4), c.magic);
        // Fields a reader relies on, read at their standard offsets.
        const bool be = c.magic[0] == 'S';
        // Reads a 32-bit field in the order that the magic declares, so one list of checks serves
        // both files.
        auto u32 = [&](size_t at) {
            return be ? be32(file, at)
                      : uint32_t(file[at + 3]) << 24 | uint32_t(file[at + 2]) << 16 |
                            uint32_t(file[at + 1]) << 8 | file[at];
        };
        // Offsets 4 and 808 both say where the image data starts. The two header lengths at 24 and
        // 28 must add up to it: 1664 + 384 = 2048.
        EXPECT_EQ(u32(4), 2048u);
        EXPECT_EQ(u32(16), file.size());
        EXPECT_EQ(u32(24), 1664u);
        EXPECT_EQ(u32(28), 384u);
        // Reading the text fields as C strings relies on a zero byte closing each of them.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[8])), "V2.0");
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[36])), frame_name(1));
        const std::string created(reinterpret_cast<const char*>(&file[136]));
        EXPECT_EQ(created.size(), 23u) << created;  // YYYY:MM:DD:HH:MM:SS:LTZ
        EXPECT_EQ(u32(808), 2048u);
        EXPECT_NE(read_bytes(seq / frame_name(0)), file) << "the pattern moves";

        const std::string probe = (dir / "probe.txt").string();
        const std::string probe_cmd = std::string(FFPROBE_EXECUTABLE) +
                                      " -v error -show_entries stream=width,height,pix_fmt -of "
                                      "default=noprint_wrappers=1 " +
                                      q(f) + " >" + q(probe);
        // std::system returns only a status, so ffprobe's output goes to a file and is read back
        // from there.
        ASSERT_EQ(std::system(probe_cmd.c_str()), 0);
        const std::string shown = text_of(probe);
        // ffmpeg decodes either byte order into its native gbrp10.
        for (const char* piece : {"width=37", "height=19", "pix_fmt=gbrp10"})
            EXPECT_NE(shown.find(piece), std::string::npos) << piece << " in " << shown;

        const fs::path ref = dir / "ref.gbrp";
        const std::string decode = std::string(FFMPEG_EXECUTABLE) + " -v error -nostdin -y -i " +
                                   q(f) + " -f rawvideo -pix_fmt gbrp10le " + q(ref);
        ASSERT_EQ(std::system(decode.c_str()), 0);
        const Bytes planes = read_bytes(ref);  // G, B, R planes of 16-bit little-endian samples
        // RGB24 is neither converted to YCbCr nor marked, so its bytes can be held directly
        // against the decoded samples.
        const Bytes ours = direct({f}, 0, 0, 0, format_rgb24).bytes;
        const size_t n = 37 * 19;
        ASSERT_EQ(planes.size(), 6 * n);
        ASSERT_EQ(ours.size(), 3 * n);
        // Counted and checked once after the loop, so a wrong decode gives one figure instead of
        // up to 2109 messages.
        size_t mismatches = 0;
        for (size_t i = 0; i < n; ++i)
            for (size_t ch = 0; ch < 3; ++ch) {
                // Red (0) is plane 2, green (1) plane 0 and blue (2) plane 1.
                const size_t plane = ch == 0 ? 2 : ch - 1;  // R, G, B from G, B, R
                const size_t at = 2 * (plane * n + i);
                // The 10-bit sample is joined low byte first, then loses its two lowest bits
                // without rounding: 1023 becomes 255 and 515 becomes 128.
                mismatches += ours[3 * i + ch] != ((planes[at] | planes[at + 1] << 8) >> 2);
            }
        EXPECT_EQ(mismatches, 0u);
        pictures.push_back(ours);
    }
    // A reader that shares the writer's byte-order mistake would agree with
    // it above; the two orders must still carry one picture.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0], pictures[1]);
}

}  // namespace
