#!/usr/bin/env bash
# The release packages that scripts/package made in build/packages, as a user
# gets them: the zip holds exactly sorvane.exe (the very image that the Windows
# suite tested, stripped and small), README.txt, LICENSE.txt and the sample form
# with CR LF line ends; the Debian package names itself, its homepage and
# maintainer rightly, depends on libc6, holds the tool (a hardened PIE), its
# gzipped manual page, changelog and copyright as Debian asks, passes lintian
# with no error or warning, and the tool unpacked from it cooks the README's
# examples.
#   tests/packaging/package_test.sh
set -u
cd "$(dirname "$0")/../.." || exit 1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
contact=$(sed -n 's/^SORVANE_CONTACT_ADDRESS:STRING=//p' build/native-release/CMakeCache.txt)
homepage=$(sed -n 's/^SORVANE_HOMEPAGE_URL:STRING=//p' build/native-release/CMakeCache.txt)
arch=$(dpkg --print-architecture)
zip=build/packages/sorvane-$version-win32.zip
deb=build/packages/sorvane-cook_${version}_$arch.deb

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source=tests/tally.sh
source tests/tally.sh

# -- the zip
why=""
if [ -z "$version" ] || [ ! -f "$zip" ]; then
    why=" no $zip (version '$version')"
else
    names=$(unzip -Z1 "$zip" | LC_ALL=C sort | tr '\n' ' ')
    [ "$names" = "LICENSE.txt README.txt sample-form-utf8.txt sample-form.txt sorvane.exe " ] ||
        why=" it holds: $names"
    unzip -q "$zip" -d "$work/zip" || why+=" unzip failed;"
fi
verdict "the zip holds exactly sorvane.exe, README.txt, LICENSE.txt and the two sample forms" "$why"

why=""
cmp -s "$work/zip/sorvane.exe" build/windows/shell/sorvane.exe ||
    why=" its sorvane.exe differs from build/windows/shell/sorvane.exe"
verdict "the zip's sorvane.exe is the one the tests ran" "$why"

why=""
exe="$work/zip/sorvane.exe"
size=$(stat -c %s "$exe" 2>/dev/null || echo 0)
# 300 KB, and the 66 KB that looking inside values costs: zlib's inflate,
# RapidJSON's reader and the code that uses them (226,304 bytes before,
# 292,352 after, measured; 305,152 with the window's keys and the close
# question too).
limit=366
[ "$size" -gt 0 ] && [ "$size" -le $((limit * 1024)) ] || why+=" it is $size bytes;"
objdump=i686-w64-mingw32-objdump
symbols=$("$objdump" -t "$exe" 2>&1 | grep -c '^\[')
[ "$symbols" = 0 ] || why+=" $symbols symbols;"
debug=$("$objdump" -h "$exe" | awk '$2 ~ /^\.debug/ { print $2 }' | tr '\n' ' ')
[ -z "$debug" ] || why+=" sections $debug;"
verdict "the zip's sorvane.exe is stripped and at most $limit KB ($size bytes)" "$why"

