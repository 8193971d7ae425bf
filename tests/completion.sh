#!/bin/sh
# charart-cli's completions, asked the way each shell asks them.
#   completion.sh CHARART_CLI BASH_FILE ZSH_FILE FISH_FILE
#   completion.sh --installed CHARART_CLI
# With --installed, each shell finds the completion where it looks for
# installed ones (bash-completion's loader, zsh's fpath, fish's vendor folder).
# Each shell is asked as it asks while the user types: bash through
# bash-completion's function with COMP_WORDS, zsh on a pseudo-terminal,
# fish through complete -C.
set -eu
installed=false
if [ "$1" = "--installed" ]; then
    installed=true
    shift
fi
cli=$(readlink -f "$1")
if ! $installed; then
    bash_file=$(readlink -f "$2")
    zsh_file=$(readlink -f "$3")
    fish_file=$(readlink -f "$4")
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/here"
cd "$work/here"
# The shells keep history and settings in a home of their own here.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CACHE_HOME="$work/home/.cache"
: > picture.png
status=0
fail() {
    echo "completion: $*"
    status=1
}

# What `charart-cli LINE<TAB>` offers in bash, one per line, sorted.
bash_complete() {
    if $installed; then load='_completion_loader charart-cli'; else load=". '$bash_file'"; fi
    bash -c "
        . /usr/share/bash-completion/bash_completion
        $load
        complete -p charart-cli >/dev/null || exit 3
        COMP_LINE=\"charart-cli \$1\"
        COMP_POINT=\${#COMP_LINE}
        read -ra COMP_WORDS <<< \"\$COMP_LINE\"
        [[ \$COMP_LINE == *' ' ]] && COMP_WORDS+=('')
        COMP_CWORD=\$(( \${#COMP_WORDS[@]} - 1 ))
        complete=\$(complete -p charart-cli)
        function=\${complete#*-F }
        \${function%% *} charart-cli \"\${COMP_WORDS[COMP_CWORD]}\" \"\${COMP_WORDS[COMP_CWORD-1]}\"
        printf '%s\n' \"\${COMPREPLY[@]}\"
    " bash "$1" | sort
}

# The long options --help lists that start with PREFIX.
long_options() {
    "$cli" --help | grep -o -- "--[a-z-]*" | grep -- "^$1" | sort -u
}

# bash
[ "$(bash_complete --fo)" = "$(long_options --fo)" ] || fail "bash: --fo gives '$(bash_complete --fo)'"
[ "$(bash_complete --fo | tr '\n' ' ')" = "--font --format " ] || fail "bash: --fo does not give --font and --format"
[ "$(bash_complete '--format ' | tr '\n' ' ')" = "ansi html svg text " ] || fail "bash: --format gives '$(bash_complete '--format ')'"
[ "$(bash_complete '-f ' | tr '\n' ' ')" = "A B C D E F G H picture.png " ] || fail "bash: -f gives '$(bash_complete '-f ')'"
bash_complete '--size ' | grep -qx 28 || fail "bash: --size does not give 28"
for option in -f -b --image -o; do
    [ "$(bash_complete "$option pic")" = picture.png ] || fail "bash: $option gives no file"
done

# fish
if $installed; then source_fish=; else source_fish="source '$fish_file';"; fi
fish -c "$source_fish complete -C'charart-cli --fo'" | grep -q "^--font	" || fail "fish: --fo does not give --font"
fish -c "$source_fish complete -C'charart-cli -f '" | grep -q "^F	宋体$" || fail "fish: -f does not give F with its name"
fish -c "$source_fish complete -C'charart-cli --image pic'" | grep -qx picture.png || fail "fish: --image gives no file"
fish -c "$source_fish complete -C'charart-cli --format '" | grep -q "^svg	" || fail "fish: --format does not give svg"
# A quote in a choice's meaning must not end fish's quoting early.
fish -c "$source_fish complete -C'charart-cli --ink gl'" | grep -q "^glyph	an emoji's own colours$" ||
    fail "fish: --ink does not give glyph with its meaning"
[ -z "$(fish -c "$source_fish" 2>&1)" ] || fail "fish: the completions do not load without errors"

# zsh, driven through a pseudo-terminal: the matches completion adds are
# printed instead of shown.
cat > "$work/zsh-complete" <<'ZSH'
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "stty -echo; PROMPT=''; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'compadd () { if [[ ${@[1,(i)(-|--)]} == *-(O|A|D)\ * ]]; then builtin compadd "$@"; return; fi;
  local -a h; builtin compadd -A h "$@"; local x; for x in $h; do print -r -- "=""=> $x"; done; }'
zpty -w z 'comppostfuncs=(_end); _end () { print -r -- "=""=END"; exit }'
zpty -w z 'bindkey "^I" complete-word'
zpty -n -w z "charart-cli $2"$'\t'
while zpty -r z line; do
    line=${line//$'\r'/}
    [[ $line == *'==END'* ]] && break
    [[ $line == *'==> '* ]] && print -r -- "${line#*==> }"
done
zpty -d z
ZSH
zsh_complete() {
    timeout 30 zsh -f "$work/zsh-complete" "$fpath_dir" "$1" | grep -v '^$' | sort
}
if $installed; then fpath_dir=; else fpath_dir=$(dirname "$zsh_file"); fi
[ "$(zsh_complete --fo | tr '\n' ' ')" = "--font --format " ] || fail "zsh: --fo gives '$(zsh_complete --fo)'"
[ "$(zsh_complete '--format ' | tr '\n' ' ')" = "ansi html svg text " ] || fail "zsh: --format gives '$(zsh_complete '--format ')'"
[ "$(zsh_complete '-f ' | tr '\n' ' ')" = "A B C D E F G H picture.png " ] || fail "zsh: -f gives '$(zsh_complete '-f ')'"
zsh_complete '--size ' | grep -qx 28 || fail "zsh: --size does not give 28"
for option in --image -o; do
    [ "$(zsh_complete "$option pic")" = picture.png ] || fail "zsh: $option gives no file"
done
exit $status
