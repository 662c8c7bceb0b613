#!/bin/sh
# check_maps.sh and check_cli_layers.sh give each small tree the verdict it
# must get: a tree whose maps name every file passes, and each row changes it
# by one file, one include or one line of a map.
#   check_maps_cases.sh TESTS_DIR SCRATCH
set -eu
tests="$1"; work="$2"
failures=0
row=0

# The tree every row starts from: maps that name each of its files.
base_tree() {
  mkdir -p "$1" && cd "$1"
  mkdir -p docs include src/dpx src/common cli/common cli/plan tests/cli
  touch include/dpx2raw.h src/dpx/unpack.h src/dpx/unpack.cpp src/dpx/unpack_sse2.cpp \
    src/common/file.h src/common/file_posix.cpp cli/common/y4m.h cli/plan/jobs.h \
    tests/a_test.cpp tests/check_x.sh tests/CMakeLists.txt tests/cli/b_test.cpp tests/cli/CMakeLists.txt
  printf '#include "common/y4m.h"\n' >cli/common/y4m.cpp
  printf '#include "plan/jobs.h"\n\n#include "common/output_format.h"\n#include "common/y4m.h"\n' >cli/plan/jobs.cpp
  printf '#include "commands/none.h"\n#include "plan/jobs.h"\n' >cli/main.cpp
  cat >docs/architecture.md <<'MAP'
# Architecture

`include/dpx2raw.h` is the call.

```
# not a heading: `src/gone/`
```

### `src/dpx/`

| file | what |
|---|---|
| `unpack.h`, `.cpp`, `unpack_sse2.cpp` | words to planes |

### `src/common/`

| file | what |
|---|---|
| `file.h`, `file_posix.cpp` | files; `unpack.cpp` reads through them |

### `cli/`

| file | what |
|---|---|
| `main.cpp` | the command line |

#### `cli/common/`

| `y4m.h`, `.cpp` | the framing |

#### `cli/plan/`

| `jobs.h`, `.cpp` | the workers |
MAP
  cat >tests/README.md <<'MAP'
# Tests

| file | what |
|---|---|
| `a_test.cpp` | the call |
| `check_x.sh` (`x_holds`) | the check |

### The tool (`tests/cli/`)

| `dpx2raw_b_tests` (`b_test.cpp`) | the tool |
MAP
  printf '# Contributing\n' >CONTRIBUTING.md
  cd - >/dev/null
}

# case_row CHECK WANT WHAT SETUP [SAYS]: SETUP runs in a fresh tree, then
# CHECK (maps or layers) must give WANT (pass or fail) and, failing, print
# SAYS, so that a row fails for its own reason.
case_row() {
  row=$((row + 1))
  check="$1"; want="$2"; what="$3"; setup="$4"; says="${5:-}"
  tree="$work/row$row"
  rm -rf "$tree"; base_tree "$tree"
  (cd "$tree" && eval "$setup")
  script=check_maps.sh
  [ "$check" = layers ] && script=check_cli_layers.sh
  if sh "$tests/$script" "$tree" >"$tree.log" 2>&1; then got=pass; else got=fail; fi
  if [ "$got" = fail ] && ! grep -qF -- "$says" "$tree.log"; then got="fail without '$says'"; fi
  if [ "$got" = "$want" ]; then
    echo "ok   $check: $what: $got"
  else
    echo "FAIL $check: $what: $got, want $want"; sed 's/^/     /' "$tree.log"
    failures=$((failures + 1))
  fi
}

rm -rf "$work"; mkdir -p "$work"
case_row maps pass 'every file named' ':'
case_row maps fail 'a new empty module' 'touch cli/plan/new.cpp' \
  "cli/plan/new.cpp is named in no map"
case_row maps fail 'a new header' 'touch src/dpx/pack.h' \
  "src/dpx/pack.h is named in no map"
case_row maps fail 'a new tool test' 'touch tests/cli/c_test.cpp' \
  "tests/cli/c_test.cpp is named in no map"
case_row maps fail 'a new script' 'touch tests/make_cases.py' \
  "tests/make_cases.py is named in no map"
case_row maps fail 'a new C test' 'touch tests/host.c' \
  "tests/host.c is named in no map"
