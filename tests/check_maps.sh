#!/bin/sh
# The maps name every source module and test file, and name nothing that is
# gone, so a newcomer can trust them. The maps: docs/architecture.md and
# CONTRIBUTING.md (paths from the top of the tree) and tests/README.md (paths
# from tests/). A file is named when its path appears in a map, or when its
# name appears in backquotes in a table row under a heading that names its
# folder in backquotes (`src/dpx/`, `tests/cli/`); in such a row
# `x.h`, `.cpp` names x.cpp too. tests/README.md says how to add a file.
#   check_maps.sh SOURCE_DIR
set -eu
cd "$1"

# What a map must name: every module of the library and the tool, and every
# test file that is code or a script.
{
  find src cli include -type f \( -name '*.cpp' -o -name '*.h' \)
  find tests -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.sh' -o -name '*.py' \)
} | sort >"${TMPDIR:-/tmp}/check_maps.$$.need"
# What a map may name: any file of the tree outside the build folders.
find . -name .git -prune -o -path './build*' -prune -o -type f -print | sed 's|^\./||' \
  >"${TMPDIR:-/tmp}/check_maps.$$.all"
trap 'rm -f "${TMPDIR:-/tmp}/check_maps.$$."*' EXIT

awk -v need="${TMPDIR:-/tmp}/check_maps.$$.need" -v all="${TMPDIR:-/tmp}/check_maps.$$.all" '
function dir_of(p) { return sub(/\/[^\/]*$/, "/", p) ? p : "" }
function base_of(p) { sub(/.*\//, "", p); return p }
# Whether word appears in text with no name character either side.
function has_word(text, word,    at, rest, before, after) {
  rest = text
  while ((at = index(rest, word)) > 0) {
    before = at > 1 ? substr(rest, at - 1, 1) : ""
    after = substr(rest, at + length(word), 1)
    if (before !~ /[A-Za-z0-9_.\/-]/ && after !~ /[A-Za-z0-9_-]/) return 1
    rest = substr(rest, at + 1)
  }
  return 0
}
function fail(msg) { print "FAIL: " msg; failures++ }
BEGIN {
  while ((getline p < all) > 0) {
    exists[p] = 1; named_somewhere[base_of(p)] = 1
    for (d = dir_of(p); d != ""; d = dir_of(substr(d, 1, length(d) - 1))) is_dir[d] = 1
  }
  maps["docs/architecture.md"] = ""; maps["CONTRIBUTING.md"] = ""; maps["tests/README.md"] = "tests/"
  for (map in maps) read_map(map, maps[map])
  while ((getline p < need) > 0) {
    d = dir_of(p); b = base_of(p); stem = b; sub(/\.cpp$/, "", stem)
    found = 0
    for (map in maps) {
      rel = substr(p, 1, length(maps[map])) == maps[map] ? substr(p, length(maps[map]) + 1) : p
      if (has_word(text[map], rel) || has_word(text[map], p)) found = 1
    }
    n = split(rows[d], row, "\n")
    for (i = 1; i <= n && !found; i++) {
      if (index(row[i], "`" b "`")) found = 1
      if (b ~ /\.cpp$/ && index(row[i], "`" stem ".h`") && index(row[i], "`.cpp`")) found = 1
    }
    if (!found) fail(p " is named in no map: give it a row (see tests/README.md)")
  }
  exit (failures > 0 ? 1 : 0)
}
# One map: its text, its table rows by the folder their heading names, and
# every file it names checked against the tree.
function read_map(map, base,    line, lineno, fence, level, h, folder, d, at, cells, first, tok, t, n, i, last_h) {
  if ((getline line < map) <= 0) { fail(map " is missing"); return }
  close(map)
  lineno = 0; fence = 0
  for (level = 1; level <= 6; level++) folder[level] = ""
  d = ""
  while ((getline line < map) > 0) {
    lineno++
    text[map] = text[map] "\n" line
    if (line ~ /^```/) { fence = !fence; continue }
    if (fence) continue
    if (match(line, /^#+ /)) {
      level = RLENGTH - 1; h = ""
      if (match(line, /`[^`]*\/`/)) {
        h = substr(line, RSTART + 1, RLENGTH - 2)
        if (!is_dir[h] && is_dir[base h]) h = base h
        if (!is_dir[h]) fail(map ":" lineno ": names the folder " h ", which does not exist")
      }
      folder[level] = h != "" ? h : (level > 1 ? folder[level - 1] : "")
      for (i = level + 1; i <= 6; i++) folder[i] = folder[level]
      d = folder[level]
      continue
    }
    if (line ~ /^\|/) rows[d] = rows[d] "\n" line
    split(line, cells, "|"); first = line ~ /^\|/ ? cells[2] : ""
    last_h = ""
    n = split(line, tok, "`")
    for (i = 2; i <= n; i += 2) {
      t = tok[i]
      if (t == ".cpp" && index(first, "`" t "`") && last_h != "") t = last_h ".cpp"
      else if (t !~ /^[A-Za-z0-9_.\/-]+\.(cpp|h|c|sh|py|rc|manifest)$/) continue
      if (t ~ /\.h$/) last_h = substr(t, 1, length(t) - 2)
      if (t ~ /\//) {
        if (!exists[t] && !exists[base t]) fail(map ":" lineno ": names " t ", which does not exist")
      } else if (index(first, "`" tok[i] "`")) {
        if (!exists[(d != "" ? d : base) t]) fail(map ":" lineno ": names " (d != "" ? d : base) t ", which does not exist")
      } else if (!named_somewhere[t]) {
        fail(map ":" lineno ": names " t ", which is nowhere in the tree")
      }
    }
  }
  close(map)
}
' || { echo "check_maps: the maps and the tree differ" >&2; exit 1; }
echo "check_maps: every source module and test file is named, and every named file exists"
