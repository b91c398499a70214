#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders the application icon into the hicolor PNG sizes that the package installs next to the SVG.
# The PNGs are committed, so building the package needs no SVG renderer; run this again whenever
# app/resources/images/StatusItem.svg changes. Needs rsvg-convert (librsvg2-bin).
set -eu
cd "$(dirname "$0")"
for size in 16 22 24 32 48 64 128 256 512; do
    rsvg-convert -w "$size" -h "$size" -o "icons/${size}x${size}.png" ../app/resources/images/StatusItem.svg
done
