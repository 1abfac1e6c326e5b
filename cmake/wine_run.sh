#!/bin/sh
# Runs a Windows program under Wine for ctest: wine_run.sh PROGRAM [ARGUMENT...]
#
# The program writes to a file, and tail copies the file to ctest as it grows
# until the program has ended. Wine's own processes (the server, services.exe,
# winedevice.exe), started on behalf of whichever program needs them first,
# inherit that program's Unix descriptors and live on after it. Given ctest's
# pipe, they would hold it open, and ctest would count the test as running
# until they leave.
output=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX") || exit 125
wine "$@" <&0 >"$output" 2>&1 &
program=$!
tail -n +1 -f --pid="$program" "$output" &
copier=$!
wait "$program"
status=$?
wait "$copier"
rm -f "$output"
exit "$status"
