#!/bin/sh
# Runs a Windows program under Wine for ctest: wine_run.sh PROGRAM [ARGUMENT...]
#
# The program's output goes to a file, printed once the program has ended.
# Wine's own processes (the server, services.exe, winedevice.exe), started
# on behalf of whichever program needs them first, inherit that program's
# Unix descriptors and live on after it. Given ctest's pipe, they would hold
# it open, and ctest would count the test as running until they leave.
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 125
wine "$@" >"$output" 2>&1
status=$?
cat "$output"
rm -f "$output"
exit "$status"
