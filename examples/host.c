/* A plain C host: converts a numbered DPX sequence into one I420 file whose
 * name carries the frame size.
 *
 *   host PATTERN FIRST COUNT OUTPUT      e.g. host shot_%05d.dpx 0 48 shot.yuv
 */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <dpx2raw.h>

int main(int argc, char** argv) {
    if (argc != 5) {
        fprintf(stderr, "usage: %s PATTERN FIRST COUNT OUTPUT\n", argv[0]);
        return 2;
    }
    const char* pattern = argv[1];
    const long first = strtol(argv[2], NULL, 10), count = strtol(argv[3], NULL, 10);
    const size_t room = strlen(argv[4]) + 1 + dpx2raw_suffix_room;
    char* output = malloc(room);
    if (!output) return 1;
    int32_t width = 0, height = 0;
    for (long i = first; i < first + count; ++i) {
        char input[4096];
        snprintf(input, sizeof input, pattern, i);
        /* The suffix is inserted on every call: start each one from the plain name. */
        strcpy(output, argv[4]);
        const int32_t status =
            convert(input, output, flag_size_suffix, 0, 0, format_yuv420, &width, &height);
        if (status != status_ok) {
            fprintf(stderr, "%s: status %d\n", input, (int)status);
            free(output);
            return 1;
        }
    }
    printf("%ld frames of %dx%d in %s\n", count, (int)width, (int)height, output);
    free(output);
    return 0;
}
