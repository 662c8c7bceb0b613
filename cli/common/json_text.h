#pragma once
// The tool's JSON as it prints it, for every command's --json: one line a
// terminal only draws, from which a script gets every name back exactly.
//
// A string that is not UTF-8 (a file name is bytes) shows each stray byte
// as U+FFFD and comes with its exact bytes, in lower-case hex, under its
// key with "_hex" added: "output" beside "output_hex". Only such a
// string gets one, so the JSON of every other name stays as it was. The
// characters that could drive a terminal or reorder what it shows (DEL,
// the C1 controls, the bidi marks) and the line and paragraph separators
// some readers of JSON take for ends of lines are written as \uXXXX.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace dpxcli {

// `j` as one line of JSON text, by the rules above.
std::string json_text(const nlohmann::json& j);
std::string json_text(const nlohmann::ordered_json& j);

// `dumped` (JSON text in UTF-8) with each of those characters written as
// \uXXXX. They are no part of JSON's own syntax, so each is in a string.
std::string escape_controls(std::string_view dumped);

// `bytes` in lower-case hex, two digits a byte, as `xxd -r -p` reads it.
std::string hex_of(std::string_view bytes);

}  // namespace dpxcli
