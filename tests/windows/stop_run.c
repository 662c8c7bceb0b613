/* Starts the tool as a Windows user would, waits until a file it writes
 * holds at least a given number of bytes, then stops it the ways Windows
 * does: a console control event (Ctrl+C, Ctrl+Break, the console closed,
 * logoff, shutdown) or TerminateProcess, which is what closing a window
 * or `taskkill /f` comes to. Or it holds the run still there while a second run starts,
 * ends and is checked against it.
 *
 *   stop_run TEMP MODE FILE BYTES PROGRAM [ARGS...]
 *     MODE: none (no stop), ctrl-c, break, close, logoff, shutdown, kill
 *   stop_run TEMP pause FILE BYTES PROGRAM [ARGS...] -- PROGRAM2 [ARGS2...]
 *
 * TEMP is the temporary folder the runs get. Prints "stopped" ("held"
 * with pause) or "ended before the stop" (the file never grew that far),
 * and with pause the second run's exit code and whether the first run's
 * temporary files were all still there after it; exits with the (first)
 * run's exit code, or 120 when a run cannot be started or stopped. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>
/* windows.h first. */
#include <shellapi.h>
#include <tlhelp32.h>

enum { failed = 120, line_room = 32768 };

/* Appends one argument to a command line as CommandLineToArgvW reads it
 * back: in quotes, with quotes escaped and the backslashes before them
 * doubled. */
static int append_argument(wchar_t* line, size_t room, const wchar_t* arg) {
    size_t n = wcslen(line);
    if (n && n < room) line[n++] = L' ';
    if (n < room) line[n++] = L'"';
    for (const wchar_t* c = arg;; ++c) {
        size_t slashes = 0;
        while (*c == L'\\') ++slashes, ++c;
        /* Before a quote or the closing quote, each backslash counts double. */
        const size_t copies = *c == L'"' || *c == 0 ? 2 * slashes : slashes;
        for (size_t k = 0; k < copies && n < room; ++k) line[n++] = L'\\';
        if (*c == 0) break;
        if (*c == L'"' && n < room) line[n++] = L'\\';
        if (n < room) line[n++] = *c;
    }
    if (n + 1 >= room) return 0;
    line[n++] = L'"';
    line[n] = 0;
    return 1;
}

/* A path from the Unix side (/work/...) as Wine's Z: drive names it. */
static void native_path(wchar_t* path) {
    if (path[0] != L'/') return;
    memmove(path + 2, path, (wcslen(path) + 1) * sizeof *path);
    path[0] = L'Z';
    path[1] = L':';
    for (wchar_t* c = path; *c; ++c)
        if (*c == L'/') *c = L'\\';
}

static long long size_of(const wchar_t* file) {
    WIN32_FILE_ATTRIBUTE_DATA d;
    if (!GetFileAttributesExW(file, GetFileExInfoStandard, &d)) return -1;
    return (long long)d.nFileSizeHigh << 32 | d.nFileSizeLow;
}

/* Polls the file until it holds `bytes`, for a minute at most; 0 when the
 * process ends first or the minute runs out. */
static int wait_for_bytes(HANDLE process, const wchar_t* file, long long bytes) {
    const ULONGLONG deadline = GetTickCount64() + 60000;
    while (GetTickCount64() < deadline) {
        if (size_of(file) >= bytes) return 1;
        if (WaitForSingleObject(process, 5) == WAIT_OBJECT_0) return 0;
    }
    return 0;
}

/* Delivers a console control event to the process as the console does:
 * a thread of its own that starts at CtrlRoutine, which calls the
 * process's handlers. (GenerateConsoleCtrlEvent needs a console, which a
 * headless Wine does not give.) The address is the same in every process
 * of one build. After a close event the system ends the process once the
 * handler returns, or 5 s after the event (likewise after logoff and
 * shutdown): so does this. */
