// The stack protector's guard and its failure path for the Windows builds.
// GCC's own (libssp) seeds its guard through ADVAPI32.dll, which the DLL must
// not import; these need KERNEL32.dll alone. Built without the protector, so
// the seeding runs before any protected frame exists and checks nothing.

#include <windows.h>

#include <cstdint>

extern "C" {

// A fixed value until the seed runs, so a frame protected before it still
// matches the value it saved.
std::uintptr_t __stack_chk_guard = std::uintptr_t(0x2f8a6b1d59c3e407ull);

// A smashed stack ends the process at once: nothing of it can be trusted to
// unwind or to run a handler.
[[noreturn]] void __stack_chk_fail() {
    TerminateProcess(GetCurrentProcess(), 0xC0000409);  // STATUS_STACK_BUFFER_OVERRUN
    for (;;) {
    }
}
}

namespace {

// Runs while the module loads, before its own code: a counter that moves
// every few nanoseconds, the process and thread ids and an address that
// address-space randomisation moves. Never 0, so a string copy cannot
// forge it with its terminator alone.
__attribute__((constructor)) void seed_stack_guard() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    std::uintptr_t g = std::uintptr_t(now.QuadPart) ^ std::uintptr_t(GetTickCount64()) ^
                       (std::uintptr_t(GetCurrentProcessId()) << 16) ^
                       (std::uintptr_t(GetCurrentThreadId()) << 8) ^
                       reinterpret_cast<std::uintptr_t>(&now);
    if (g == 0) g = std::uintptr_t(0x2f8a6b1d59c3e407ull);
    __stack_chk_guard = g;
}

}  // namespace
