/* A C89 or C99 host as hosts have always been written: the short names and
 * the prefixed ones side by side, each pair the same value. Compiled by a
 * test with -pedantic-errors, never linked. */
#include "dpx2raw.h"

/* A negative array size stops the compile when a pair differs. */
#define SAME(name, alias) typedef char same_##name[(name == alias) ? 1 : -1]
SAME(flag_align16, DPX2RAW_FLAG_ALIGN16);
SAME(flag_centre_crop, DPX2RAW_FLAG_CENTRE_CROP);
SAME(flag_size_suffix, DPX2RAW_FLAG_SIZE_SUFFIX);
SAME(format_yuv444, DPX2RAW_FORMAT_YUV444);
SAME(format_yuv420, DPX2RAW_FORMAT_YUV420);
SAME(format_rgb24, DPX2RAW_FORMAT_RGB24);
SAME(status_input_unopened, DPX2RAW_STATUS_INPUT_UNOPENED);
SAME(status_output_unopened, DPX2RAW_STATUS_OUTPUT_UNOPENED);
SAME(status_ok, DPX2RAW_STATUS_OK);
SAME(status_not_dpx, DPX2RAW_STATUS_NOT_DPX);
SAME(status_seek_failed, DPX2RAW_STATUS_SEEK_FAILED);
SAME(status_short_image, DPX2RAW_STATUS_SHORT_IMAGE);
SAME(status_write_failed, DPX2RAW_STATUS_WRITE_FAILED);
SAME(status_size_mismatch, DPX2RAW_STATUS_SIZE_MISMATCH);
SAME(status_crop_too_large, DPX2RAW_STATUS_CROP_TOO_LARGE);
SAME(status_no_memory, DPX2RAW_STATUS_NO_MEMORY);
typedef char same_ok_value[(status_ok == 3) ? 1 : -1];

int dpx2raw_short_names_check(char* output);

int dpx2raw_short_names_check(char* output) {
    ConvertStatus old_name = status_ok;
    DPX2RAW_ConvertStatus new_name = old_name;
    int got = convert("in.dpx", output, flag_align16 | DPX2RAW_FLAG_CENTRE_CROP, 0, 0, format_rgb24,
                      0, 0);
    switch (got) {
        case status_ok: return new_name == DPX2RAW_STATUS_OK;
        case DPX2RAW_STATUS_NO_MEMORY: return 2;
        default: return dpx2raw_status_name(got)[0];
    }
}
