#!/bin/sh
# The Debian package as its users meet it:
#  1. lintian finds no error (its warnings are printed);
#  2. it holds exactly the files charart installs, nothing from tests or
#     the build, and its version is the programs' version;
#  3. installed for real (as root, or through sudo), charart-cli draws from
#     another folder, the manual pages render, the completions complete, the
#     desktop entry and the metainfo validate, and the menu entry starts the
#     window in the folder that holds back.bmp, where a conversion works;
#  4. `apt-get remove charart` leaves nothing behind;
#  5. `cmake --install` of the same build into another prefix installs the
#     same files, with the menu entry's folder under that prefix.
# With CHARART_SCREENSHOT=FILE.png, the window started from its menu entry
# is also saved there (needs ImageMagick's import).
#
# usage: test_package.sh CHARART_VERSION_ARCH.deb BUILD_FOLDER
set -eu
deb=$(readlink -f "$1")
build=$(readlink -f "$2")
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
# Whatever the programs and shells keep for themselves stays in here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache"
installed_by_us=false
sudo=
children=""
status=0

fail() {
    echo "test_package: $*" >&2
    status=1
}

cleanup() {
    for pid in $children; do
        kill "$pid" 2>/dev/null || true
    done
    if $installed_by_us; then
        $sudo apt-get remove -y -q charart >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM HUP

for tool in lintian dpkg-deb desktop-file-validate appstreamcli man Xvfb xdotool xclip gio; do
    command -v "$tool" >/dev/null || { echo "test_package: $tool is missing; scripts/install-deps installs it" >&2; exit 1; }
done

echo "== lintian"
if ! lintian --fail-on error --display-info "$deb" > "$work/lintian.txt" 2>&1; then
    fail "lintian reports errors"
fi
cat "$work/lintian.txt"

echo "== contents"
version=$(dpkg-deb --field "$deb" Version)
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ { print $6 }' | sed 's|^\./|/|' | sort > "$work/files"
sort > "$work/expected" <<FILES
/usr/bin/charart
/usr/bin/charart-cli
/usr/share/applications/charart.desktop
/usr/share/bash-completion/completions/charart-cli
/usr/share/charart/back.bmp
/usr/share/charart/charart-fonts.conf
/usr/share/charart/charart-half-width.conf
/usr/share/doc/charart/changelog.gz
/usr/share/doc/charart/copyright
/usr/share/doc/charart/examples/portrait.jpg
/usr/share/doc/charart/examples/sun.jpg
/usr/share/fish/vendor_completions.d/charart-cli.fish
/usr/share/icons/hicolor/64x64/apps/charart.png
/usr/share/icons/hicolor/scalable/apps/charart.svg
/usr/share/man/man1/charart-cli.1.gz
/usr/share/man/man1/charart.1.gz
/usr/share/metainfo/io.github.charart.metainfo.xml
/usr/share/zsh/vendor-completions/_charart-cli
FILES
diff -u "$work/expected" "$work/files" || fail "the package does not hold exactly the files above"
depends=$(dpkg-deb --field "$deb" Depends)
for package in libc6 libfreetype6 libfontconfig1 libqt6widgets6 libpng16-16 libjpeg62-turbo libgif7 libwebp7 libwebpdemux2 \
    libpixman-1-0 fonts-arphic-uming; do
    case ", $depends," in *", $package"[\ ,]*) ;; *) fail "Depends lacks $package: $depends" ;; esac
done
# One face, the default's, is a dependency; the others are recommended,
# with the clipboard tools --copy uses.
[ "$(printf '%s\n' "$depends" | tr ',' '\n' | grep -c 'fonts-')" -eq 1 ] || fail "Depends holds other fonts: $depends"
recommends=$(dpkg-deb --field "$deb" Recommends)
for package in qt6-wayland wl-clipboard "xclip | xsel" fonts-noto-cjk fonts-wqy-zenhei fonts-arphic-gkai00mp; do
    case ", $recommends," in *", $package"[\ ,]*) ;; *) fail "Recommends lacks $package: $recommends" ;; esac
done

echo "== cmake --install into another prefix"
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" > "$work/install.log" || { cat "$work/install.log" >&2; exit 1; }
(cd "$prefix" && find . ! -type d | sed 's|^\.|/usr|' | sort) | diff -u "$work/files" - ||
    fail "cmake --install does not install the package's files"
grep -qx "Path=$prefix/share/charart" "$prefix/share/applications/charart.desktop" ||
    fail "the menu entry installed in $prefix does not start in $prefix/share/charart"
