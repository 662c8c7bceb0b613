/* dpx2raw: one call turns one 10-bit RGB DPX frame into one 8-bit raw frame
 * appended to an output file. Repeated calls on the same output path build a
 * headerless raw sequence. The library keeps no state between calls. */
#ifndef DPX2RAW_H
#define DPX2RAW_H

#include <stdint.h>

/* This header's version. DPX2RAW_VERSION is MAJOR * 1000000 + MINOR * 1000
 * + PATCH, for comparing in #if. */
#define DPX2RAW_VERSION_MAJOR 0
#define DPX2RAW_VERSION_MINOR 2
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

/* Names: every flag, layout and status has a DPX2RAW_ name, the short name
 * in capitals after the prefix (DPX2RAW_STATUS_OK for status_ok), and
 * ConvertStatus is DPX2RAW_ConvertStatus. The short names are the product's
 * own; a host whose names clash defines DPX2RAW_NO_SHORT_NAMES before the
 * include and gets the prefixed ones alone. convert is declared either way. */

/* Each value's comment starts on its line (the README's status table is
 * checked against them). */
/* clang-format off */

/* Option bits for `flags`; every other bit is ignored. */
enum {
    DPX2RAW_FLAG_ALIGN16 = 1,     /* round the frame size down to multiples of 16 */
    DPX2RAW_FLAG_CENTRE_CROP = 2, /* a resize cuts a centred window instead of scaling */
    DPX2RAW_FLAG_SIZE_SUFFIX = 4  /* insert "_<W>X<H>" before the last four characters of
                                     output_path */
    /* flag_size_suffix rewrites the caller's buffer in place: output_path must point to
     * strlen(output_path) + 1 + dpx2raw_suffix_room writable bytes (see convert). */
#ifndef DPX2RAW_NO_SHORT_NAMES
    ,
    flag_align16 = DPX2RAW_FLAG_ALIGN16,
    flag_centre_crop = DPX2RAW_FLAG_CENTRE_CROP,
    flag_size_suffix = DPX2RAW_FLAG_SIZE_SUFFIX
#endif
};

/* Layout values for `format`, compared as a signed integer. */
enum {
    DPX2RAW_FORMAT_YUV444 = 0, /* 0 and below: planar Y, Cb, Cr, each W x H */
    DPX2RAW_FORMAT_YUV420 = 1, /* planar I420: Y (W x H), Cb, Cr (ceil(W/2) x ceil(H/2) each) */
    DPX2RAW_FORMAT_RGB24 = 2   /* 2 and above: interleaved R, G, B; no colour conversion, no
                                  marks */
#ifndef DPX2RAW_NO_SHORT_NAMES
    ,
    format_yuv444 = DPX2RAW_FORMAT_YUV444,
    format_yuv420 = DPX2RAW_FORMAT_YUV420,
    format_rgb24 = DPX2RAW_FORMAT_RGB24
#endif
};

/* With flag_size_suffix the path grows by at most this many characters
 * ("_", two signed 32-bit numbers of up to 11 characters, "X"): the caller's
 * output_path buffer needs strlen(output_path) + 1 + dpx2raw_suffix_room bytes. */
enum { dpx2raw_suffix_room = 24 };

/* The stack a call needs, with margin: a host thread with this much runs every
 * call. */
enum { dpx2raw_stack_room = 65536 };

/* The widest source a call scales: a scaler holds one source row, so a wider
 * one gives status_no_memory before anything is allocated, whatever width a
 * header claims. Keeping or cropping a source holds none of its rows. */
enum { dpx2raw_scale_width_most = 262144 };

/* Result of convert. Success is 3; no call returns 0. The type keeps its
 * short name where the short names are on, so a C++ host's own symbols that
 * name it link as they did. */
