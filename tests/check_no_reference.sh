#!/bin/sh
# The shipped library holds none of the reference pipeline (src/reference/),
# among all its defined symbols, hidden and local ones included: only the
# tests link that code. Shipped internals must show up, so a library whose
# symbol table is stripped or unreadable fails rather than passing unseen.
#   check_no_reference.sh LIBRARY [NM]
set -eu
lib="$1"
nm="${2:-nm}"
syms=$("$nm" -C --defined-only "$lib")

for shipped in 'dpx2raw::read_dpx_info(' 'dpx2raw::check_image_data(' 'dpx2raw::decide_target_size('; do
  printf '%s\n' "$syms" | grep -qF "$shipped" || { echo "FAIL: no shipped symbol $shipped in $lib"; exit 1; }
done

found=$(printf '%s\n' "$syms" |
  grep -E 'read_dpx_pixels|resize_frame|crop_centre|scale_plane|to_ycbcr|write_frame|make_plane_set|PlaneSet|dpx2raw::reference::' ||
  true)
[ -z "$found" ] || { echo "FAIL: reference code in $lib:"; printf '%s\n' "$found"; exit 1; }
echo "ok"
