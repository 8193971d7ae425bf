#!/bin/sh
# Runs a command on a private X server of its own, the window drawn
# through xcb as on a desktop. Exits 77 (skipped) only when no X server
# can be started here.
#
# usage: with_xvfb.sh COMMAND [ARGUMENT...]
set -u

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "with_xvfb: Xvfb is missing; scripts/install-deps installs it" >&2
    exit 1
fi

work=$(mktemp -d)
xvfb=""
cleanup() {
    if [ -n "$xvfb" ]; then
        kill "$xvfb" 2>/dev/null
        wait "$xvfb" 2>/dev/null
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

# Xvfb picks a free display itself and writes its number once it is ready.
# A server that keeps resources set for it must not reset when the client
# that set them leaves.
keep=""
[ -n "${CHARART_XFT_DPI-}" ] && keep="-noreset"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp $keep 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
tries=0
while [ ! -s "$work/display" ]; do
    if ! kill -0 "$xvfb" 2>/dev/null || [ $tries -ge 150 ]; then
        echo "with_xvfb: skipped, Xvfb does not start here:" >&2
        cat "$work/xvfb.log" >&2
        exit 77
    fi
    sleep 0.1
    tries=$((tries + 1))
done
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
export QT_QPA_PLATFORM=xcb
unset WAYLAND_DISPLAY
# A screen of another resolution is told the way desktops tell it, in the
# server's Xft.dpi resource; Qt scales for it on its own. Otherwise the
# fonts are pinned at 96.
if [ -n "${CHARART_XFT_DPI-}" ]; then
    if ! command -v xrdb >/dev/null 2>&1; then
        echo "with_xvfb: xrdb is missing; scripts/install-deps installs it" >&2
        exit 1
    fi
    printf 'Xft.dpi: %s\n' "$CHARART_XFT_DPI" | xrdb -merge || exit 1
    unset QT_FONT_DPI QT_SCALE_FACTOR QT_ENABLE_HIGHDPI_SCALING QT_SCREEN_SCALE_FACTORS
else
    export QT_FONT_DPI=96
fi

"$@"
