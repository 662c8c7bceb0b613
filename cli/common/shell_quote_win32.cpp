#include "common/shell_quote.h"

#include "common/shown_name.h"

namespace dpxcli {

std::string shell_word(const std::string& s, PrintedTo) { return shell_quote_cmd(s); }

std::string no_shell_word(const std::string& s, const std::string& shown, PrintedTo) {
    if (shows_as_is(s)) return "cmd expands the % or ! in " + shown + ", even in quotes; rename it";
    return shown + " holds bytes shown as \\xNN, which no command line can give";
}

}  // namespace dpxcli