for text in README.txt LICENSE.txt sample-form.txt sample-form-utf8.txt; do
    why=""
    file="$work/zip/$text"
    lines=$(tr -cd '\n' <"$file" | wc -c)
    crlf=$(grep -c $'\r$' "$file")
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || why+=" $crlf of $lines lines end with CR LF;"
    [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || why+=" the last line has no CR LF;"
    grep -n '@[A-Z_]*@' "$file" && why+=" a placeholder is left;"
    verdict "$text has CR LF line ends" "$why"
done
why=""
grep -q "^Sorvane $version"$'\r'"\$" "$work/zip/README.txt" || why+=" README.txt: no version;"
for words in "Windows XP SP3 or later" "open sample-form.txt" "holds sample-form-utf8.txt" \
    "Sorvane authors at $contact"; do
    tr -d '\r' <"$work/zip/README.txt" | tr -s ' \n' '  ' | grep -qF "$words" ||
        why+=" README.txt does not say '$words';"
done
grep -q 'Copyright (c) 2026 the Sorvane authors\.' "$work/zip/LICENSE.txt" || why+=" LICENSE.txt: no authors;"
verdict "README.txt names the version, what it needs, both samples and the contact; LICENSE.txt the authors" \
    "$why"

# The two READMEs name the packages and the zip's files as they are, and agree
# on the window's keys.
why=""
text=$(tr -d '\r' <"$work/zip/README.txt")
for name in $(unzip -Z1 "$zip"); do
    grep -qF "$name" <<<"$text" || why+=" README.txt does not name $name;"
    grep -qF "\`$name\`" README.md || why+=" README.md does not name $name;"
done
for package in "$zip" "$deb"; do
    grep -qF "\`${package##*/}\`" README.md || why+=" README.md does not name ${package##*/};"
done
for named in $(grep -oE 'sorvane(-cook_[0-9.]+_[a-z0-9]+\.deb|-[0-9.]+-win32\.zip)' README.md \
    docs/*.md | cut -d: -f2 | sort -u); do
    [ "$named" = "${zip##*/}" ] || [ "$named" = "${deb##*/}" ] || why+=" the docs name $named;"
done
# README.txt's Keys: one key a line, four spaces in, then what it does.
keys=$(sed -n '/^Keys$/,/^[A-Z][a-z]/p' <<<"$text" | sed -n 's/^    \([^ ]*\)  .*/\1/p')
for key in Ctrl+O Ctrl+Enter Ctrl+S Ctrl+P Ctrl+A Ctrl+F F3 Ctrl+Z Alt+Backspace Alt+L; do
    grep -qxF "$key" <<<"$keys" || why+=" README.txt's Keys lack $key;"
done
# README.md's: the keys in a table row's first cell, a comma between two.
table=$(sed -n 's/^| \([^|]*\) |.*/\1/p' README.md | sed 's/, /\n/g')
for key in $keys; do
    grep -qxF "$key" <<<"$table" || why+=" README.md's key table lacks $key;"
done
verdict "README.md and README.txt name the packages and files as built, and the same keys" "$why"

# The buttons and the check box that both READMEs name are the program's own,
# as its dialog template spells them (the mnemonic's & left out).
why=""
controls=$(strings -el "$work/zip/sorvane.exe" | tr -d '&')
for button in "Open..." "Cook it!" "Save..." "Print..." "About..." "Look inside values"; do
    grep -qxF "$button" <<<"$controls" || why+=" sorvane.exe has no \"$button\";"
    grep -qF "\"$button\"" <<<"$text" || why+=" README.txt does not name \"$button\";"
    grep -qF "\"$button\"" README.md || why+=" README.md does not name \"$button\";"
done
verdict "the buttons and the check box that README.md and README.txt name are sorvane.exe's" "$why"

# -- the Debian package
why=""
if [ ! -f "$deb" ]; then
    why=" no $deb"
else
    dpkg-deb --info "$deb" >"$work/info" || why+=" dpkg-deb --info failed;"
    for field in "Package: sorvane-cook" "Version: $version" "Architecture: $arch" \
        "Section: utils" "Maintainer: the Sorvane authors <$contact>" "Homepage: $homepage" \
        "Description: .+" "Depends: (.+, )?libc6 \(>= [0-9.]+\)(, .+)?"; do
        grep -Eq "^ $field\$" "$work/info" || why+=" no '$field';"
    done
fi
verdict "dpkg-deb --info: name, version, architecture, maintainer, homepage, libc6 in Depends" "$why"

why=""
docs=./usr/share/doc/sorvane-cook
dpkg-deb --contents "$deb" >"$work/contents" 2>&1 || why+=" dpkg-deb --contents failed;"
for entry in '-rwxr-xr-x ./usr/bin/sorvane-cook' '-rw-r--r-- ./usr/share/man/man1/sorvane-cook.1.gz' \
    "-rw-r--r-- $docs/copyright" "-rw-r--r-- $docs/changelog.gz" \
    "-rw-r--r-- $docs/examples/sample-form.txt" "-rw-r--r-- $docs/examples/sample-form-utf8.txt"; do
    grep -Eq "^${entry%% *} root/root .* ${entry#* }\$" "$work/contents" || why+=" no ${entry#* };"
done
files=$(grep -vc '^d' "$work/contents")
[ "$files" = 6 ] || why+=" $files files in all;"
verdict "dpkg-deb --contents: the tool, its manual page, copyright, changelog and samples" "$why"

# Debian's own checker: no error and no warning (its notes and information
# are shown, not counted).
why=""
lintian --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || why=" $(grep -E '^[EW]: ' "$work/lintian" | tr '\n' ';')"
grep -v '^running with root privileges' "$work/lintian"
verdict "lintian: no error, no warning" "$why"

# -- installed into a scratch root
root="$work/root"
why=""
dpkg -x "$deb" "$root" || why+=" dpkg -x failed;"
tool="$root/usr/bin/sorvane-cook"
readelf -h "$tool" 2>/dev/null | grep -q 'Type: *DYN' || why+=" not a position-independent executable;"
readelf -d "$tool" | grep -q 'NEEDED.*\[libc\.so\.6\]' || why+=" does not link libc.so.6;"
readelf -d "$tool" | grep -Eq 'FLAGS.*(BIND_NOW|NOW)' || why+=" no bind-now;"
readelf -lW "$tool" | grep -q GNU_RELRO || why+=" no read-only relocations;"
readelf -sW --dyn-syms "$tool" | grep -q __stack_chk_fail || why+=" no stack protector;"
readelf -sW --dyn-syms "$tool" | grep -q '__[a-z]*_chk' || why+=" no fortified functions;"
[ "$("$tool" --version)" = "sorvane-cook $version" ] || why+=" --version: $("$tool" --version);"
verdict "dpkg -x: sorvane-cook $version, a hardened PIE linked against the system's libc" "$why"

# Gzipped with -9n: no file name and no time stamp in the header.
gzipped() {
    [ "$(head -c 2 "$1" | od -An -tx1 | tr -d ' ')" = 1f8b ] &&
        [ $(($(od -An -tu1 -j3 -N1 "$1") & 8)) = 0 ] &&
        [ "$(od -An -tu4 -j4 -N4 "$1" | tr -d ' ')" = 0 ] &&
        [ "$(od -An -tu1 -j8 -N1 "$1" | tr -d ' ')" = 2 ]
}

why=""
manual="$root/usr/share/man/man1/sorvane-cook.1.gz"
gzipped "$manual" || why+=" not gzipped with -9n;"
[ "$(MANPATH="$root/usr/share/man" man -w sorvane-cook 2>&1)" = "$manual" ] ||
    why+=" man does not find the manual page;"
page=$(MANPATH="$root/usr/share/man" MANWIDTH=80 man sorvane-cook 2>/dev/null)
[[ $page =~ (^|$'\n')"REPORTING BUGS"$'\n'[^$'\n']*"$contact" ]] || why+=" REPORTING BUGS without $contact;"
[[ $page == *$'\n'"SEE ALSO"$'\n'* ]] || why+=" no SEE ALSO;"
[[ $page == *"$homepage"* ]] || why+=" no $homepage;"
footer=$(tail -n 1 <<<"$page")
[[ $footer =~ ^"sorvane-cook $version " ]] || why+=" the footer is: $footer;"
verdict "the manual page: gzipped, where man looks, the version in its footer, bugs and see-also" "$why"

why=""
changelog="$root/${docs#./}/changelog.gz"
gzipped "$changelog" || why+=" not gzipped with -9n;"
zcat "$changelog" >"$work/changelog" 2>/dev/null
parsed=$(dpkg-parsechangelog -l "$work/changelog" 2>&1)
for field in "Source: sorvane-cook" "Version: $version" "Maintainer: the Sorvane authors <$contact>"; do
    grep -qx "$field" <<<"$parsed" || why+=" no '$field' in the latest entry;"
done
verdict "changelog.gz: Debian's format, the latest entry of this version" "$why"

why=""
copyright="$root/${docs#./}/copyright"
[ "$(head -n 1 "$copyright")" = \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ] ||
    why+=" no DEP-5 Format line;"
for field in "Upstream-Contact: the Sorvane authors <$contact>" "Files: \*" \
    "Copyright: 2026 the Sorvane authors" "License: Expat"; do
    grep -qx "$field" "$copyright" || why+=" no '$field';"
done
licence=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
[ "$licence" = "$(sed -n '/^Permission is hereby granted/,$p' LICENSE)" ] || why+=" the licence text differs from LICENSE;"
verdict "copyright: machine-readable, the MIT (Expat) licence of LICENSE" "$why"

# The README's examples: each printf line, then the listing up to the fence.
why=""
awk -v dir="$work" '
    /^\$ printf .* \| ([^ ]*\/)?sorvane-cook$/ && !found {
        found = 1; line = $0; ++examples
        sub(/^\$ printf \047/, "", line); sub(/\047 \| [^ ]*$/, "", line)
        printf "%s", line >(dir "/example" examples ".format")
        printf "" >(dir "/example" examples ".out"); next
    }
    found == 1 && /^```/ { found = 0 }
    found == 1 { print >(dir "/example" examples ".out") }
' README.md
if [ ! -f "$work/example1.format" ]; then
    why=" README.md has no example of printf piped into sorvane-cook"
fi
for format in "$work"/example*.format; do
    [ -f "$format" ] || continue
    expected=${format%.format}.out
    if [ ! -s "$expected" ]; then
        why+=" README.md shows no listing for printf '$(cat "$format")';"
        continue
    fi
    # shellcheck disable=SC2059 # the README's own format
    printf "$(cat "$format")" | "$tool" >"$work/example.got" 2>&1 || why+=" exit status $?;"
    cmp -s "$work/example.got" "$expected" ||
        why+=" it wrote: $(head -c 300 "$work/example.got"), the README says: $(cat "$expected");"
done
verdict "the unpacked sorvane-cook cooks the README's examples" "$why"

# The README's quick start: the installed sample, then the listing up to the fence.
why=""
sample=/usr/share/doc/sorvane-cook/examples/sample-form.txt
awk -v command="\$ sorvane-cook $sample" '
    $0 == command && !found { found = 1; next }
    found == 1 && /^```/ { exit }
    found == 1 { print }
' README.md >"$work/quick.out"
if [ ! -s "$work/quick.out" ]; then
    why=" README.md has no quick start \"\$ sorvane-cook $sample\" with its output"
else
    "$tool" "$root$sample" >"$work/quick.got" 2>&1 || why+=" exit status $?;"
    cmp -s "$work/quick.got" "$work/quick.out" ||
        why+=" it wrote: $(head -c 300 "$work/quick.got"), the README says: $(cat "$work/quick.out");"
    cmp -s "$root$sample" cli/sample-form.txt || why+=" the packaged sample differs from cli/sample-form.txt;"
    tr -d '\r' <"$work/zip/sample-form.txt" | cmp -s - cli/sample-form.txt ||
        why+=" the zip's sample differs from cli/sample-form.txt;"
fi
verdict "the unpacked sorvane-cook cooks the README's quick start as it says" "$why"

summary
