#include "plan/planned_outputs.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "common/file_id.h"
#include "common/output_format.h"
#include "common/paths.h"
#include "plan/output_names.h"

namespace dpxcli {

namespace fs = std::filesystem;

namespace {

using FileIds = std::unordered_set<FileId, FileIdHash>;

// The input frames, each once, by the file they are.
FileIds ids_of(const std::vector<fs::path>& frames) {
    FileIds ids;
    FileId id;
    for (const fs::path& f : frames)
        if (file_id_of(f, id)) ids.insert(id);
    return ids;
}

// Why a name that could not be made afresh is refused. The name is looked
// at again only to say what is there: nothing is opened through it.
std::string exists_message(const std::string& name, const FileIds& inputs) {
    std::error_code ec;
    if (fs::is_directory(fs::u8path(name), ec)) return "the output " + name + " is a directory";
    FileId id;
    if (file_id_of(fs::u8path(name), id) && inputs.count(id))
        return "the output " + name + " is also an input frame";
    return exists_refusal(name);
}

// Opens one name into `outputs`; returns the refusal, or empty.
std::string open_one(const std::string& name, OutputMode mode, const FileIds& inputs,
                     PlannedOutputs& outputs) {
    auto out = std::make_shared<Output>();
    std::string error;
    FileId id;
    switch (out->open(name, mode, error)) {
        case OutputOpen::opened:
            if (out->id(id) && inputs.count(id))
                return "the output " + name + " is also an input frame";
            outputs[name] = {std::move(out), {}};
            return {};
        case OutputOpen::exists: return exists_message(name, inputs);
        case OutputOpen::directory: return "the output " + name + " is a directory";
        case OutputOpen::link:
            return "the output " + name +
                   " is a symbolic link, which --append and --resume do not follow: name the "
                   "file it points to";
        case OutputOpen::terminal:
            return "refusing to write raw video to the terminal " + name +
                   ": name a file, or pipe -o - into a program";
        case OutputOpen::busy:
            return "another run is writing the output " + name +
                   ": let it end first, or name another output";
        case OutputOpen::read_locked:
            return "a reader of the output " + name +
                   " holds a read lock where a run holds the file it writes, so this run cannot "
                   "hold it: find who reads it (fuser, lsof), or name another output";
        case OutputOpen::interrupted:
        case OutputOpen::failed: break;
    }
    outputs[name] = {nullptr, error};
    return {};
}

}  // namespace

OutputMode output_mode(const ConvertOptions& o) {
    if (o.overwrite) return OutputMode::overwrite;
    if (o.append || o.resume) return OutputMode::continue_file;
    return OutputMode::create_new;
}

std::string open_planned_outputs(const std::vector<std::string>& names,
                                 const std::vector<fs::path>& frames, const ConvertOptions& o,
                                 PlannedOutputs& outputs) {
    const FileIds inputs = ids_of(frames);
    const OutputMode mode = output_mode(o);
    for (const std::string& name : names) {
        if (name.empty() || outputs.count(name)) continue;
        if (std::string error = open_one(name, mode, inputs, outputs); !error.empty()) {
            outputs.clear();
            return error;
        }
    }
    return {};
}

std::string suffix_room_refusal(const ConvertOptions& o) {
    if (!o.size_suffix) return {};
    const std::string tail = o.output.substr(dpx2raw::size_suffix_position(o.output.size()));
    const bool crosses = std::any_of(tail.begin(), tail.end(), is_separator);
    if (!crosses) return {};
    return "--size-suffix goes before the last four characters of the output name, which in " +
           o.output +
           " reach into its folder: give a file name with a 4-character extension (such as "
           "out.yuv) or a longer file name";
}

}  // namespace dpxcli
