#!/usr/bin/env bash
# scripts/demo --screenshot, as a user without a display runs it, on this build tree: a PNG of
# the window's size comes out, and with --trend a second one of the window and the trend beside
# it, and nothing of the demo is left running.
#   demo_screenshot_check.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir="$1" build="$2"
for tool in Xvfb import identify xdotool xwininfo; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
before="$(pgrep -f "$build/rx4418k-(tool|sim)" | sort || true)"
env -u DISPLAY -u WAYLAND_DISPLAY RX4418K_DEMO_BUILD="$build" \
    "$source_dir/scripts/demo" --screenshot "$out/window.png" --trend "$out/trend.png" --seconds 4
size="$(identify -format '%wx%h' "$out/window.png")"
[ "$size" = "829x581" ] || { echo "screenshot is $size, not the window's 829x581"; exit 1; }
[ -s "$out/window.png" ]
# The window's grey, not a black screen: more than a handful of colours in the picture.
colours="$(identify -format '%k' "$out/window.png")"
[ "$colours" -gt 20 ] || { echo "screenshot has only $colours colours"; exit 1; }
# The trend opened beside the window, as tall as it: one picture wider than the window.
trend_size="$(identify -format '%wx%h' "$out/trend.png")"
trend_width="${trend_size%x*}"
[ "${trend_size#*x}" = 581 ] && [ "$trend_width" -ge $((829 + 480)) ] ||
    { echo "the window and its trend are $trend_size, not side by side"; exit 1; }
# The line window beside it, scanning a line of several sensors, likewise.
env -u DISPLAY -u WAYLAND_DISPLAY RX4418K_DEMO_BUILD="$build" \
    "$source_dir/scripts/demo" --screenshot "$out/window.png" --line-window "$out/line.png" \
    --seconds 4
line_size="$(identify -format '%wx%h' "$out/line.png")"
[ "${line_size#*x}" = 581 ] && [ "${line_size%x*}" -ge $((829 + 480)) ] ||
    { echo "the window and the line window are $line_size, not side by side"; exit 1; }
after="$(pgrep -f "$build/rx4418k-(tool|sim)" | sort || true)"
left="$(comm -13 <(echo "$before") <(echo "$after") | grep . || true)"
if [ -n "$left" ]; then
    echo "the demo left processes running: $left"
    exit 1
fi
echo "screenshot $size with $colours colours; with the trend $trend_size; with the line $line_size"
