#!/bin/sh
# The real window on a private X server, driven from the keyboard:
#  1. with back.bmp in its folder, Tab then Space must put on the X clipboard
#     exactly what `charart-cli --crlf` prints for the same inputs;
#  2. without back.bmp, the same keys must bring up an error box captioned
#     "charart" and leave the clipboard alone;
#  3. with back.bmp a FIFO that nothing writes to, the same: the click must
#     end at once in the error box, not wait for a writer;
#  4. with a fontconfig configuration that has no font at all, the same;
#  5. given the build folder, installed with `cmake --install` under a
#     temporary prefix and started from an empty folder, it draws on the
#     back.bmp installed beside it, as in 1;
#  6. and with that copy gone too, the error box comes up as in 2.
# Exits 77 (skipped) only when no X server can be started here.
#
# usage: xvfb_smoke.sh CHARART CHARART_CLI BACK_BMP [CMAKE BUILD_DIR]
set -u

# The programs run from other folders below.
absolute() {
    case $1 in
    /*) printf '%s' "$1" ;;
    *) printf '%s/%s' "$PWD" "$1" ;;
    esac
}
charart=$(absolute "$1")
cli=$(absolute "$2")
back=$(absolute "$3")
cmake=${4-}
build=${5-}

for tool in Xvfb xdotool xclip; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "xvfb_smoke: $tool is missing; scripts/install-deps installs it" >&2
        exit 1
    fi
done

work=$(mktemp -d)
children=""
cleanup() {
    for pid in $children; do
        kill "$pid" 2>/dev/null
    done
    for pid in $children; do
        wait "$pid" 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

fail() {
    echo "xvfb_smoke: $*" >&2
    for log in "$work"/*.log; do
        [ -s "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
    done
    exit 1
}

# The X server comes from with_xvfb.sh, which runs this script; it pins
# the window's resolution, which decides the character height, so the
# command line can be asked for the same.
[ -n "${DISPLAY:-}" ] || { echo "xvfb_smoke: run it through with_xvfb.sh" >&2; exit 2; }

# Starts the window in folder $1 and leaves its id in $window.
start_window() {
    (cd "$1" && exec "$charart") >"$work/charart.log" 2>&1 &
    app=$!
    children="$app $children"
    window=$(timeout 30 xdotool search --sync --onlyvisible --name 'By tolvan27$' | head -n 1)
    [ -n "$window" ] || fail "the window did not appear"
    timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the focus"
}

# Puts $1 on the clipboard from a helper that keeps serving it.
hold_clipboard() {
    printf '%s' "$1" | xclip -quiet -selection clipboard -in >/dev/null 2>&1 &
    children="$! $children"
    tries=0
    until [ "$(read_clipboard)" = "$1" ]; do
        [ $tries -ge 50 ] && fail "could not set the clipboard"
        sleep 0.1
        tries=$((tries + 1))
    done
}

read_clipboard() {
    timeout 5 xclip -out -selection clipboard -target UTF8_STRING 2>/dev/null
}

stop_window() {
    kill -0 "$app" 2>/dev/null || fail "the window has gone"
    kill "$app"
    wait "$app" 2>/dev/null
}

# Waits until the clipboard holds exactly the file $1.
expect_clipboard() {
    tries=0
    while :; do
        read_clipboard >"$work/clipboard"
        cmp -s "$work/clipboard" "$1" && break
        [ $tries -ge 100 ] && {
            cmp "$work/clipboard" "$1" >&2
            fail "the clipboard does not hold the conversion"
        }
        sleep 0.1
        tries=$((tries + 1))
    done
}


# A click in the window started in folder $1 brings the error box captioned
# with the program's name and leaves the clipboard alone; $2 says what went
# wrong otherwise.
expect_error_box() {
    hold_clipboard "held before the click"
    start_window "$1"
    xdotool key --delay 100 Tab space
    box=$(timeout 30 xdotool search --sync --onlyvisible --name '^charart$' | head -n 1)
    [ -n "$box" ] || fail "$2"
    [ "$(read_clipboard)" = "held before the click" ] || fail "the failed click changed the clipboard"
    stop_window
}
# 1. A conversion reaches the real clipboard, byte for byte.
mkdir "$work/ok" "$work/missing" "$work/fifo"
cp "$back" "$work/ok/back.bmp"
(cd "$work/ok" && "$cli" --encoding UTF-8 --crlf --ppi 96 -b back.bmp -f F -s A --fg '■' --bg '　' 墨韵书坊) \
    >"$work/expected" 2>"$work/cli.log" || fail "charart-cli failed"
[ -s "$work/expected" ] || fail "charart-cli printed nothing"

hold_clipboard "held before the click"
start_window "$work/ok"
xdotool key --delay 100 Tab space
expect_clipboard "$work/expected"
stop_window

# 2. A missing back.bmp is reported in a box captioned with the program's
#    name, and the clipboard keeps what it held.
expect_error_box "$work/missing" "no error box captioned \"charart\" appeared"

# 3. A FIFO with no writer fails the click at once. The box is answered and
#    the window must take the keyboard again; a click stuck in the read
#    would leave neither.
mkfifo "$work/fifo/back.bmp" || fail "mkfifo failed"
start_window "$work/fifo"
xdotool key --delay 100 Tab space
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^charart$' | head -n 1)
[ -n "$box" ] || fail "a FIFO as back.bmp brought no error box"
timeout 10 xdotool windowfocus --sync "$box" || fail "the error box did not take the focus"
xdotool key --delay 100 Return
tries=0
while xdotool search --onlyvisible --name '^charart$' >/dev/null 2>&1; do
    [ $tries -ge 100 ] && fail "the error box did not close"
    sleep 0.1
    tries=$((tries + 1))
done
timeout 10 xdotool windowfocus --sync "$window" || fail "the window does not respond after the failed click"
[ "$(read_clipboard)" = "held before the click" ] || fail "the failed click changed the clipboard"
stop_window

# 4. No font at all: the click ends in the error box, as the command line
#    ends in its one-line message.
mkdir "$work/nofonts" "$work/nofonts/fonts"
cp "$back" "$work/nofonts/back.bmp"
printf '<?xml version="1.0"?>\n<fontconfig><dir>%s</dir><cachedir>%s</cachedir></fontconfig>\n' \
    "$work/nofonts/fonts" "$work/nofonts/cache" >"$work/nofonts/fonts.conf"
FONTCONFIG_FILE="$work/nofonts/fonts.conf"
export FONTCONFIG_FILE
start_window "$work/nofonts"
xdotool key --delay 100 Tab space
box=$(timeout 30 xdotool search --sync --onlyvisible --name '^charart$' | head -n 1)
[ -n "$box" ] || fail "no font at all brought no error box"
unset FONTCONFIG_FILE
stop_window

if [ -n "$build" ]; then
    # 5. Installed, started from a folder without back.bmp.
    "$cmake" --install "$build" --prefix "$work/prefix" >"$work/install.log" 2>&1 || fail "cmake --install failed"
    [ -f "$work/prefix/share/charart/back.bmp" ] || fail "back.bmp was not installed in share/charart"
    charart="$work/prefix/bin/charart"
    mkdir "$work/empty"
    hold_clipboard "held before the click"
    start_window "$work/empty"
    xdotool key --delay 100 Tab space
    expect_clipboard "$work/expected"
    stop_window
    [ -z "$(ls -A "$work/empty")" ] || fail "the installed window wrote into its working folder"

    # 6. Neither back.bmp: the error box, and the clipboard left alone.
    rm "$work/prefix/share/charart/back.bmp"
    expect_error_box "$work/empty" "the installed window without any back.bmp brought no error box"
fi

echo "xvfb_smoke: ok"
