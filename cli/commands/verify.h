#pragma once
// `dpx2raw verify OUT --framemd5 FILE`: the archive's periodic check that
// an output still holds the frames its framemd5 list says, re-hashed frame
// by frame in bounded pieces.

#include <string>

namespace dpxcli {

struct VerifyOptions {
    std::string output;    // OUT: raw frames or a Y4M stream
    std::string framemd5;  // FILE
    bool json = false;     // the verdict as one JSON object
};

// Prints the verdict: 0 when every frame matches, 1 at a Y4M stream header
// that is not the one FILE calls for, at the first frame that differs or
// when OUT holds fewer or more frames than FILE lists, 2 when FILE is not
// framemd5, OUT cannot be read or memory runs short.
int run_verify(const VerifyOptions& options);

}  // namespace dpxcli
