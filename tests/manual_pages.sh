#!/bin/sh
# Each manual page renders without a warning, and charart-cli's has the
# sections a command's page is expected to have.
#   manual_pages.sh CHARART_CLI_PAGE [OTHER_PAGE...]
set -eu
status=0
for page in "$@"; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
    if [ -n "$warnings" ]; then
        echo "$page: $warnings"
        status=1
    fi
done
text=$(MANWIDTH=80 man -l "$1" 2>/dev/null)
for section in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" ENVIRONMENT FILES EXAMPLES "SEE ALSO"; do
    if ! printf '%s\n' "$text" | grep -qx "$section"; then
        echo "$1: no $section section"
        status=1
    fi
done
exit $status
