#!/bin/sh
# The library takes no environment variable: its dynamic symbol table
# imports nothing that reads or changes one. What it finds is printed.
set -eu
lib="$1"
if nm -D --undefined-only "$lib" |
   grep -E ' U (secure_getenv|getenv|setenv|putenv|unsetenv|clearenv|environ|__environ)(@|$)'; then
  echo "FAIL: $lib reads the environment"
  exit 1
fi
echo "ok"
