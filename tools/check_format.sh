#!/bin/sh
# Lists the C and C++ files that clang-format (the style in .clang-format)
# would change, and exits non-zero if there are any. With --diff it shows
# the changes too. The generated masks are checked as well: their tables
# sit between clang-format off and on, so only the code around them counts.
#   tools/check_format.sh [--diff]
# CLANG_FORMAT names the program (clang-format by default). The style is
# tuned with clang-format 14; other versions may disagree on details.
set -eu
cd "$(dirname "$0")/.."
cf=${CLANG_FORMAT:-clang-format}
command -v "$cf" >/dev/null || { echo "check_format: $cf not found" >&2; exit 2; }
version=$("$cf" --version | sed -n 's/.*version \([0-9]*\)\..*/\1/p')
[ "$version" = 14 ] || echo "check_format: $cf is version ${version:-unknown}, the style is tuned with 14" >&2
show_diff=no
[ "${1:-}" = --diff ] && show_diff=yes

differ=0
for f in $(git ls-files -- include src cli tests bench fuzz examples | grep -E '\.(c|h|cpp)$'); do
  if ! "$cf" --style=file "$f" | cmp -s - "$f"; then
    echo "$f"
    [ "$show_diff" = yes ] && { "$cf" --style=file "$f" | diff -u "$f" - || true; }
    differ=$((differ + 1))
  fi
done
if [ "$differ" -gt 0 ]; then
  echo "check_format: $differ files differ from .clang-format; run $cf -i on them" >&2
  exit 1
fi
echo "check_format: every file follows .clang-format"
