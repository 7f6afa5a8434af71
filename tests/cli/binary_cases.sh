#!/usr/bin/env bash
# sorvane-cook as its users run it: each case gives the real binary a file or
# standard input and checks its standard output byte for byte, its standard
# error and its exit status.
#   SORVANE_VERSION=VERSION binary_cases.sh TOOL [EMULATOR...]
# VERSION is the one that the build set and that --version must print.
set -u
# shellcheck source=tests/tally.sh
source "$(dirname "$0")/../tally.sh"
version=${SORVANE_VERSION:?the version that the tool must print}
tool=$(realpath "$1")
shift
run=("$@" "$tool") # under an emulator (Wine) for the Windows build

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

printf 'a=1&b=hello+world%%21' >form.txt
printf 'a=1&b=2\0&c=3' >zero.bin
printf 'v=x%%0D%%0Ay' >crlf.txt
printf 'comment=Please+ring+the+bell+twice\r\n+at+the+side+door+and+wait+there.' >bell.txt
# Exactly one page: nothing follows the file's last byte in its last page.
{ printf 'p='; head -c 4094 /dev/zero | tr '\0' 'x'; } >page.txt
{ printf 'p:  \n    '; head -c 4094 /dev/zero | tr '\0' 'x'; printf '\n'; } >page.out
yes 'v=1' | head -n 32767 | paste -sd'&' | tr -d '\n' >limit.txt
yes 'v:  1' | head -n 32767 >limit.out
yes 'v=1' | head -n 32768 | paste -sd'&' | tr -d '\n' >over.txt

# Long enough to be shared among threads, made of two halves that are not; the
# first ends with the "&" of its last piece, so the whole gives the pieces of
# the two halves in turn, and its output is theirs.
pad=$(head -c 150 /dev/zero | tr '\0' 'p')
yes "first=one+two%2C+three%0D%0Afour+$pad&&x=%41%42" | head -n 3000 | tr '\n' '&' >half1.txt
yes "second=words+and+more+words+to+wrap+this+value+onto+a+second+line+$pad" | head -n 4000 |
    paste -sd'&' | tr -d '\n' >half2.txt
cat half1.txt half2.txt >long.txt
[ "$(stat -c %s long.txt)" -ge $((1024 * 1024)) ] || echo "long.txt is too short to be shared"

# Microseconds since the epoch.
now() {
    local t=${EPOCHREALTIME/[.,]/}
    echo $((10#$t))
}

# check NAME STATUS OUT ERR INPUT [ARG...]
#   STATUS  the exit status expected
#   OUT     standard output exactly, as printf %b reads it; @FILE: that file's
#           bytes; ~REGEX: its first line matches; FULL: it is /dev/full
#   ERR     an extended regular expression for standard error; '' for none.
#           A failure (status 1) writes exactly one line.
#   INPUT   the file that standard input reads
check() {
    local name=$1 status=$2 out=$3 err=$4 input=$5
    shift 5
    local sink=out.bin
    [ "$out" = FULL ] && sink=/dev/full
    "${run[@]}" "$@" <"$input" >"$sink" 2>err.raw
    local got=$? why=""
    tr -d '\r' <err.raw >err.txt # standard error is text: CR LF on Windows
    [ "$got" = "$status" ] || why+=" exit status $got, expected $status;"
    case "$out" in
    FULL) ;;
    @*) cmp -s out.bin "${out#@}" || why+=" standard output differs from ${out#@};" ;;
    ~*) head -n 1 out.bin | grep -Eq "${out#\~}" || why+=" standard output: $(head -c 200 out.bin);" ;;
    *)
        printf '%b' "$out" >expected.bin
        cmp -s out.bin expected.bin ||
            why+=" standard output: $(od -An -c out.bin | head -n 4 | tr -s ' \n' ' ');"
        ;;
    esac
    if [ -z "$err" ]; then
        [ -s err.txt ] && why+=" unexpected standard error: $(head -c 300 err.txt);"
    else
        grep -Eq "$err" err.txt || why+=" standard error: $(head -c 300 err.txt);"
        if [ "$status" = 1 ] && [ "$(wc -l <err.txt)" != 1 ]; then
            why+=" standard error has $(wc -l <err.txt) lines, expected one;"
        fi
    fi
    verdict "$name" "$why"
}