# Compared with the package's below: the same faces mean the same font
# configuration was found.
(cd "$work" && "$prefix/bin/charart-cli" --list-fonts) > "$work/prefix-fonts"

echo "== install"
if [ "$(id -u)" -eq 0 ]; then
    :
elif sudo -n true 2>/dev/null; then
    sudo="sudo -n"
else
    echo "test_package: installing needs root or sudo; checked the package only" >&2
    exit $status
fi
# One install at a time on a shared machine.
exec 9>>/tmp/charart-test-package.lock
flock -w 1800 9
if dpkg-query -W -f '${Status}' charart 2>/dev/null | grep -q 'ok installed'; then
    echo "test_package: charart is installed on this machine already; remove it first" >&2
    exit 1
fi
installed_by_us=true
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "$deb" > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }

mkdir "$work/elsewhere"
cd "$work/elsewhere"
art=$(/usr/bin/charart-cli 墨) || fail "charart-cli 墨 failed"
[ "$(printf '%s\n' "$art" | wc -l)" -eq 18 ] && printf '%s' "$art" | grep -q '■' ||
    fail "charart-cli 墨 printed no art: $art"
/usr/bin/charart-cli --list-fonts > "$work/fonts"
if grep -q '(no face)' "$work/fonts"; then
    fail "a font choice has no face"
fi
cmp -s "$work/fonts" "$work/prefix-fonts" || fail "charart-cli in $prefix uses other faces than the package's"
[ "$(/usr/bin/charart-cli --version)" = "charart-cli $version" ] || fail "charart-cli --version is not $version"
[ "$(/usr/bin/charart --version)" = "charart $version" ] || fail "charart --version is not $version"

for page in charart-cli charart; do
    [ "$(man -w "$page")" = "/usr/share/man/man1/$page.1.gz" ] || fail "man does not find $page"
done
sh "$here/../manual_pages.sh" /usr/share/man/man1/charart-cli.1.gz /usr/share/man/man1/charart.1.gz ||
    fail "the installed manual pages"
sh "$here/../completion.sh" --installed /usr/bin/charart-cli || fail "the installed completions"

desktop=/usr/share/applications/charart.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
appstreamcli validate --no-net /usr/share/metainfo/io.github.charart.metainfo.xml ||
    fail "appstreamcli validate"
folder=$(sed -n 's/^Path=//p' "$desktop")
[ -f "$folder/back.bmp" ] || fail "the menu entry's folder $folder holds no back.bmp"

echo "== the menu entry under Xvfb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
children="$!"
tries=0
while [ ! -s "$work/display" ]; do
    if [ $tries -ge 150 ]; then
        cat "$work/xvfb.log" >&2
        fail "Xvfb did not start"
        exit 1
    fi
    sleep 0.1
    tries=$((tries + 1))
done
export DISPLAY=":$(cat "$work/display")"
gio launch "$desktop" > "$work/launch.log" 2>&1 || fail "gio launch $desktop: $(cat "$work/launch.log")"
window=$(timeout 30 xdotool search --sync --onlyvisible --class charart | head -n 1) || true
if [ -z "$window" ]; then
    fail "no window appeared from the menu entry"
else
    pid=$(xdotool getwindowpid "$window")
    children="$children $pid"
    [ "$(readlink "/proc/$pid/cwd")" = "$folder" ] || fail "the window runs in $(readlink "/proc/$pid/cwd"), not $folder"
    # A conversion there finds back.bmp: the art reaches the clipboard.
    timeout 10 xdotool windowfocus --sync "$window" || fail "the window did not take the focus"
    xdotool key --delay 100 Tab space
    tries=0
    until timeout 5 xclip -out -selection clipboard -target UTF8_STRING 2>/dev/null | grep -q '■'; do
        if [ $tries -ge 100 ]; then
            fail "a conversion in the window started from the menu entry gave no art"
            break
        fi
        sleep 0.1
        tries=$((tries + 1))
    done
    if [ -n "${CHARART_SCREENSHOT:-}" ]; then
        import -window root "$CHARART_SCREENSHOT"
    fi
    kill "$pid"
fi

echo "== remove"
cd /
$sudo env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q -o DPkg::Lock::Timeout=600 charart \
    > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
installed_by_us=false
state=$(dpkg-query -W -f '${db:Status-Status}' charart 2>/dev/null || true)
case "$state" in
    "" | not-installed) ;;
    *) fail "dpkg still holds charart as $state" ;;
esac
for file in $(cat "$work/files") /usr/share/charart /usr/share/doc/charart; do
    if [ -e "$file" ]; then
        fail "$file is left behind"
    fi
done
if [ $status -eq 0 ]; then
    echo "test_package: passed"
fi
exit $status
