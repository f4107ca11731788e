#!/usr/bin/env bash
# Writes the seed corpus of the plug-in fuzz targets: the metafile and codec
# seeds of the other targets behind the byte that chooses the extension, and a
# few small PNG, GIF, TIFF and JPEG files drawn with ImageMagick.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$here/corpus
rm -rf "$out"
mkdir -p "$out/metafile" "$out/orlofile"
prefix() {  # prefix BYTE FILE OUT
    { printf "\\x$1"; cat "$2"; } > "$3"
}
for f in "$here"/../metafile/corpus/emf/*; do prefix 00 "$f" "$out/metafile/emf_$(basename "$f")"; done
for f in "$here"/../metafile/corpus/wmf/*; do prefix 01 "$f" "$out/metafile/wmf_$(basename "$f")"; done
# Index of each extension in the plug-in entry's table.
declare -A index=([png]=00 [gif]=01 [tif]=02 [bmp]=03 [pcx]=04 [tga]=05 [psd]=06 [vlf]=07 [jpg]=08)
for kind in bmp pcx tga psd vlf; do
    for f in "$here"/../corpus/$kind/*; do prefix "${index[$kind]}" "$f" "$out/orlofile/${kind}_$(basename "$f")"; done
done
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
convert -size 9x7 gradient:red-blue "$tmp/rgb.png"
convert -size 9x7 gradient:red-blue -alpha set -channel A -evaluate set 50% "$tmp/rgba.png"
convert -size 9x7 gradient:white-black -colors 4 "$tmp/pal.gif"
convert -size 9x7 gradient:green-yellow -compress lzw "$tmp/rgb.tif"
convert -size 9x7 gradient:green-yellow -alpha set -channel A -evaluate set 50% "$tmp/rgba.tif"
convert -size 9x7 gradient:green-yellow -quality 80 "$tmp/rgb.jpg"
convert -size 9x7 gradient:white-black -colorspace Gray "$tmp/grey.jpg"
for f in "$tmp"/*; do
    name=$(basename "$f")
    prefix "${index[${name##*.}]}" "$f" "$out/orlofile/$name"
done