listing='a:  1\nb:  hello world!\n'
check "standard input" 0 "$listing" '' form.txt
check "a file" 0 "$listing" '' /dev/null form.txt
check "\"-\" reads standard input" 0 "$listing" '' form.txt -
check "--crlf" 0 'a:  1\r\nb:  hello world!\r\n' '' /dev/null --crlf form.txt
check "--tab" 0 '1\thello world!' '' form.txt --tab
check "--tab with --crlf" 0 '1\thello world!' '' form.txt --crlf --tab
check "CR LF in a value" 0 'v:  x\r\ny\n' '' crlf.txt
check "CR LF in a value, --crlf" 0 'v:  x\r\r\ny\r\n' '' crlf.txt --crlf
check "a long value wraps" 0 \
    'comment:  Please ring the bell twice at the side door and \n    wait there.\n' '' bell.txt
check "a zero byte ends the text" 0 'a:  1\nb:  2\n' '' zero.bin
check "a zero byte ends the text of a file" 0 'a:  1\nb:  2\n' '' /dev/null zero.bin
# Escapes cut short by the end of their piece, with text enough after it for
# the decoding's wide reads to reach into: each piece reads as itself alone.
y100=$(head -c 100 /dev/zero | tr '\0' 'y')
printf 'a=x%%4&b=%%41%%&c=%%%%41+&e=%%2&f=%%41%%42%%4&d=%s' "$y100" >cut-escapes.txt
check "escapes cut short by the end of a piece" 0 \
    "a:  x%4\nb:  A%\nc:  T1 \ne:  %2\nf:  AB%4\nd:  \n    $y100\n" '' cut-escapes.txt
check "a file of exactly one page" 0 @page.out '' /dev/null page.txt
check "an empty text" 0 '' '' /dev/null
check "32767 variables" 0 @limit.out '' limit.txt
check "--help" 0 '~^usage: sorvane-cook \[OPTION\]\.\.\. \[--\] \[FILE\]$' '' /dev/null --help
"${run[@]}" --help >help.txt
for option in --tab --header --json --lines '--get NAME' -0 --inside --crlf --form --help --version --; do
    grep -q -- "^  $option " help.txt && why="" || why=" it does not"
    verdict "--help names $option" "$why"
done
check "--version" 0 "sorvane-cook $version\\n" '' /dev/null --version
check "--version before a file" 0 "sorvane-cook $version\\n" '' /dev/null --version form.txt
check "--version on a full disk" 1 FULL '^sorvane-cook: standard output: No space left on device$' \
    /dev/null --version
check "an unknown option" 2 '' '^usage: sorvane-cook ' form.txt --bogus
check "two files" 2 '' '^usage: sorvane-cook ' /dev/null form.txt crlf.txt
# Options that do not go together, or lack their argument: a line that names
# the problem, then the usage line, and nothing on standard output.
usage='usage: sorvane-cook \[OPTION\]\.\.\. \[--\] \[FILE\]'
for refused in "--json --tab|--json and --tab cannot be combined" \
    "--tab --lines|--tab and --lines cannot be combined" \
    "--get a --json|--get and --json cannot be combined" \
    "--lines --get=a|--lines and --get cannot be combined" \
    "--get|--get needs a NAME" "--header|--header goes only with --tab" \
    "--json --header|--header goes only with --tab" "-0|-0 goes only with --get" \
    "--get a --crlf|--crlf does not go with --get, which writes values as they are" \
    "--jsn|unknown option --jsn" "-z|unknown option -z"; do
    read -ra args <<<"${refused%%|*}"
    check "refused: ${refused%%|*}" 2 '' "^sorvane-cook: ${refused#*|}
$usage\$" form.txt "${args[@]}"
    [ "$(wc -l <err.txt)" = 2 ] && why="" || why=" $(wc -l <err.txt) lines"
    verdict "refused in two lines: ${refused%%|*}" "$why"
done
check "the same format twice" 0 '1\thello world!' '' form.txt --tab --tab
check "--get=NAME" 0 '1\n' '' form.txt --get=a
check "--get with a NAME that starts with -" 1 '' '' form.txt --get -x
check "--get NAME, -0" 0 'hello world!\0' '' form.txt -0 --get b
check "--get finds none" 1 '' '' form.txt --get c
check "-- ends the options" 0 "$listing" '' /dev/null -- form.txt
cp form.txt ./--json
check "-- before a FILE named like an option" 0 "$listing" '' /dev/null -- --json
check "--tab --header" 0 'a\tb\n1\thello world!' '' form.txt --tab --header
check "--tab --header --crlf" 0 'a\tb\r\n1\thello world!' '' form.txt --header --crlf --tab
check "--json --crlf" 0 '[\r\n{"name": "a", "value": "1"},\r\n{"name": "b", "value": "hello world!"}\r\n]\r\n' \
    '' form.txt --crlf --json
