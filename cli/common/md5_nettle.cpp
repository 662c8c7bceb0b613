// MD5 through nettle, on every system but Windows.

#include <nettle/md5.h>

#include <new>

#include "common/md5.h"

namespace dpxcli {

struct Md5::State {
    md5_ctx ctx;
};

Md5::State& Md5::state() { return *std::launder(reinterpret_cast<State*>(storage_)); }

Md5::Md5() {
    static_assert(sizeof(State) <= sizeof(storage_) && alignof(State) <= 16);
    md5_init(&(new (storage_) State)->ctx);
}

Md5::~Md5() { state().~State(); }

void Md5::update(const uint8_t* data, size_t n) { md5_update(&state().ctx, n, data); }

Md5Digest Md5::finish() {
    Md5Digest d{};
    // nettle's digest call starts the context anew, as finish() promises.
    md5_digest(&state().ctx, d.size(), d.data());
    return d;
}

}  // namespace dpxcli
