/* dpx2raw: one call turns one 10-bit RGB DPX frame into one 8-bit raw frame
 * appended to an output file. Repeated calls on the same output path build a
 * headerless raw sequence. The library keeps no state between calls. */
#ifndef DPX2RAW_H
#define DPX2RAW_H

#include <stdint.h>

/* This header's version. DPX2RAW_VERSION is MAJOR * 1000000 + MINOR * 1000
 * + PATCH, for comparing in #if. */
#define DPX2RAW_VERSION_MAJOR 0
#define DPX2RAW_VERSION_MINOR 1
#define DPX2RAW_VERSION_PATCH 0
#define DPX2RAW_VERSION \
    (DPX2RAW_VERSION_MAJOR * 1000000 + DPX2RAW_VERSION_MINOR * 1000 + DPX2RAW_VERSION_PATCH)

#if defined(_WIN32)
#if defined(DPX2RAW_BUILDING)
#define DPX2RAW_API __declspec(dllexport)
#elif defined(DPX2RAW_STATIC)
#define DPX2RAW_API
#else
#define DPX2RAW_API __declspec(dllimport)
#endif
/* cdecl on every Windows target, so the i686 export is the plain name. */
#define DPX2RAW_CALL __cdecl
#else
#define DPX2RAW_API __attribute__((visibility("default")))
#define DPX2RAW_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Option bits for `flags`; every other bit is ignored. */
enum {
    flag_align16 = 1,     /* round the frame size down to multiples of 16 */
    flag_centre_crop = 2, /* a resize cuts a centred window instead of scaling */
    flag_size_suffix = 4  /* insert "_<W>X<H>" before the last four characters of output_path */
};

/* Layout values for `format`, compared as a signed integer. */
enum {
    format_yuv444 = 0, /* 0 and below: planar Y, Cb, Cr, each W x H */
    format_yuv420 = 1, /* planar I420: Y (W x H), Cb, Cr (ceil(W/2) x ceil(H/2) each) */
    format_rgb24 = 2   /* 2 and above: interleaved R, G, B; no colour conversion, no logo */
};

/* With flag_size_suffix the path grows by at most this many characters
 * ("_", two signed 32-bit numbers of up to 11 characters, "X"): the caller's
 * output_path buffer needs strlen(output_path) + 1 + dpx2raw_suffix_room bytes. */
enum { dpx2raw_suffix_room = 24 };

/* Result of convert. Success is 3; no call returns 0. */
typedef enum ConvertStatus {
    status_input_unopened = 1,  /* the input cannot be opened for reading, or is a folder */
    status_output_unopened = 2, /* the output cannot be opened for appending, or is the input */
    status_ok = 3,              /* the frame was appended */
    status_not_dpx = 4,         /* no DPX magic ("SDPX"/"XPDS"), or a header under 780 bytes */
    status_seek_failed = 5,   /* the input cannot seek (a pipe; a FIFO at once, untouched output) */
    status_short_image = 6,   /* fewer than width x height pixel words follow the data offset */
    status_write_failed = 7,  /* a write came up short; the output is cut back to its old length */
    status_size_mismatch = 8, /* a requested size the frame cannot be brought to, or a frame
                                 wider or taller than INT32_MAX */
    status_crop_too_large = 9, /* the centred window is wider or taller than the source */
    status_no_memory = 10      /* a buffer could not be allocated, or is more than the system
                                  can give now (checked before allocating, from 64 MiB) */
} ConvertStatus;

/* Converts the DPX file at input_path and appends one frame to output_path.
 * target_height / target_width: requested size, 0 for none (height first).
 * out_width / out_height receive the size of the frame written, on status_ok only.
 * With flag_size_suffix, output_path is rewritten in place (the size comes from
 * the file's header) before the output is opened, and stays rewritten with
 * every later status; statuses 1 and 4, and 5 for a FIFO, return before the
 * header is read and leave it untouched. A host calling once per frame
 * restores it before every call. Returns a ConvertStatus value. */
DPX2RAW_API int32_t DPX2RAW_CALL convert(const char* input_path, char* output_path, int32_t flags,
                                         int32_t target_height, int32_t target_width,
                                         int32_t format, int32_t* out_width, int32_t* out_height);

#ifdef __cplusplus
}
#endif

#endif /* DPX2RAW_H */