check "--lines --crlf" 0 'a:  1\r\nb:  hello world!\r\n' '' form.txt --lines --crlf
check "--json on a full disk" 1 FULL '^sorvane-cook: standard output: No space left on device$' \
    form.txt --json
check "--lines on a full disk" 1 FULL '^sorvane-cook: standard output: No space left on device$' \
    form.txt --lines
check "--get on a full disk" 1 FULL '^sorvane-cook: standard output: No space left on device$' \
    form.txt --get a
check "a missing file" 1 '' '^sorvane-cook: missing/none\.txt: No such file or directory$' \
    /dev/null missing/none.txt
check "a folder" 1 '' '^sorvane-cook: \.: .+$' /dev/null .
check "32768 variables" 1 '' '^sorvane-cook: standard input: too many variables \(at most 32,767\)$' \
    over.txt
check "32768 variables in a file" 1 '' '^sorvane-cook: over\.txt: too many variables \(at most 32,767\)$' \
    /dev/null over.txt
check "a full disk" 1 FULL '^sorvane-cook: standard output: No space left on device$' form.txt

# Names in scripts that no one code page holds: Cyrillic, CJK and an emoji,
# in a file's name and in a folder's, and a value of such a name for --get.
mkdir -p 'папка 表'
printf 'имя=%%D0%%96&%%E5%%90%%8D=%%F0%%9F%%98%%80' >'папка 表/Привет 表单 😀.txt'
check "a file named in Cyrillic, CJK and emoji" 0 'имя:  Ж\n名:  😀\n' '' /dev/null \
    'папка 表/Привет 表单 😀.txt'
check "--get a name in Cyrillic" 0 'Ж\n' '' /dev/null --get имя 'папка 表/Привет 表单 😀.txt'
check "--get a name in CJK, -0" 0 '😀\0' '' /dev/null -0 --get 名 'папка 表/Привет 表单 😀.txt'
check "a missing file named in Cyrillic" 1 '' '^sorvane-cook: папка 表/нет 😀\.txt: No such file or directory$' \
    /dev/null 'папка 表/нет 😀.txt'

# A whole URL or request cooks as the form it carries; --form takes any text
# as the form itself.
printf 'https://app.example/cb#access_token=abc&state=xyz' >oauth.txt
printf 'https://shop.example/search?q=caf%%C3%%A9&pa\r\nge=2#results\n' >url.txt
printf 'POST /order?src=mail HTTP/1.1\r\nHost: shop.example\r\nContent-Type: application/json; charset=utf-8\r\n\r\n{"item": 42}\r\n' >json.http
printf 'POST /order?src=mail HTTP/1.1\nTransfer-Encoding: chunked\n\n5\nitem=\n7;x=y\n42&note\n7\n=a+b%%21\n0\n\n' >chunked.http
check "a URL" 0 'q:  caf\303\251\npage:  2\n' '' url.txt
check "a URL, --form" 0 'https://shop.example/search?q:  caf\303\251\npage:  2#results\n' '' url.txt --form
check "an OAuth redirect" 0 'access_token:  abc\nstate:  xyz\n' '' /dev/null oauth.txt
check "a request with a body of another type" 0 \
    'src:  mail\n(body not cooked: application/json; charset=utf-8)\n' '' json.http
check "a request with a body of another type, --crlf" 0 \
    'src:  mail\r\n(body not cooked: application/json; charset=utf-8)\r\n' '' json.http --crlf
check "a request with a body of another type, --tab" 0 'mail' '' json.http --tab
check "a request with a chunked body" 0 'src:  mail\nitem:  42\nnote:  a b!\n' '' /dev/null chunked.http
check "a request with a chunked body, --tab" 0 'mail\t42\ta b!' '' chunked.http --tab

