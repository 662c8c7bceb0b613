#pragma once
// Quoting a file name for the commands the summary prints (ffplay and
// ffmpeg), so that any shell the command is pasted into reads back the
// same name, and no shell reads any of it as code.

#include <string>

namespace dpxcli {

// Where a printed command goes: to a terminal, which shows a byte it would
// act on escaped as \xNN (a word holding one would name another file), or
// into JSON text, which carries every character but no byte that is not
// UTF-8.
enum class PrintedTo { terminal, json };

// A word every POSIX shell (dash, bash, busybox sh, ksh, mksh, zsh) reads
// back as `s`: `s` itself when it is plain, else `s` in single quotes with
// '\'' for each quote. Between single quotes every byte but NUL, which no
// name holds, is itself, newlines and controls too.
std::string shell_quote_posix(const std::string& s);

// A word cmd.exe reads back as `s`, or empty when there is none: cmd
// expands % (and ! with delayed expansion) even between double quotes, and
// no command line can give it a control byte.
std::string shell_quote_cmd(const std::string& s);

// The word for the shell of the platform the tool runs on, printed to
// `to`; empty when no word printed there names `s`.
std::string shell_word(const std::string& s, PrintedTo to);

// Why shell_word(s, to) is empty, said of the name as `shown`.
std::string no_shell_word(const std::string& s, const std::string& shown, PrintedTo to);

}  // namespace dpxcli
