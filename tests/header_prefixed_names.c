/* A C89 or C99 host whose own names clash with the header's short ones: it
 * leaves them out and uses the prefixed names alone. Compiled by a test with
 * -pedantic-errors, never linked. */
#define DPX2RAW_NO_SHORT_NAMES
#include "dpx2raw.h"

/* The host's own, which the header must not declare. */
static const int status_ok = 0;
enum { format_rgb24 = 7, flag_align16 = 9 };
typedef double ConvertStatus;

/* A negative array size stops the compile when a value drifts. */
typedef char flag_values[(DPX2RAW_FLAG_ALIGN16 == 1 && DPX2RAW_FLAG_CENTRE_CROP == 2 &&
                          DPX2RAW_FLAG_SIZE_SUFFIX == 4)
                             ? 1
                             : -1];
typedef char format_values[(DPX2RAW_FORMAT_YUV444 == 0 && DPX2RAW_FORMAT_YUV420 == 1 &&
                            DPX2RAW_FORMAT_RGB24 == 2)
                               ? 1
                               : -1];
typedef char
    status_values[(DPX2RAW_STATUS_INPUT_UNOPENED == 1 && DPX2RAW_STATUS_OUTPUT_UNOPENED == 2 &&
                   DPX2RAW_STATUS_OK == 3 && DPX2RAW_STATUS_NOT_DPX == 4 &&
                   DPX2RAW_STATUS_SEEK_FAILED == 5 && DPX2RAW_STATUS_SHORT_IMAGE == 6 &&
                   DPX2RAW_STATUS_WRITE_FAILED == 7 && DPX2RAW_STATUS_SIZE_MISMATCH == 8 &&
                   DPX2RAW_STATUS_CROP_TOO_LARGE == 9 && DPX2RAW_STATUS_NO_MEMORY == 10)
                      ? 1
                      : -1];

int dpx2raw_prefixed_check(char* output);

int dpx2raw_prefixed_check(char* output) {
    DPX2RAW_ConvertStatus got = (DPX2RAW_ConvertStatus)convert(
        "in.dpx", output, DPX2RAW_FLAG_ALIGN16 | DPX2RAW_FLAG_SIZE_SUFFIX, 0, 0,
        DPX2RAW_FORMAT_RGB24, 0, 0);
    ConvertStatus own = 1.5;
    switch (got) {
        case DPX2RAW_STATUS_OK: return status_ok + format_rgb24 + flag_align16 + (int)own;
        default: return dpx2raw_status_name(got)[0];
    }
}
