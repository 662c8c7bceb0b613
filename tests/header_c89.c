/* The public header as a C89 or C99 host includes it: compiled by a test with
 * -pedantic-errors, never linked. */
#include "dpx2raw.h"

int dpx2raw_header_check(void);

int dpx2raw_header_check(void) {
    return dpx2raw_status_name(status_ok)[0] == 's' && DPX2RAW_VERSION >= 0 &&
           dpx2raw_stack_room > 0;
}
