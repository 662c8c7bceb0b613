#include "report/output_commands.h"

#include <string_view>

#include "common/ascii_case.h"
#include "common/paths.h"
#include "common/shell_quote.h"
#include "input/video_fields.h"

namespace dpxcli {

namespace {

bool playable(const OutputTally& t) { return !t.mixed_sizes && t.name != "-"; }

// The options before the file's name: the demuxer, the tags given, and for
// raw frames what the file cannot say itself, the layout, rate and size (a
// Y4M stream's header carries those). The size comes right before the
// name, where scripts that read the view command find it.
std::string input_of(const OutputTally& t, const OutputCommands& run, const std::string& tags) {
    if (run.y4m) return " -f yuv4mpegpipe" + tags;
    return " -f rawvideo -pixel_format " + std::string(run.layout.pix_fmt) + " -framerate " +
           run.rate + tags + " -video_size " + std::to_string(t.width) + "x" +
           std::to_string(t.height);
}

// ffmpeg and ffplay read a name that starts with "proto:" (concat:a|b,
// pipe:) through that protocol, and one that starts with '-' as an option;
// "file:" makes any name a file's. Empty when the shell has no word for it.
std::string as_argument(const std::string& name, PrintedTo to) {
    return shell_word("file:" + name, to);
}

bool is_mkv(std::string_view extension) { return iequals_ascii(extension, ".mkv"); }

}  // namespace

OutputCommands output_commands(const ConvertPlan& plan) {
    // The rate the frames were written at, the one a Y4M header gives.
    OutputCommands run{plan.layout, plan.y4m, plan.fps.text(), {}};
    std::optional<VideoFields> fields;
    if (!plan.frames.empty()) fields = read_video_fields(plan.frames.front());
    run.tags = colour_tags(plan.layout.value, fields ? fields->transfer : std::nullopt,
                           fields ? fields->colorimetric : std::nullopt);
    return run;
}

std::string view_command(const OutputTally& t, const OutputCommands& run, PrintedTo to) {
    const std::string name = as_argument(t.name, to);
    if (!playable(t) || name.empty()) return {};
    // The tags go in as the decoder's options, so the player converts to
    // RGB with the right matrix.
    return "ffplay" + input_of(t, run, ffmpeg_tag_options(run.tags)) + " " + name;
}

std::string encode_command(const OutputTally& t, const OutputCommands& run, PrintedTo to) {
    // The encoded name is the output's up to its extension, so it has a
    // word wherever the output has one.
    const std::string name = as_argument(t.name, to);
    if (!playable(t) || name.empty()) return {};
    const std::string tags = ffmpeg_tag_options(run.tags);
    // A raw input's decoder takes the tags too, so the frames are tagged on
    // their way to the encoder; the encoder's own options record them in
    // the stream whatever ffmpeg passes on.
    return "ffmpeg" + input_of(t, run, run.y4m ? std::string() : tags) + " -i " + name +
           " -c:v ffv1" + tags + " " + as_argument(encoded_name(t.name), to);
}

std::string encoded_name(const std::string& output) {
    size_t base = output.size();
    while (base > 0 && !is_separator(output[base - 1])) --base;
    const size_t dot = output.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string::npos || dot <= base || is_mkv(std::string_view(output).substr(dot)))
        return output + ".mkv";
    return output.substr(0, dot) + ".mkv";
}

}  // namespace dpxcli
