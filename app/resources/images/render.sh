#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the committed SVG sources into the PNG, GIF and ICO files the resource file bundles.
# Bitmaps are drawn at twice (or more) their display size so they stay sharp on high-density screens.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick.
set -eu
cd "$(dirname "$0")"
CONVERT=/usr/bin/convert

png() { # svg width height out
    rsvg-convert -w "$2" -h "$3" -o "$4" "$1"
}

for stem in "Junk Files" "Trash Files" "Program" "Binary Cutter" "Extension Issues"; do
    png "$stem.svg" 120 120 "${stem}_60x60.png"
done
for stem in "Internet Issues" "PC History"; do
    png "$stem.svg" 180 180 "${stem}_90x90.png"
done
for stem in Mg Og Rg Eg check53 Manage Optimize Recover Enhance; do
    png "$stem.svg" 128 128 "$stem.png"
done
for svg in Tool-*.svg PopUp-*.svg; do
    png "$svg" 96 96 "${svg%.svg}.png"
done
for svg in Nav-*.svg Action-*.svg Indicator-*.svg; do
    png "$svg" 48 48 "${svg%.svg}.png"
done
png StatusItem.svg 128 128 StatusItem.png
for state in On Off; do
    png "Scheduling-$state.svg" 104 56 "Scheduling-$state.png"
done

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Up to 128 pixels: an icon file keeps its 256-pixel picture as a PNG, and Qt's reader of icon files reads
# that by asking every image-format plugin whether it reads PNG, loading them all.
for size in 16 24 32 48 64 128; do
    png StatusItem.svg "$size" "$size" "$tmp/icon-$size.png"
done
$CONVERT "$tmp"/icon-16.png "$tmp"/icon-24.png "$tmp"/icon-32.png "$tmp"/icon-48.png \
    "$tmp"/icon-64.png "$tmp"/icon-128.png StatusItem.ico

for svg in frames/spin-*.svg; do
    png "$svg" 120 120 "$tmp/$(basename "${svg%.svg}").png"
done
$CONVERT -delay 5 -loop 0 "$tmp"/spin-*.png -layers Optimize Animation.gif

for svg in frames/scan-*.svg; do
    png "$svg" 240 240 "$tmp/$(basename "${svg%.svg}").png"
done
$CONVERT -delay 6 -loop 0 "$tmp"/scan-*.png -layers Optimize Scanning.gif

# The dark scheme's animations: the same frames on the dark cards (Widgets.cpp looks in dark/ first).
mkdir -p dark
dark() { # svg out
    sed -e 's/#ffffff/#1f2328/g' -e 's/#e3e8ee/#343a42/g' -e 's/#f2f8fd/#1a2734/g' -e 's/#cfe3f4/#2f4a63/g' \
        -e 's/#d7e8f6/#284055/g' -e 's/#e1edf7/#233748/g' -e 's/#1c8a41/#3fb950/g' "$1" >"$2"
}
for svg in frames/spin-*.svg; do
    dark "$svg" "$tmp/dark.svg"
    png "$tmp/dark.svg" 120 120 "$tmp/dark-$(basename "${svg%.svg}").png"
done
$CONVERT -delay 5 -loop 0 "$tmp"/dark-spin-*.png -layers Optimize dark/Animation.gif
for svg in frames/scan-*.svg; do
    dark "$svg" "$tmp/dark.svg"
    png "$tmp/dark.svg" 240 240 "$tmp/dark-$(basename "${svg%.svg}").png"
done
$CONVERT -delay 6 -loop 0 "$tmp"/dark-scan-*.png -layers Optimize dark/Scanning.gif
