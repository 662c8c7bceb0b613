#include "output/output_hold.h"

#include <mutex>
#include <unordered_set>

#include "common/file_id.h"
#include "output/output_hold_platform.h"

namespace dpxcli {

namespace {

// The files this process holds: a second open of one of them (the list
// named as the output) would otherwise find it busy.
std::mutex held_mutex;
std::unordered_set<FileId, FileIdHash> held_ids;

}  // namespace

Hold hold_file(std::FILE* file) {
    FileId id;
    if (!is_regular(file) || !file_id_of(file, id)) return Hold::not_held;
    const std::lock_guard<std::mutex> guard(held_mutex);
    if (held_ids.count(id)) return Hold::not_held;
    bool none = false, reader = false;
    if (!lock_hold_byte(file, none, reader))
        return none ? Hold::not_held : reader ? Hold::reader : Hold::busy;
    held_ids.insert(id);
    return Hold::held;
}

void let_go_of_file(std::FILE* file) {
    FileId id;
    if (!file_id_of(file, id)) return;
    const std::lock_guard<std::mutex> guard(held_mutex);
    if (held_ids.erase(id) == 0) return;
    unlock_hold_byte(file);
}

}  // namespace dpxcli
