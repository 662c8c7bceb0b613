// MD5 through BCrypt, on Windows.

#include <windows.h>

#include <bcrypt.h>
#include <new>
#include <stdexcept>

#include "common/md5.h"

namespace dpxcli {

// One provider and one hash object; finish() makes the next hash object.
struct Md5::State {
    BCRYPT_ALG_HANDLE alg = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;

    void start() {
        if (BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) < 0)
            throw std::runtime_error("cannot start an MD5 hash");
    }
    ~State() {
        if (hash) BCryptDestroyHash(hash);
        if (alg) BCryptCloseAlgorithmProvider(alg, 0);
    }
};

Md5::State& Md5::state() { return *std::launder(reinterpret_cast<State*>(storage_)); }

Md5::Md5() {
    static_assert(sizeof(State) <= sizeof(storage_) && alignof(State) <= 16);
    State* s = new (storage_) State;
    try {
        if (BCryptOpenAlgorithmProvider(&s->alg, BCRYPT_MD5_ALGORITHM, nullptr, 0) < 0)
            throw std::runtime_error("MD5 is not available");
        s->start();
    } catch (...) {
        s->~State();
        throw;
    }
}

Md5::~Md5() { state().~State(); }

void Md5::update(const uint8_t* data, size_t n) {
    // BCryptHashData takes at most 4 GiB at once.
    while (n > 0) {
        const ULONG k = ULONG(n > 0x40000000u ? 0x40000000u : n);
        BCryptHashData(state().hash, const_cast<PUCHAR>(data), k, 0);
        data += k;
        n -= k;
    }
}

Md5Digest Md5::finish() {
    Md5Digest d{};
    BCryptFinishHash(state().hash, d.data(), ULONG(d.size()), 0);
    BCryptDestroyHash(state().hash);
    state().hash = nullptr;
    state().start();
    return d;
}

}  // namespace dpxcli