static int send_event(const PROCESS_INFORMATION* pi, DWORD event) {
    FARPROC routine = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "CtrlRoutine");
    if (!routine) routine = GetProcAddress(GetModuleHandleW(L"kernelbase.dll"), "CtrlRoutine");
    if (!routine) return 0;
    HANDLE thread =
        CreateRemoteThread(pi->hProcess, NULL, 0, (LPTHREAD_START_ROUTINE)(void*)routine,
                           (void*)(DWORD_PTR)event, 0, NULL);
    if (!thread) return 0;
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) {
        const HANDLE both[2] = {thread, pi->hProcess};
        WaitForMultipleObjects(2, both, FALSE, 5000);
        /* CtrlRoutine gives 1 once a handler took the event and returned;
         * a thread the process's own exit ended gives its exit code. */
        DWORD routine_code = STILL_ACTIVE;
        GetExitCodeThread(thread, &routine_code);
        if (routine_code == STILL_ACTIVE || routine_code == 1)
            TerminateProcess(pi->hProcess, 0xC000013A); /* STATUS_CONTROL_C_EXIT */
    }
    CloseHandle(thread);
    return 1;
}

/* Suspends or resumes every thread of a process, as SIGSTOP and SIGCONT
 * do on Linux. */
static int hold(DWORD pid, int still) {
    HANDLE snap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snap == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 t;
    t.dwSize = sizeof t;
    int held = 0;
    for (BOOL more = Thread32First(snap, &t); more; more = Thread32Next(snap, &t)) {
        if (t.th32OwnerProcessID != pid) continue;
        HANDLE h = OpenThread(THREAD_SUSPEND_RESUME, FALSE, t.th32ThreadID);
        if (!h) continue;
        held += (still ? SuspendThread(h) : ResumeThread(h)) != (DWORD)-1;
        CloseHandle(h);
    }
    CloseHandle(snap);
    return held > 0;
}

/* Starts a command line (argv[first] onwards, up to `end`); 0 on failure. */
static int start(wchar_t** argv, int first, int end, PROCESS_INFORMATION* pi) {
    static wchar_t program[line_room], line[line_room];
    if (first >= end || wcslen(argv[first]) + 3 > line_room) return 0;
    wcscpy(program, argv[first]);
    native_path(program);
    line[0] = 0;
    for (int k = first; k < end; ++k)
        if (!append_argument(line, line_room, k == first ? program : argv[k])) return 0;
    STARTUPINFOW si;
    memset(&si, 0, sizeof si);
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    si.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    if (CreateProcessW(program, line, NULL, NULL, TRUE, 0, NULL, NULL, &si, pi)) return 1;
    fprintf(stderr, "stop_run: cannot start %ls: error %lu\n", program, GetLastError());
    return 0;
}

/* Waits up to two minutes for a process to end: its exit code, or
 * `failed`. */
static DWORD ended(const PROCESS_INFORMATION* pi) {
    DWORD code = failed;
    if (WaitForSingleObject(pi->hProcess, 120000) != WAIT_OBJECT_0) {
        fprintf(stderr, "stop_run: a run did not end within two minutes\n");
        TerminateProcess(pi->hProcess, failed);
        return failed;
    }
    GetExitCodeProcess(pi->hProcess, &code);
    return code;
}

/* The names of the frame files in the temporary folder, one a line. */
static void frame_files(const wchar_t* temp, wchar_t* names, size_t room) {
    wchar_t pattern[MAX_PATH + 32];
    swprintf(pattern, MAX_PATH + 32, L"%ls\\dpx2raw-frame-*", temp);
    names[0] = 0;
    WIN32_FIND_DATAW d;
    HANDLE f = FindFirstFileW(pattern, &d);
    if (f == INVALID_HANDLE_VALUE) return;
    do {
        if (wcslen(names) + wcslen(d.cFileName) + 2 < room) {
            wcscat(names, d.cFileName);
            wcscat(names, L"\n");
        }
    } while (FindNextFileW(f, &d));
    FindClose(f);
}