case_row maps fail 'a twin beside its module, unnamed' 'touch src/common/file_win32.cpp' \
  "src/common/file_win32.cpp is named in no map"
case_row maps pass 'a twin in its module'"'"'s row' \
  'touch src/common/file_win32.cpp; sed -i "s/\`file_posix.cpp\`/&, \`file_win32.cpp\`/" docs/architecture.md'
case_row maps pass 'a test named by its path from tests/' \
  'touch tests/cli/c_test.cpp; echo "\`cli/c_test.cpp\` holds more." >>tests/README.md'
case_row maps pass 'a test named by its path in CONTRIBUTING.md' \
  'touch tests/cli/c.sh; echo "Run \`tests/cli/c.sh\`." >>CONTRIBUTING.md'
case_row maps fail 'a module named only under another folder' 'touch cli/common/jobs.cpp' \
  "cli/common/jobs.cpp is named in no map"
case_row maps fail 'a module named only in prose under its folder' \
  'touch src/dpx/pack.h; echo "\`pack.h\` packs." >>docs/architecture.md' \
  "src/dpx/pack.h is named in no map"
case_row maps pass 'files that are not code' 'touch tests/notes.md tests/cli/data.json cli/common/x.txt'
case_row maps fail 'a named file removed' 'rm src/dpx/unpack_sse2.cpp' \
  "names src/dpx/unpack_sse2.cpp, which does not exist"
case_row maps fail 'a named file behind .cpp removed' 'rm cli/plan/jobs.cpp' \
  "names cli/plan/jobs.cpp, which does not exist"
case_row maps fail 'a named test removed' 'rm tests/cli/b_test.cpp' \
  "names tests/cli/b_test.cpp, which does not exist"
case_row maps fail 'a path to no file' 'echo "See \`src/dpx/gone.h\`." >>docs/architecture.md' \
  "names src/dpx/gone.h, which does not exist"
case_row maps fail 'a name of no file' 'echo "See \`gone.h\`." >>tests/README.md' \
  "names gone.h, which is nowhere in the tree"
case_row maps fail 'a heading of no folder' 'printf "### \`src/gone/\`\n" >>docs/architecture.md' \
  "names the folder src/gone/, which does not exist"
case_row maps fail 'a map missing' 'rm CONTRIBUTING.md' \
  "CONTRIBUTING.md is missing"
case_row layers pass 'every include down or level' ':'
case_row layers fail 'an include up a layer' 'printf "#include \"plan/jobs.h\"\n" >>cli/common/y4m.cpp' \
  "cli/common/y4m.cpp (common) includes \"plan/jobs.h\" (plan)"
case_row layers fail 'an include up from a header' 'printf "#include \"plan/jobs.h\"\n" >>cli/common/y4m.h' \
  "cli/common/y4m.h (common) includes \"plan/jobs.h\" (plan)"
case_row layers fail 'an include of the top' 'touch cli/main.h; printf "#include \"main.h\"\n" >>cli/plan/jobs.h' \
  "includes \"main.h\" (top)"
case_row layers fail 'an include up through ..' 'printf "#include \"../plan/jobs.h\"\n" >>cli/common/y4m.cpp' \
  "cli/common/y4m.cpp (common) includes \"../plan/jobs.h\" (plan)"
case_row layers fail 'an include up through a layer and ..' \
  'printf "#include \"common/../plan/jobs.h\"\n" >>cli/common/y4m.cpp' \
  "includes \"common/../plan/jobs.h\" (plan)"
case_row layers fail 'an include up in angle brackets' 'printf "#include <plan/jobs.h>\n" >>cli/common/y4m.cpp' \
  "cli/common/y4m.cpp (common) includes \"plan/jobs.h\" (plan)"
case_row layers pass 'an include beside itself' 'touch cli/plan/jobs_row.h; printf "#include \"jobs_row.h\"\n" >>cli/plan/jobs.h'
case_row layers fail 'a file in no layer' 'mkdir cli/extra; touch cli/extra/x.cpp' \
  "cli/extra/x.cpp is in cli/extra/, which is no layer"

if [ "$failures" -gt 0 ]; then
  echo "check_maps_cases: $failures of $row rows got the wrong verdict" >&2
  exit 1
fi
echo "check_maps_cases: all $row rows got their verdicts"
