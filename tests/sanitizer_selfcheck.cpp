// A deliberate fault for each sanitizer the build claims to have: the test
// passes only when the sanitizer reports it, so a build that silently lost
// its instrumentation cannot pass the sanitizer run.

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    if (std::strcmp(argv[1], "address") == 0) {
        auto block = std::make_unique<volatile char[]>(16);
        volatile std::size_t i = 16;
        return block[i];  // one past the end
    }
    if (std::strcmp(argv[1], "undefined") == 0) {
        volatile int big = 0x7fffffff;
        std::printf("%d\n", big + 1);  // signed overflow
        return 0;
    }
    return 2;
}