/* Holds the first run still, runs the second to its end beside it, and
 * says whether the first run's temporary files all outlived it. */
static int run_beside(const PROCESS_INFORMATION* first, const wchar_t* temp, wchar_t** argv,
                      int from, int end) {
    static wchar_t before[line_room], after[line_room];
    if (!hold(first->dwProcessId, 1)) return 0;
    frame_files(temp, before, line_room);
    PROCESS_INFORMATION second;
    const int started = start(argv, from, end, &second);
    const DWORD code = started ? ended(&second) : failed;
    frame_files(temp, after, line_room);
    int kept = before[0] != 0;
    for (wchar_t *name = before, *next; kept && *name; name = next + 1) {
        next = wcschr(name, L'\n');
        *next = 0;
        kept = wcsstr(after, name) != NULL;
    }
    printf("second run: exit %lu; the first run's temporary files %s\n", code,
           kept ? "all kept" : "not all kept");
    return hold(first->dwProcessId, 0) && started;
}

static int stop(const PROCESS_INFORMATION* pi, const wchar_t* how) {
    static const struct {
        const wchar_t* name;
        DWORD event;
    } events[] = {{L"ctrl-c", CTRL_C_EVENT},
                  {L"break", CTRL_BREAK_EVENT},
                  {L"close", CTRL_CLOSE_EVENT},
                  {L"logoff", CTRL_LOGOFF_EVENT},
                  {L"shutdown", CTRL_SHUTDOWN_EVENT}};
    if (wcscmp(how, L"kill") == 0) return TerminateProcess(pi->hProcess, 137) != 0;
    for (size_t k = 0; k < sizeof events / sizeof events[0]; ++k)
        if (wcscmp(how, events[k].name) == 0) return send_event(pi, events[k].event);
    return 0;
}

int main(void) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    /* pause last */
    static const wchar_t* const modes[] = {L"none",   L"ctrl-c",   L"break", L"close",
                                           L"logoff", L"shutdown", L"kill",  L"pause"};
    enum { mode_count = sizeof modes / sizeof modes[0], pause = mode_count - 1 };
    int mode = -1;
    for (int k = 0; argv && argc >= 6 && k < mode_count; ++k)
        if (wcscmp(argv[2], modes[k]) == 0) mode = k;
    int end = argc;
    for (int k = 5; k < argc; ++k)
        if (wcscmp(argv[k], L"--") == 0 && end == argc) end = k;
    if (mode < 0 || (mode == pause) != (end < argc)) {
        fprintf(stderr,
                "usage: stop_run TEMP MODE FILE BYTES PROGRAM [ARGS...] "
                "[-- PROGRAM2 [ARGS2...]]\n");
        return failed;
    }
    static wchar_t temp[MAX_PATH];
    if (wcslen(argv[1]) + 3 > MAX_PATH) return failed;
    wcscpy(temp, argv[1]);
    native_path(temp);
    SetEnvironmentVariableW(L"TEMP", temp);
    SetEnvironmentVariableW(L"TMP", temp);
    PROCESS_INFORMATION pi;
    if (!start(argv, 5, end, &pi)) return failed;
    if (mode == 0) return (int)ended(&pi);
    const int reached = wait_for_bytes(pi.hProcess, argv[3], wcstoll(argv[4], NULL, 10));
    const int done = !reached || (mode == pause ? run_beside(&pi, temp, argv, end + 1, argc)
                                                : stop(&pi, modes[mode]));
    if (!done) {
        fprintf(stderr, "stop_run: cannot stop the run: error %lu\n", GetLastError());
        TerminateProcess(pi.hProcess, failed);
    }
    const DWORD code = ended(&pi);
    printf("%s\n", !reached ? "ended before the stop" : mode == pause ? "held" : "stopped");
    return (int)code;
}
