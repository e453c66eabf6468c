#!/usr/bin/env bash
# Draws the desktop icons of the hicolor theme from the program's own icon (48 x 42): padded
# to a square with transparency, enlarged pixel for pixel and reduced smoothly. The output is
# kept in the repository, so a build or an install never runs this script (it needs
# ImageMagick).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
source_icon="$here/../resources/pictures/app.ico"
square=$(mktemp --suffix=.png)
trap 'rm -f "$square"' EXIT
convert "$source_icon" -background none -gravity center -extent 48x48 "$square"
for size in 16 24 32 48 64 128 256; do
  out="$here/icons/hicolor/${size}x${size}/apps"
  mkdir -p "$out"
  if [ "$size" -ge 48 ]; then
    filter=(-filter point)
  else
    filter=(-filter Lanczos)
  fi
  convert "$square" "${filter[@]}" -resize "${size}x${size}" -strip \
    -define png:exclude-chunks=date,time "$out/zanso.png"
done
