#include "commands/plan_cmd.h"

#include <nlohmann/json.hpp>

#include <iostream>

#include "common/json_text.h"
#include "common/shown_name.h"
#include "plan/convert_options.h"

namespace dpxcli {

namespace {

std::string range_of(const Chunk& c) {
    return std::to_string(c.first) + "-" + std::to_string(c.last);
}

// The keys scripts and the cluster recipes read, in a fixed order.
void print_json(const ChunkPlan& p, std::ostream& os) {
    nlohmann::ordered_json chunks = nlohmann::ordered_json::array();
    for (size_t i = 0; i < p.chunks.size(); ++i) {
        const Chunk& c = p.chunks[i];
        chunks.push_back({{"index", i},
                          {"first", c.first},
                          {"last", c.last},
                          {"frames", c.frames},
                          {"bytes", c.bytes},
                          {"range", range_of(c)}});
    }
    const nlohmann::ordered_json j = {{"frames", p.frames},
                                      {"chunk", p.chunk},
                                      {"frame_bytes", p.frame_bytes},
                                      {"bytes", p.bytes},
                                      {"chunks", std::move(chunks)}};
    os << json_text(j) << '\n';
}

}  // namespace

int run_plan_command(const PlanOptions& o) {
    const ChunkPlan p = plan_chunks(o);
    if (!p.inferred.empty()) std::cerr << "dpx2raw plan: " << shown_name(p.inferred) << '\n';
    if (!p.error.empty()) {
        std::cerr << "dpx2raw plan: " << shown_name(p.error) << '\n';
        return p.exit_code;
    }
    if (o.json) {
        print_json(p, std::cout);
    } else {
        for (const Chunk& c : p.chunks) std::cout << range_of(c) << '\n';
    }
    std::cout.flush();
    return std::cout ? exit_ok : exit_frame_failed;
}

}  // namespace dpxcli
