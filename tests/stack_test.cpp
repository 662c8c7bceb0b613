// convert on a host thread with exactly dpx2raw_stack_room bytes of stack,
// the figure the header promises: every layout, kept, scaled, cropped and
// aligned, at odd, mid and HD sizes, with every kernel table this processor
// runs. Each frame must equal the one the same call writes on this thread.

#if defined(_WIN32)
#include <windows.h>
#else
#include <pthread.h>
#endif

#include <string>

#include "call/convert.h"
#include "call/kernels.h"
#include "test_util.h"

using namespace dpxtest;

namespace {

struct Job {
    const dpx2raw::Kernels* kernels;
    std::string input, output;
    int32_t flags, th, tw, format;
    int32_t status = 0;
};

void run_job(Job& j) {
    std::vector<char> buf(j.output.size() + 1 + dpx2raw_suffix_room, '\0');
    j.output.copy(buf.data(), j.output.size());
    int32_t w = 0, h = 0;
    j.status = dpx2raw::convert_using(*j.kernels, j.input.c_str(), buf.data(), j.flags, j.th, j.tw,
                                      j.format, &w, &h);
}

#if defined(_WIN32)
DWORD WINAPI job_thread(void* p) {
    run_job(*static_cast<Job*>(p));
    return 0;
}
#else
void* job_thread(void* p) {
    run_job(*static_cast<Job*>(p));
    return nullptr;
}
#endif

// Runs the job on a new thread whose whole stack is `bytes`; false when no
// such thread could be made.
bool run_on_small_stack(Job& j, size_t bytes) {
#if defined(_WIN32)
    // A reservation, not a commit: otherwise the stack is the program's
    // default, however small the number given.
    HANDLE t =
        CreateThread(nullptr, bytes, job_thread, &j, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!t) return false;
    WaitForSingleObject(t, INFINITE);
    CloseHandle(t);
    return true;
#else
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    pthread_t t;
    const bool made = pthread_attr_setstacksize(&attr, bytes) == 0 &&
                      pthread_create(&t, &attr, job_thread, &j) == 0;
    pthread_attr_destroy(&attr);
    if (made) pthread_join(t, nullptr);
    return made;
#endif
}

class Stack : public TempDirTest {};

TEST_F(Stack, EveryCallRunsOnAThreadWithTheStatedStack) {
    const struct {
        uint32_t w, h;
        int32_t flags, th, tw;
    } cases[] = {
        {37, 19, 0, 0, 0},                        // odd, no mark
        {353, 289, 0, 0, 0},                      // the mark
        {1920, 1080, 0, 0, 0},                    // HD: the mark and the badge
        {353, 289, 0, 150, 200},                  // scaled down
        {1280, 720, 0, 1080, 1920},               // scaled up to HD
        {37, 19, 0, 1, 80},                       // one row
        {1280, 720, flag_centre_crop, 576, 704},  // cropped
        {353, 289, flag_align16, 0, 0},           // aligned, scaled
        {1280, 720, flag_align16 | flag_centre_crop, 500, 300},
        {37, 19, flag_size_suffix, 0, 0},
    };
    const dpx2raw::Kernels* tables[3];
    const int n = dpx2raw::available_kernels(tables);
    int index = 0;
    for (const auto& c : cases) {
        const std::string in = pattern_dpx("in.dpx", c.w, c.h, index % 2 == 0);
        for (const int32_t format : {format_yuv444, format_yuv420, format_rgb24})
            for (int k = 0; k < n; ++k, ++index) {
                SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " to " +
                             std::to_string(c.tw) + "x" + std::to_string(c.th) + " flags " +
                             std::to_string(c.flags) + " format " + std::to_string(format) + ", " +
                             tables[k]->name + " kernels");
                Job small{tables[k], in, path("small.raw"), c.flags, c.th, c.tw, format};
                Job plain{tables[k], in, path("here.raw"), c.flags, c.th, c.tw, format};
                ASSERT_TRUE(run_on_small_stack(small, dpx2raw_stack_room));
                run_job(plain);
                EXPECT_EQ(small.status, status_ok);
                EXPECT_EQ(plain.status, status_ok);
                const char* name = c.flags & flag_size_suffix ? "_37X19.raw" : ".raw";
                EXPECT_EQ(read_bytes(path(std::string("small") + name)),
                          read_bytes(path(std::string("here") + name)));
                EXPECT_GT(file_size(path(std::string("here") + name)), 0);
                std::remove(path(std::string("small") + name).c_str());
                std::remove(path(std::string("here") + name).c_str());
            }
    }
}

}  // namespace