# A multipart body, bare as a browser's request view shows it or a request's:
# one variable a named part, a binary file among text parts counted to its
# last byte, zero bytes and all, and the part after it kept. The file holds
# CR LF, lone LFs, zero bytes and lines that start with "--" and part of the
# boundary or all of it and more.
boundary=----WebKitFormBoundary7MA4YWxkTrZu0gW
{ printf '\211PNG\r\n\032\n\0\0\0\rIHDR\0\0\0\001'; printf -- '\r\n--%s\r\n' "${boundary:0:12}"
  printf -- '--%sx\n' "$boundary"; head -c 3000 /dev/zero; printf '\377\r'; } >photo.bin
photo_size=$(stat -c %s photo.bin)
{ printf -- '--%s\r\nContent-Disposition: form-data; name="title"\r\n\r\nHoliday photos\r\n' "$boundary"
  printf -- '--%s\r\nContent-Disposition: form-data; name="photo"; filename="beach.png"\r\n' "$boundary"
  printf 'Content-Type: image/png\r\n\r\n'; cat photo.bin
  printf -- '\r\n--%s\r\nContent-Disposition: form-data; name="note"\r\n\r\nring twice\r\nat the side door\r\n' "$boundary"
  printf -- '--%s\r\nContent-Disposition: form-data; name="empty"; filename=""\r\n' "$boundary"
  printf 'Content-Type: application/octet-stream\r\n\r\n\r\n--%s--\r\n' "$boundary"; } >multipart.txt
multipart_listing="title:  Holiday photos\nphoto:  (file \"beach.png\", image/png, $photo_size bytes)\nnote:  ring twice\r\nat the side door\nempty:  (no file)\n"
check "a multipart body with a binary file among text parts" 0 "$multipart_listing" '' multipart.txt
check "a multipart body with a binary file, from a file" 0 "$multipart_listing" '' /dev/null multipart.txt
check "a multipart body with a binary file, --tab" 0 \
    "Holiday photos\t(file \"beach.png\", image/png, $photo_size bytes)\tring twice  at the side door\t(no file)" \
    '' multipart.txt --tab
check "a multipart body with a binary file, --crlf" 0 \
    "title:  Holiday photos\r\nphoto:  (file \"beach.png\", image/png, $photo_size bytes)\r\nnote:  ring twice\r\r\nat the side door\r\nempty:  (no file)\r\n" \
    '' multipart.txt --crlf
check "a multipart body, --form" 0 \
    '~^------WebKitFormBoundary7MA4YWxkTrZu0gWContent-Disposition:form-data;name:  "title"Holidayphotos--' \
    '' multipart.txt --form
{ printf 'POST /upload?album=7 HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; charset=utf-8; boundary="%s"\r\n\r\n' "$boundary"
  cat multipart.txt; } >multipart.http
check "a multipart request with a binary file" 0 "album:  7\n$multipart_listing" '' /dev/null multipart.http
# Cut short inside the note: its last part runs to the end.
head -c "$(($(grep -abo 'at the side door' multipart.txt | cut -d: -f1) + 6))" multipart.txt >cut.txt
check "a multipart body cut short" 0 \
    "title:  Holiday photos\nphoto:  (file \"beach.png\", image/png, $photo_size bytes)\nnote:  ring twice\r\nat the\n(body cut short: no closing boundary)\n" \
    '' /dev/null cut.txt
check "a multipart body cut short, --tab" 0 \
    "Holiday photos\t(file \"beach.png\", image/png, $photo_size bytes)\tring twice  at the" \
    '' cut.txt --tab
# The limit of 32,767 variables counts the parts, not the "&" in their values.
{ yes -- $'--b\nContent-Disposition: form-data; name=v\n\n1&2' | head -n $((4 * 32767)); echo --b--; } >parts-32767.txt
yes 'v:  1&2' | head -n 32767 >parts-32767.out
{ printf -- '--b\nContent-Disposition: form-data; name=v\n\n1&2\n'; cat parts-32767.txt; } >parts-32768.txt
check "a multipart body of 32767 parts" 0 @parts-32767.out '' /dev/null parts-32767.txt
check "a multipart body of 32768 parts" 1 '' \
    '^sorvane-cook: parts-32768\.txt: too many variables \(at most 32,767\)$' /dev/null parts-32768.txt
