#!/bin/sh
# Runs shell_demo --type-check under a private X server; skips (77) without xvfb-run or xdotool.
command -v xvfb-run >/dev/null 2>&1 || { echo "xvfb-run is missing"; exit 77; }
command -v xdotool >/dev/null 2>&1 || { echo "xdotool is missing"; exit 77; }
exec xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" "$1" --type-check
