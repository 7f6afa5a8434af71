#!/usr/bin/env bash
# The README's and the docs' command blocks as a reader copies them, and the
# contributor's guide's Layout against the tree.
# - A block whose lines start with "$ " holds examples of the tool: each
#   command, its continuation lines (after a backslash or a pipe) joined as
#   the shell joins them, runs in bash with the tool on the PATH and the
#   packages' sample folder in place, and prints exactly the lines shown
#   under it.
# - Any other block (a ```text block excepted) holds commands of the tree:
#   each must name a script of the tree, or a command on the PATH, and every
#   option it gives a script of the tree must be one that script reads.
# - Every source file under engine/, shell/, output/, about/, cli/,
#   resources/, bench/ and tests/ stands in docs/building.md's Layout, under
#   the heading of its folder.
#   doc_examples.sh TOOL SOURCE-TREE
set -u
# shellcheck source=tests/tally.sh
source "$(dirname "$0")/../tally.sh"
tool=$(realpath "$1")
tree=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir bin examples
ln -s "$tool" bin/sorvane-cook
cp "$tree/cli/sample-form.txt" "$tree/cli/sample-form-utf8.txt" examples/
printf 'a=1&b=2' >posted.txt
installed=/usr/share/doc/sorvane-cook/examples

# example FILE COMMAND EXPECTED: runs a tool example as copied.
example() {
    local file=$1 command=$2 expected=$3 why=""
    local first=${command%%$'\n'*}
    PATH="$work/bin:$PATH" bash -c "${command//$installed/$work/examples}" >out.txt 2>err.txt
    local status=$?
    [ "$status" = 0 ] || why+=" exit status $status;"
    [ -s err.txt ] && why+=" standard error: $(head -c 200 err.txt);"
    [ -z "$expected" ] || [ "$(cat out.txt)" = "$expected" ] ||
        why+=" printed: $(head -c 300 out.txt);"
    verdict "$file: ${first:0:70}" "$why"
}

# tree_command FILE LINE: a command of the tree names what is there.
tree_command() {
    local file=$1 line=$2 why="" part
    line=${line%%  #*} # a comment after the command
    local -a parts
    IFS=$'\x01' read -ra parts <<<"${line//&&/$'\x01'}"
    for part in "${parts[@]}"; do
        # shellcheck disable=SC2086 # the words as the shell splits them
        eval "set -- $part"
        while [ $# -gt 0 ]; do # what stands before the command itself
            case $1 in
            sudo | *=*) shift ;;
            xvfb-run) shift; while [[ ${1:-} == -* ]]; do [ "$1" = -s ] && shift; shift; done ;;
            *) break ;;
            esac
        done
        [ $# -gt 0 ] || continue
        local command=$1
        shift
        if [ "$command" = source ] || [ "$command" = . ]; then
            [ -f "$tree/$1" ] || why+=" no $1 to source;"
        elif [[ $command == */* && $command != /* ]]; then
            if [[ $command == build/* ]]; then
                : # made by the build, which this test does not need
            elif [ ! -x "$tree/$command" ]; then
                why+=" no script $command in the tree;"
            else
                local word
                for word in "$@"; do
                    [[ $word == -* ]] || continue
                    grep -qe "${word%%=*}" "$tree/$command" || why+=" $command reads no $word;"
                done
            fi
        elif ! command -v "$command" >/dev/null; then
            why+=" no command $command;"
        fi
    done
    verdict "$file: ${line:0:70}" "$why"
}

# Each file's fenced blocks, read line by line.
for doc in "$tree/README.md" "$tree"/docs/*.md; do
    file=${doc#"$tree/"}
    inside=false kind="" indent="" command="" expected="" continued=false
    while IFS= read -r raw; do
        if ! $inside; then
            if [[ $raw =~ ^(\ *)\`\`\`(.*)$ ]]; then
                inside=true indent=${BASH_REMATCH[1]} kind=${BASH_REMATCH[2]}
                command="" expected="" continued=false block=()
            fi
            continue
        fi
        line=${raw#"$indent"}
        if [[ $line == '```'* ]]; then
            inside=false
            [ "$kind" = text ] && continue
            if [[ ${block[0]:-} == '$ '* ]]; then
                for entry in "${block[@]}"; do
                    if $continued; then
                        command+=$'\n'"$entry"
                        [[ $entry == *\\ || $entry == *\| ]] || continued=false
                    elif [[ $entry == '$ '* ]]; then
                        [ -z "$command" ] || example "$file" "$command" "$expected"
                        command=${entry#'$ '} expected=""
                        [[ $entry == *\\ || $entry == *\| ]] && continued=true
                    else
                        expected+="${expected:+$'\n'}$entry"
                    fi
                done
                [ -z "$command" ] || example "$file" "$command" "$expected"
            else
                for entry in "${block[@]}"; do
                    [ -n "${entry// /}" ] && tree_command "$file" "$entry"
                done
            fi
            continue
        fi
        block+=("$line")
    done <"$doc"
done

# The Layout: a heading names its folders in backticks, its lines the files.
layout=$(sed -n '/^## Layout$/,/^## [^#]/p' "$tree/docs/building.md")
why=""
while IFS= read -r path; do
    folder=${path%/*}/ name=${path##*/}
    listed=$(awk -v folder="\`$folder\`" -v name="\`$name\`" '
        /^### / { here = index($0, folder) > 0; next }
        here && index($0, name) { found = 1 }
        END { print found + 0 }' <<<"$layout")
    [ "$listed" = 1 ] || why+=" $path;"
done < <(cd "$tree" && git ls-files engine shell output about cli resources bench tests |
    grep -v '^tests/fuzz/corpus/')
verdict "docs/building.md's Layout names every source file under its folder" "${why:+ missing:$why}"

summary