# Long enough to be read and cooked on several threads: a file of 2 MB of
# every byte value, and a text part of 1.5 MB whose listing wraps. The file
# ends with a byte other than CR: a CR before the LF of the next delimiter
# would be the delimiter's.
{ head -c 2097151 /dev/urandom; printf 'x'; } >big.bin
yes 'word and word, more words to wrap' | head -n 45000 | sed 's/$/\r/' >big-value.txt
{ printf -- '--b\nContent-Disposition: form-data; name="big"; filename="big.bin"\n\n'; cat big.bin
  printf -- '\n--b\nContent-Disposition: form-data; name="text"\n\n'; cat big-value.txt
  printf -- '\n--b\nContent-Disposition: form-data; name="last"\n\nend\n--b--\n'; } >big-multipart.txt
{ printf 'big=(file+"big.bin",+2097152+bytes)&text='
  sed 's/ /+/g; s/,/%2C/g; s/\r$/%0D%0A/' big-value.txt | tr -d '\n'; printf '&last=end'; } >big-form.txt
"${run[@]}" --form big-form.txt >big-form.out
check "a long multipart body with a binary file" 0 @big-form.out '' /dev/null big-multipart.txt

# The long text against its two halves, cooked apart.
"${run[@]}" half1.txt >half1.out
"${run[@]}" half2.txt >half2.out
cat half1.out half2.out >long.out
check "a text shared among threads" 0 @long.out '' /dev/null long.txt
"${run[@]}" --tab half1.txt >half1.tab
"${run[@]}" --tab half2.txt >half2.tab
{ cat half1.tab; printf '\t'; cat half2.tab; } >long.tab
check "a text shared among threads, --tab" 0 @long.tab '' /dev/null --tab long.txt
check "a text shared among threads, on standard input" 0 @long.out '' long.txt
# White space or a zero byte in a long text: the pass that removes the one and
# finds the other is made after the threads' read.
sed 's/&/\&\n/g' long.txt >lines.txt
check "a text shared among threads, a field a line" 0 @long.out '' /dev/null lines.txt
{ cat long.txt; printf '\0&'; cat half1.txt; } >zero-long.txt
check "a zero byte ends a text shared among threads" 0 @long.out '' /dev/null zero-long.txt
# A request whose body is long enough to be shared among threads.
{ printf 'POST /form HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\n'; cat long.txt; } >long.http
check "a request's body shared among threads" 0 @long.out '' /dev/null long.http
query="first=one+two%2C+three%0D%0Afour+$pad"
{ printf 'POST /form?%s HTTP/1.1\r\n\r\n&x=%%41%%42&' "$query"; cat long.txt; } >query-long.http
{ printf '%s&&x=%%41%%42&' "$query"; cat long.txt; } >query-long.txt
"${run[@]}" --form query-long.txt >query-long.out
check "a request's query and a body shared among threads" 0 @query-long.out '' /dev/null query-long.http
# Its listing longer than the text in places (line feeds, each followed by the
# indent; empty pieces) and shorter in others (escapes): each thread's output
# goes over the text it has decoded until it catches up.
yes "s=%41%42%43%44%45%46%47%48%49%4A%4B%4C%4D%4E%4F%50$pad" | head -n 2000 | tr '\n' '&' >grow1.txt
yes "g=x$(printf '%%0A%.0s' {1..100})y&&" | head -n 2500 | paste -sd'&' | tr -d '\n' >grow2.txt
cat grow1.txt grow2.txt >grow.txt
"${run[@]}" grow1.txt >grow1.out
"${run[@]}" grow2.txt >grow2.out
cat grow1.out grow2.out >grow.out
[ "$(stat -c %s grow.out)" -gt "$(stat -c %s grow.txt)" ] || echo "grow.txt's listing does not outgrow it"
check "a text shared among threads whose listing outgrows it" 0 @grow.out '' /dev/null grow.txt
# Its listing running ahead of the text, then falling behind it, over and over
# in every stretch: what waits aside goes over the text as the decoding makes
# room, in order.
yes "g=x$(printf '%%0A%.0s' {1..100})y" | head -n 300 | tr '\n' '&' >ahead.txt
yes "s=%41%42%43%44%45%46%47%48%49%4A%4B%4C%4D%4E%4F%50$pad" | head -n 3000 | tr '\n' '&' >>ahead.txt
"${run[@]}" ahead.txt >ahead.out
for _ in {1..6}; do cat ahead.txt; done >cycles.txt
for _ in {1..6}; do cat ahead.out; done >cycles.out
[ "$(stat -c %s cycles.txt)" -ge $((1024 * 1024)) ] || echo "cycles.txt is too short to be shared"
check "a text shared among threads whose listing runs ahead of it and falls behind" 0 \
    @cycles.out '' /dev/null cycles.txt
