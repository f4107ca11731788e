#!/bin/sh
# Makes a program folder for the running-program tests: the dist tree linked
# entry by entry, a copy of the program (it loads the modules of its own
# folder) and the tests' probe module beside them.
# Usage: make_probe_dist.sh DIST PROGRAM PROBE OUT
set -e
dist=$1 program=$2 probe=$3 out=$4
rm -rf "$out"
mkdir -p "$out"
for entry in "$dist"/*; do
    ln -s "$entry" "$out/"
done
rm -f "$out/$(basename "$program")"
cp "$program" "$out/"
ln -sf "$probe" "$out/"
