#pragma once
// Whether a path needs the wide calls to open on Windows.

namespace dpx2raw {

// True when s is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF) and holds at least one byte above 0x7F.
bool is_utf8_beyond_ascii(const char* s);

}  // namespace dpx2raw
