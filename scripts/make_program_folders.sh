#!/usr/bin/env bash
# Writes resources/Models and resources/Blocks, the folders the Models and
# Blocks pages show by default, from the designs examplegen writes:
#   scripts/make_program_folders.sh BUILD_DIR
set -euo pipefail
src="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: make_program_folders.sh BUILD_DIR}"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
ASAN_OPTIONS=detect_leaks=0 "$build/tools/examplegen" "$tmp" >/dev/null
models="$src/resources/Models"
blocks="$src/resources/Blocks"
rm -rf "$models" "$blocks"
mkdir -p "$models/Electronics" "$models/Mechanisms" "$models/Programming" "$models/Instruments" "$blocks"
cp "$tmp/text-and-values.wzn" "$models/Start Here.wzn"
for f in voltage-divider potentiometer-rail fuse-blows red-led transistor-switch rc-charging clock-counter \
         astable-lamp pressure-pad-alarm block-potentiometer; do
  cp "$tmp/$f.wzn" "$models/Electronics/"
done
for f in flywheel-coupling chain-and-gears mass-on-spring carts rack-and-pinion motor-cog-train solenoid; do
  cp "$tmp/$f.wzn" "$models/Mechanisms/"
done
for f in flowchart-wait flowchart-blink flowchart-serial flowchart-subroutine chip-led; do
  cp "$tmp/$f.wzn" "$models/Programming/"
done
for f in rc-probe divider-probe buzzer-square-wave loudspeaker-sine; do
  cp "$tmp/$f.wzn" "$models/Instruments/"
done
# Blocks: small designs that a drag adds to a design as a module.
cp "$tmp/voltage-divider.wzn" "$blocks/Voltage Divider.wzn"
cp "$tmp/red-led.wzn" "$blocks/LED.wzn"
cp "$tmp/transistor-switch.wzn" "$blocks/Transistor Switch.wzn"
cp "$tmp/potentiometer-rail.wzn" "$blocks/Potentiometer.wzn"
cp "$tmp/astable-lamp.wzn" "$blocks/Astable.wzn"
