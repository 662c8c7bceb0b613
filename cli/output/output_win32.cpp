#include "output/output.h"

#include <algorithm>
#include <cstdint>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <windows.h>

#include "output/output_platform.h"
#include "output/write_failure.h"

namespace dpxcli {

void write_stdout_as_bytes() { _setmode(_fileno(stdout), _O_BINARY); }

int64_t Output::length() const {
    struct _stat64 st;
    if (_fstat64(_fileno(file_.file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) return -1;
    return int64_t(st.st_size);
}

Output::Wrote Output::write(const uint8_t* data, size_t n) {
    // Straight to the handle, piece by piece: a call that takes part of a
    // piece (a disk filling up) is followed by one that fails, and the
    // error that one leaves tells a full disk from a closed pipe, which
    // the C runtime's errno does not.
    const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file_.file)));
    LARGE_INTEGER zero{};
    if (GetFileType(h) == FILE_TYPE_DISK && !SetFilePointerEx(h, zero, nullptr, FILE_END))
        return Wrote::short_write;  // appending, as the stream was opened
    while (n > 0) {
        const DWORD piece = DWORD(std::min<size_t>(n, size_t(1) << 30));
        DWORD k = 0;
        if (!WriteFile(h, data, piece, &k, nullptr))
            return reader_went_away(GetLastError()) ? Wrote::reader_gone : Wrote::short_write;
        if (k == 0) return Wrote::short_write;
        data += k;
        n -= k;
        bytes_out_ += k;
    }
    used_ = true;
    return Wrote::whole;
}

bool Output::cut_to(int64_t length) {
    std::clearerr(file_.file);
    used_ = used_ && length > 0;
    return _chsize_s(_fileno(file_.file), length) == 0 &&
           _fseeki64(file_.file, length, SEEK_SET) == 0;
}

bool is_stdout_file(const std::string&) { return false; }

void ignore_write_signals() {}

}  // namespace dpxcli
