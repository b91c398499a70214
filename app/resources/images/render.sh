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
for size in 16 24 32 48 64 128 256; do
    png StatusItem.svg "$size" "$size" "$tmp/icon-$size.png"
done
$CONVERT "$tmp"/icon-16.png "$tmp"/icon-24.png "$tmp"/icon-32.png "$tmp"/icon-48.png \
    "$tmp"/icon-64.png "$tmp"/icon-128.png "$tmp"/icon-256.png StatusItem.ico

for svg in frames/spin-*.svg; do
    png "$svg" 120 120 "$tmp/$(basename "${svg%.svg}").png"
done
$CONVERT -delay 5 -loop 0 "$tmp"/spin-*.png -layers Optimize Animation.gif

for svg in frames/scan-*.svg; do
    png "$svg" 240 240 "$tmp/$(basename "${svg%.svg}").png"
done
$CONVERT -delay 6 -loop 0 "$tmp"/scan-*.png -layers Optimize Scanning.gif