#ifdef DPX2RAW_NO_SHORT_NAMES
typedef enum DPX2RAW_ConvertStatus {
#else
typedef enum ConvertStatus {
#endif
    DPX2RAW_STATUS_INPUT_UNOPENED = 1,  /* the input cannot be opened for reading, or is a
                                           folder */
    DPX2RAW_STATUS_OUTPUT_UNOPENED = 2, /* the output cannot be opened for appending, is the
                                           input, or a reader's lock kept it (see Threads) */
    DPX2RAW_STATUS_OK = 3,              /* the frame was appended */
    DPX2RAW_STATUS_NOT_DPX = 4,         /* no DPX magic ("SDPX"/"XPDS"), or a header under 780
                                           bytes */
    DPX2RAW_STATUS_SEEK_FAILED = 5,     /* the input cannot seek (a pipe; a FIFO at once,
                                           untouched output) */
    DPX2RAW_STATUS_SHORT_IMAGE = 6,     /* fewer than width x height pixel words follow the data
                                           offset */
    DPX2RAW_STATUS_WRITE_FAILED = 7,    /* a write came up short; the output is cut back to its
                                           old length */
    DPX2RAW_STATUS_SIZE_MISMATCH = 8,   /* a requested size the frame cannot be brought to, or a
                                           frame wider or taller than INT32_MAX */
    DPX2RAW_STATUS_CROP_TOO_LARGE = 9,  /* the centred window is wider or taller than the
                                           source */
    DPX2RAW_STATUS_NO_MEMORY = 10       /* a buffer could not be allocated, or is more than the
                                           system can give now (checked before allocating, from
                                           64 MiB), or scaling a source wider than
                                           dpx2raw_scale_width_most */
#ifndef DPX2RAW_NO_SHORT_NAMES
    ,
    status_input_unopened = DPX2RAW_STATUS_INPUT_UNOPENED,
    status_output_unopened = DPX2RAW_STATUS_OUTPUT_UNOPENED,
    status_ok = DPX2RAW_STATUS_OK,
    status_not_dpx = DPX2RAW_STATUS_NOT_DPX,
    status_seek_failed = DPX2RAW_STATUS_SEEK_FAILED,
    status_short_image = DPX2RAW_STATUS_SHORT_IMAGE,
    status_write_failed = DPX2RAW_STATUS_WRITE_FAILED,
    status_size_mismatch = DPX2RAW_STATUS_SIZE_MISMATCH,
    status_crop_too_large = DPX2RAW_STATUS_CROP_TOO_LARGE,
    status_no_memory = DPX2RAW_STATUS_NO_MEMORY
#endif
} DPX2RAW_ConvertStatus;

#ifndef DPX2RAW_NO_SHORT_NAMES
typedef DPX2RAW_ConvertStatus ConvertStatus;
#endif

/* clang-format on */

/* Converts the DPX file at input_path and appends one frame to output_path.
 * target_height / target_width: requested size, 0 for none (height first).
 * out_width / out_height receive the size of the frame written, on status_ok
 * only; either may be NULL. A NULL input_path gives 1, then a NULL output_path
 * gives 2, before anything else happens.
 *
 * Size suffix: with flag_size_suffix, output_path is rewritten in place before
 * the output is opened. Each side named is the requested one as given (before
 * flag_align16), or the header's where the request is 0. It stays rewritten
 * with every later status; statuses 1 and 4, and 5 for a FIFO, return before
 * the header is read and leave it untouched. A host calling once per frame
 * restores it before every call.
 *
 * The suffix buffer: the call cannot see how large output_path's buffer is.
 * With flag_size_suffix it must hold strlen(output_path) + 1 +
 * dpx2raw_suffix_room bytes; a buffer sized to the path alone is written past
 * its end, by up to dpx2raw_suffix_room bytes whose digits the DPX file's
 * header chooses. A host that reuses one buffer copies the plain name back
 * into it before each call: a suffixed name given again grows by a second
 * suffix, past the room the buffer was sized for.
 *
 * Threads: calls on different outputs run fully in parallel. Calls on one
 * output, from threads or processes, are serialised by an advisory lock held
 * for the call: each frame lands whole, in the order the locks were won. On
 * Linux it is an open-file-description write lock (F_OFD_SETLK) of the byte
 * at 0x7FFFFFFFFFFFFFFE, which only a descriptor open for writing can hold: a
 * writer's lock there is waited for however long it is held; a read lock
 * there (taken through a descriptor open for reading only) is waited for 5
 * seconds at most, less when a signal the host handles lands in one of the
 * pauses between its tries (not every such signal does); then the call gives
 * 2 with nothing written. flock on the file holds no call. On
 * Windows it is LockFileEx of the same byte, which a handle open for reading
 * can take too: any wait ends with 2 after 30 seconds.
 *
 * Outputs: a regular file is opened "a+b" (so a write-only file gives 2) and a
 * failed call cuts it back to its old length. A name that exists is opened as
 * it is, through a symbolic link too; a name that does not is created new
 * (O_CREAT|O_EXCL; on Windows CREATE_NEW, not following a reparse point), so
 * a link planted at it, dangling, gives 2 and creates nothing. A link to an
 * existing file is followed: in a folder others can write, a host creates its
 * output exclusively first (open with O_CREAT|O_EXCL, close) and the calls
 * then append to what is there. On a file system that appends every write
 * wherever it is sent (a FUSE pass-through such as bindfs), the first write
 * away from the end shows it, and the frame is made again and appended whole:
 * the same bytes and status 3. A FIFO or pipe is opened for writing only and
 * gets the frame whole at the end: a FIFO whose reader has
 * not opened it yet is waited for, up to 5 seconds, then gives 2; a reader
 * that goes away gives 7. An output that is the input file gives 2 and is not
 * written.
 *
 * Signals: SIGPIPE never reaches the host; the call blocks it in the calling
 * thread for its own writes and consumes the one it caused. A frame that would
 * pass RLIMIT_FSIZE gives 7 before anything is written, so no SIGXFSZ comes.
 * Reads and writes a signal interrupts (EINTR) go on where they stopped. The
 * output is opened close-on-exec (not inheritable on Windows).
 *
 * Colour: YCbCr is BT.601 studio range computed from the 10-bit values cut to
 * their top 8 bits first, so a sample can differ from ffmpeg's by up to 2.
 *
 * Returns a ConvertStatus value; dpx2raw_status_name names it. */
DPX2RAW_API int32_t DPX2RAW_CALL convert(const char* input_path, char* output_path, int32_t flags,
                                         int32_t target_height, int32_t target_width,
                                         int32_t format, int32_t* out_width, int32_t* out_height);

/* Defined here, not exported: C99 and C++ inline, C89 through the compiler's
 * own spelling. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L)
#define DPX2RAW_STATIC_INLINE static inline
#elif defined(__GNUC__)
#define DPX2RAW_STATIC_INLINE static __inline__
#elif defined(_MSC_VER)
#define DPX2RAW_STATIC_INLINE static __inline
#else
#define DPX2RAW_STATIC_INLINE static
#endif

/* The name of a status ("status_ok", ...), or "unknown" for any other value. */
DPX2RAW_STATIC_INLINE const char* dpx2raw_status_name(int32_t status) {
    switch (status) {
        case DPX2RAW_STATUS_INPUT_UNOPENED: return "status_input_unopened";
        case DPX2RAW_STATUS_OUTPUT_UNOPENED: return "status_output_unopened";
        case DPX2RAW_STATUS_OK: return "status_ok";
        case DPX2RAW_STATUS_NOT_DPX: return "status_not_dpx";
        case DPX2RAW_STATUS_SEEK_FAILED: return "status_seek_failed";
        case DPX2RAW_STATUS_SHORT_IMAGE: return "status_short_image";
        case DPX2RAW_STATUS_WRITE_FAILED: return "status_write_failed";
        case DPX2RAW_STATUS_SIZE_MISMATCH: return "status_size_mismatch";
        case DPX2RAW_STATUS_CROP_TOO_LARGE: return "status_crop_too_large";
        case DPX2RAW_STATUS_NO_MEMORY: return "status_no_memory";
        default: return "unknown";
    }
}

#ifdef __cplusplus
}
#endif

#endif /* DPX2RAW_H */
