#!/usr/bin/env bash
# The manual page's examples as a reader copies them from the rendered page:
# each command, its continuation lines (after a backslash or a pipe) joined as
# the shell joins them, runs in bash with the tool on the PATH, and prints
# exactly the lines shown under it.
#   manual_examples.sh TOOL PAGE
set -u
# shellcheck source=tests/tally.sh
source "$(dirname "$0")/../tally.sh"
tool=$(realpath "$1")
page=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir bin
ln -s "$tool" bin/sorvane-cook
printf 'a=1&b=2' >posted.txt # what the examples that read a file read

# As man shows it on a terminal, bold and underlining taken out.
groff -man -Tutf8 "$page" 2>/dev/null | sed 's/.\x08//g' |
    sed -n '/^EXAMPLES$/,/^[A-Z]/p' >examples.txt
[ -s examples.txt ] || { verdict "the page has examples" " none were found"; summary; exit; }

# check COMMAND EXPECTED: runs the command as copied and compares what it prints.
check() {
    local command=$1 expected=$2 why=""
    PATH="$work/bin:$PATH" bash -c "$command" >out.txt 2>err.txt
    local status=$?
    [ "$status" = 0 ] || why+=" exit status $status;"
    [ -s err.txt ] && why+=" standard error: $(head -c 200 err.txt);"
    [ -z "$expected" ] || [ "$(cat out.txt)" = "$expected" ] ||
        why+=" printed: $(head -c 300 out.txt);"
    local first=${command%%$'\n'*}
    verdict "the example: ${first:0:70}" "$why"
}

command="" expected="" indent="" continued=false examples=0
while IFS= read -r line; do
    if $continued; then
        command+=$'\n'"$line" # the shell reads on after a backslash or a pipe
        [[ $line == *\\ || $line == *\| ]] || continued=false
    elif [[ $line =~ ^(\ +)\$\ (.*)$ ]]; then
        [ -z "$command" ] || check "$command" "$expected"
        indent=${BASH_REMATCH[1]} command=${BASH_REMATCH[2]} expected=""
        examples=$((examples + 1))
        [[ $line == *\\ || $line == *\| ]] && continued=true
    elif [ -n "$command" ] && [[ $line == "$indent"* ]] && [ -n "${line// /}" ]; then
        expected+="${expected:+$'\n'}${line#"$indent"}"
    elif [ -n "$command" ]; then
        check "$command" "$expected"
        command="" expected=""
    fi
done <examples.txt
[ -z "$command" ] || check "$command" "$expected"
[ "$examples" -ge 12 ] || verdict "the page's examples" " only $examples found"

summary