# On one processor (taskset), the whole text is cooked on one thread.
if [ $# -eq 0 ] && command -v taskset >/dev/null; then
    processor=$(taskset -pc $$ | sed 's/.*: //; s/[-,].*//')
    run=(taskset -c "$processor" "$tool")
    check "one processor" 0 @long.out '' /dev/null long.txt
    check "one processor, a listing that outgrows the text" 0 @grow.out '' /dev/null grow.txt
    # Every output the same on one thread as on several.
    for options in --json --lines "--tab --header" "--get first" "--get g -0"; do
        read -ra args <<<"$options"
        for text in long cycles big-multipart; do
            "$tool" "${args[@]}" "$text.txt" >"$text.all"
            status=$?
            check "one processor, $options, $text.txt" "$status" "@$text.all" '' /dev/null \
                "${args[@]}" "$text.txt"
        done
    done
    run=("$tool")
fi

# Files that do not tell their size as a regular file does: one under /proc
# tells 0 bytes, one under /sys a page, whatever they hold, and a FIFO tells
# nothing. Each is read to its end, and none of them changed meanwhile.
if [ $# -eq 0 ]; then
    check "a file under /proc" 0 'sorvane-cook:  \n' '' /dev/null /proc/self/comm
    for sysfs in /sys/kernel/mm/transparent_hugepage/enabled /sys/devices/system/cpu/online ''; do
        [ -r "$sysfs" ] && [ -n "$(cat "$sysfs")" ] && break
    done
    if [ -n "$sysfs" ]; then
        # shellcheck disable=SC2002 # a pipe, which tells no size, not the file
        cat "$sysfs" | "${run[@]}" >sysfs.out
        [ -s sysfs.out ] || echo "the tool gave nothing for $sysfs through a pipe"
        check "a file under /sys ($sysfs)" 0 @sysfs.out '' /dev/null "$sysfs"
    fi
    mkfifo named.fifo
    timeout 30 sh -c 'cat form.txt >named.fifo' &
    check "a FIFO given by name" 0 "$listing" '' /dev/null named.fifo
    wait
fi

# A file that another program truncates (log rotation) or rewrites in place
# while the tool cooks it. The timing varies, so this is a run of tries with
# the change falling ever later, more of them early on, while the file is read.
# Wherever it falls, the tool either cooks the file or says that it changed,
# with status 1; never a signal. A truncation shows in the file's size, so a
# cook of it is of one whole version, the old or the empty one. A rewrite of
# the same size shows in the file's status-change time. A file that is read
# (on several processors, and by the Windows tool) gives no output when it
# changed; one cooked from its own pages (a long file on one processor) may
# have written some when the change is seen. The Windows tool has only the
# time the file was written, which may not tell a write of the same moment:
# there a mix of the versions is counted, not failed.
#   changed_while_cooked LABEL PARTIAL    (PARTIAL: 1 when output may come first)
# said_changed NAME: NAME.err is the one line that says NAME.txt changed.
said_changed() {
    [ "$(cat "$1.err")" = "sorvane-cook: $1.txt: the file changed while it was read" ]
}
piece="v=$(printf 'word+%.0s' {1..200})end"
yes "$piece" | head -n 16000 | paste -sd'&' | tr -d '\n' >old.txt
yes "w=$piece+$piece" | head -n 8000 | paste -sd'&' | head -c "$(stat -c %s old.txt)" >new.txt
"${run[@]}" old.txt >old.out
"${run[@]}" new.txt >new.out
changed_while_cooked() {
    local label=$1 partial=$2 start cook_us delay status other
    local tries=10 cooked=0 mixed=0 changed=0 why=""
    start=$(now)
    "${run[@]}" old.txt >/dev/null
    cook_us=$(($(now) - start))
    for ((try = 1; try <= tries; ++try)); do
        cp old.txt cut.txt
        "${run[@]}" cut.txt >cut.out 2>cut.raw &
        delay=$((cook_us * try * try / (tries * tries)))
        sleep "$((delay / 1000000)).$(printf '%06d' $((delay % 1000000)))"
        if ((try % 2)); then
            : >cut.txt
            other=/dev/null
        else
            cat new.txt 1<>cut.txt
            other=new.out
        fi
        wait $!
        status=$?
        tr -d '\r' <cut.raw >cut.err
        if [ "$status" = 0 ] && [ ! -s cut.err ] && { cmp -s cut.out old.out || cmp -s cut.out "$other"; }; then
            cooked=$((cooked + 1))
        elif [ "$status" = 0 ] && [ ! -s cut.err ] && [ "$other" = new.out ]; then
            mixed=$((mixed + 1))
        elif [ "$status" = 1 ] && { [ "$partial" = 1 ] || [ ! -s cut.out ]; } &&
            said_changed cut; then
            changed=$((changed + 1))
        else
            ((status > 128)) && status+=" (SIG$(kill -l $((status - 128))))"
            why+=" try $try after $((delay / 1000)) ms: exit status $status, $(wc -c <cut.out) bytes out, $(head -c 200 cut.err);"
        fi
    done
    [ "$emulated" = 0 ] && [ "$mixed" != 0 ] && why+=" $mixed cooked a mix of the two versions;"
    verdict "a file changed while it is cooked$label ($cooked cooked whole, $mixed mixed, $changed said it changed)" "$why"
}
emulated=$(($# > 0)) # the Windows tool, under Wine
changed_while_cooked "" 0

# A writer that rewrites a file in place while it is read, and then sets the
# time it was written back, as cp -p, touch -r and sync tools do: two runs of
# 100 bytes far apart, changed in turn and changed back, on and on. Between
# its writes the file holds one changed run only. The tool cooks one whole
# version (neither run changed, or both) or says that the file changed; a
# listing with one changed run and status 0 is a mix that the file held only
# for a moment. The writer rests a while after each restore, so that a read
# that spans its writes often ends while the written time is back as it was.
# Bounded in rounds and in time; the writer stops before the end.
#   written_time_set_back LABEL PARTIAL    (as changed_while_cooked)
written_time_set_back() {
    local label=$1 partial=$2 first=1000000 second=15000000 writer deadline status
    local whole=0 changed=0 why=""
    rm -f race.stop
    cp old.txt race.txt
    touch -r old.txt race.txt
    head -c 100 /dev/zero | tr '\0' 'Z' >changed.run
    dd if=old.txt of=first.run bs=100 count=1 skip=$first iflag=skip_bytes status=none
    dd if=old.txt of=second.run bs=100 count=1 skip=$second iflag=skip_bytes status=none
    cp old.txt both.txt
    for at in $first $second; do
        dd if=changed.run of=both.txt bs=100 seek="$at" oflag=seek_bytes conv=notrunc status=none
    done
    "${run[@]}" both.txt >both.out
    put() { dd if="$1" of=race.txt bs=100 seek="$2" oflag=seek_bytes conv=notrunc status=none; }
    (
        until [ -e race.stop ]; do
            put changed.run $first
            put changed.run $second
            touch -r old.txt race.txt
            sleep 0.01
            put first.run $first
            put second.run $second
            touch -r old.txt race.txt
            sleep 0.01
        done
    ) &
    writer=$!
    deadline=$(($(now) + 30000000))
    for ((round = 1; round <= 60 && $(now) < deadline; ++round)); do
        "${run[@]}" race.txt >race.out 2>race.raw
        status=$?
        tr -d '\r' <race.raw >race.err
        if [ "$status" = 0 ] && [ ! -s race.err ] && { cmp -s race.out old.out || cmp -s race.out both.out; }; then
            whole=$((whole + 1))
        elif [ "$status" = 1 ] && { [ "$partial" = 1 ] || [ ! -s race.out ]; } &&
            said_changed race; then
            changed=$((changed + 1))
        else
            why+=" round $round: exit status $status, $(wc -c <race.out) bytes out, $(head -c 200 race.err);"
        fi
    done
    touch race.stop
    wait "$writer"
    verdict "a rewrite that sets the written time back$label ($whole cooked whole, $changed said it changed)" "$why"
}
[ $# -eq 0 ] && written_time_set_back "" 0

# The same on one processor, where a long file is cooked from its own pages:
# a cut under them is told, not a signal, and a change is told with status 1.
if [ $# -eq 0 ] && command -v taskset >/dev/null; then
    run=(taskset -c "$processor" "$tool")
    changed_while_cooked ", one processor" 1
    written_time_set_back ", one processor" 1

    # A writer through a shared mapping of the file, which moves neither of
    # its times once the page is dirty: the file's first bytes turn from a
    # form into a request's head and back, on and on. The tool may cook
    # either version or a mix, or say that the file changed; what it found
    # in the file's pages is never used once it has copied them.
    yes "a=$pad" | head -n 12000 | paste -sd'&' | tr -d '\n' >shared.txt
    rm -f shared.ready
    python3 - shared.txt <<'WRITER' &
import mmap, os, sys, time
with open(sys.argv[1], "r+b") as file:
    pages = mmap.mmap(file.fileno(), 0, mmap.MAP_SHARED)
    head = b"POST /?a=1 HTTP/1.1\nContent-Type: text/plain\n\nx"
    form = pages[: len(head)]
    pages[:1] = pages[:1] # the page dirty before the first run
    open("shared.ready", "w").close()
    stop = time.monotonic() + 60
    while not os.path.exists("shared.stop") and time.monotonic() < stop:
        for each in (head, form):
            pages[: len(head)] = each
            until = time.perf_counter() + 0.0004
            while time.perf_counter() < until:
                pass
WRITER
    writer=$!
    for ((wait = 0; wait < 100; ++wait)); do
        [ -e shared.ready ] && break
        sleep 0.1
    done
    why="" cooked=0 changed=0
    deadline=$(($(now) + 20000000))
    for ((round = 1; round <= 150 && $(now) < deadline; ++round)); do
        "${run[@]}" shared.txt >shared.out 2>shared.err
        status=$?
        if [ "$status" = 0 ] && [ ! -s shared.err ]; then
            cooked=$((cooked + 1))
        elif [ "$status" = 1 ] &&
            said_changed shared; then
            changed=$((changed + 1))
        else
            ((status > 128)) && status+=" (SIG$(kill -l $((status - 128))))"
            why+=" round $round: exit status $status, $(head -c 200 shared.err);"
        fi
    done
    touch shared.stop
    wait "$writer"
    [ -e shared.ready ] || why+=" the writer never started;"
    verdict "a writer through a shared mapping, one processor ($cooked cooked, $changed said it changed)" "$why"

    # A signal sent (kill), not a fault in the file's pages, does what it
    # would do without them: SIGBUS ends the tool, here while its output
    # waits on a pipe that is not read.
    mkfifo held.fifo
    exec {held}<>held.fifo # open both ends, so that neither open waits
    ASAN_OPTIONS=handle_sigbus=0:detect_leaks=0 "${run[@]}" long.txt >held.fifo 2>held.err &
    cook=$!
    for ((wait = 0; wait < 200; ++wait)); do
        grep -q pipe "/proc/$cook/wchan" 2>/dev/null && break
        sleep 0.05
    done
    kill -BUS "$cook"
    # Bounded: a tool that took the signal for nothing would wait on the pipe.
    for ((wait = 0; wait < 200; ++wait)); do
        state=$(awk '{ print $3 }' "/proc/$cook/stat" 2>/dev/null)
        [ -z "$state" ] || [ "$state" = Z ] && break
        sleep 0.05
    done
    kill -KILL "$cook" 2>/dev/null
    wait "$cook"
    status=$?
    exec {held}<&-
    why=""
    [ "$status" = $((128 + $(kill -l BUS))) ] ||
        why=" exit status $status ($(kill -l $((status - 128)) 2>/dev/null)), $(head -c 200 held.err)"
    verdict "a SIGBUS sent while one processor cooks a long file ends it" "$why"
    run=("$tool")
fi

# With no thread to be had, the whole text is cooked on one. A process limit
# binds only a user other than root, so this runs where root can become one.
if [ $# -eq 0 ] && [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null && command -v prlimit >/dev/null; then
    chmod 755 "$work"
    chmod 644 long.txt
    # (The leak checker of a sanitized build needs a thread of its own.)
    ASAN_OPTIONS=detect_leaks=0 setpriv --reuid=65534 --regid=65534 --clear-groups \
        prlimit --nproc=1 "$tool" long.txt >nothreads.out 2>nothreads.err
    status=$?
    why=""
    [ "$status" = 0 ] && cmp -s nothreads.out long.out && [ ! -s nothreads.err ] ||
        why=" exit status $status; $(head -c 300 nothreads.err)"
    verdict "no thread to be had" "$why"
fi

summary
