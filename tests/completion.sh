#!/bin/sh
# charart-cli's completions, asked the way each shell asks them.
#   completion.sh CHARART_CLI BASH_FILE ZSH_FILE FISH_FILE
#   completion.sh --installed CHARART_CLI
# With --installed, each shell finds the completion where it looks for
# installed ones (bash-completion's loader, zsh's fpath, fish's vendor folder).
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
cd "$work"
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
bash_complete --fo | grep -qx -- --font || fail "bash: --fo does not give --font"
[ "$(bash_complete '-f ' | tr '\n' ' ')" = "A B C D E F G H " ] || fail "bash: -f gives '$(bash_complete '-f ')'"
bash_complete '--size ' | grep -qx 28 || fail "bash: --size does not give 28"
for option in -b --image; do
    [ "$(bash_complete "$option pic")" = picture.png ] || fail "bash: $option gives no file"
done

# fish
if $installed; then source_fish=; else source_fish="source '$fish_file';"; fi
fish -c "$source_fish complete -C'charart-cli --fo'" | grep -q "^--font	" || fail "fish: --fo does not give --font"
fish -c "$source_fish complete -C'charart-cli -f '" | grep -q "^F	宋体$" || fail "fish: -f does not give F with its name"
fish -c "$source_fish complete -C'charart-cli --image pic'" | grep -qx picture.png || fail "fish: --image gives no file"

# zsh: the file parses, and compinit picks it up for charart-cli.
if $installed; then fpath_dir=; else fpath_dir=$(dirname "$zsh_file"); zsh -n "$zsh_file" || fail "zsh: syntax"; fi
zsh -f -c "fpath=($fpath_dir \$fpath); autoload -U compinit; compinit -u -D; [[ \${_comps[charart-cli]} == _charart-cli ]]" ||
    fail "zsh: compinit does not find _charart-cli"
exit $status
