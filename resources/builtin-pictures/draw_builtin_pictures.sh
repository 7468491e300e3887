#!/usr/bin/env bash
# Draws the built-in pictures that designs name with "<LOCAL>=" references
# (run it in this folder: ./draw_builtin_pictures.sh). Needs ImageMagick and
# the Liberation fonts (scripts/setup.sh installs both).
#
# icons/          page-frame lines and corners of worksheets, two logos
# controls-blue/  32 x 32 blue buttons: answers A-E, arrows, books, hand,
#                 reload, up one level, pause and tick
set -euo pipefail
cd "$(dirname "$0")"
mkdir -p icons controls-blue

INK='#1f3a93'      # the dark blue of the frame lines
BLUE='#2a6fd6'     # button face
EDGE='#123f8c'     # button rim
FONT=Liberation-Sans-Bold

# Every picture is opaque RGB without metadata, so that reruns give the
# same bytes.
save() {
    local out=${*: -1}
    convert "${@:1:$#-1}" -alpha off -depth 8 -strip -define png:color-type=2 -define png:exclude-chunks=date,time "$out"
}

# --- Frame lines and corners (3 pixels wide, centred in a 6-pixel band) ---
save -size 100x6 xc:white -fill "$INK" -draw "rectangle 0,2 99,4" icons/line-bottom-100.png
save -size 10x6 xc:white -fill "$INK" -draw "rectangle 0,2 9,4" icons/line-top-10.png
save -size 6x100 xc:white -fill "$INK" -draw "rectangle 2,0 4,99" icons/line-side.png
corner() {  # name, centre of the quarter ring that joins the two bands
    local name=$1 cx=$2 cy=$3
    save -size 16x16 xc:white -stroke "$INK" -strokewidth 3 -fill none \
        -draw "circle $cx,$cy $((cx > 8 ? cx - 12 : cx + 12)),$cy" "icons/$name.png"
}
corner line-top-left 15 15
corner line-top-right 0 15
corner line-bottom-left 15 0
corner line-bottom-right 0 0

# --- Two logos ---
save -size 140x40 xc:white \
    -fill '#f2a900' -stroke '#a66f00' -strokewidth 2 -draw "circle 20,20 20,4" \
    -fill white -stroke none -draw "polygon 20,9 28,28 12,28" \
    -fill '#a66f00' -font "$FONT" -pointsize 20 -annotate +42+27 'Ambrine' \
    icons/logo-ambrine.png
save -size 140x40 xc:white \
    -fill '#138a72' -stroke '#0b5a4a' -strokewidth 2 -draw "polygon 20,3 37,20 20,37 3,20" \
    -fill white -stroke none -draw "circle 20,20 20,13" \
    -fill '#0b5a4a' -font "$FONT" -pointsize 20 -annotate +44+27 'Corvane' \
    icons/logo-corvane.png

# --- Blue buttons ---
# A rounded blue face with a lighter top half; the symbol is drawn on it.
button() {
    local out=$1
    shift
    save -size 32x32 xc:white \
        -fill "$BLUE" -stroke "$EDGE" -strokewidth 2 -draw "roundrectangle 1,1 30,30 6,6" \
        -fill '#5b93e6' -stroke none -draw "roundrectangle 3,3 28,14 4,4" \
        -fill white -stroke white "$@" "controls-blue/$out.png"
}
for letter in A B C D E; do
    lower=$(echo "$letter" | tr 'A-Z' 'a-z')
    button "answer-$lower" -stroke none -font "$FONT" -pointsize 22 -gravity center -annotate +0+1 "$letter"
done
button button-up -stroke none -draw "polygon 16,7 25,20 7,20" -draw "rectangle 13,20 19,25"
button button-down -stroke none -draw "polygon 16,25 25,12 7,12" -draw "rectangle 13,7 19,12"
button button-left -stroke none -draw "polygon 7,16 20,7 20,25" -draw "rectangle 20,13 25,19"
button button-right -stroke none -draw "polygon 25,16 12,7 12,25" -draw "rectangle 7,13 12,19"
button button-books -stroke none \
    -draw "rectangle 7,9 11,25" -draw "rectangle 13,7 17,25" -draw "polygon 19,10 23,9 26,24 22,25" \
    -fill "$BLUE" -draw "line 8,12 10,12" -draw "line 14,10 16,10"
button button-hand -stroke none \
    -draw "rectangle 14,6 17,17" -draw "roundrectangle 9,14 24,26 3,3" \
    -draw "rectangle 18,12 21,16" -draw "rectangle 22,13 24,16" -draw "polygon 9,18 6,13 8,12 11,16"
button button-reload -fill none -strokewidth 3 -draw "arc 8,8 24,24 -60,230" \
    -fill white -stroke none -draw "polygon 21,4 27,12 18,13"
button button-up-one-level -stroke none \
    -draw "polygon 6,12 12,12 14,14 26,14 26,25 6,25" \
    -fill "$BLUE" -draw "polygon 16,15 21,21 18,21 18,24 14,24 14,21 11,21"
button pause -stroke none -draw "rectangle 10,8 14,24" -draw "rectangle 18,8 22,24"
button tick -fill none -strokewidth 4 -draw "polyline 8,17 14,23 24,9"
