#!/usr/bin/env bash
# The release packages that scripts/package made in build/packages, as a user
# gets them: the zip holds exactly sorvane.exe (the very image that the Windows
# suite tested), README.txt and LICENSE.txt with CR LF line ends; the Debian
# package names itself rightly, needs no shared library, holds the tool and its
# manual page, and the tool unpacked from it cooks the README's example.
#   tests/packaging/package_test.sh
set -u
cd "$(dirname "$0")/../.." || exit 1
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/windows/CMakeCache.txt)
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
    names=$(unzip -Z1 "$zip" | sort | tr '\n' ' ')
    [ "$names" = "LICENSE.txt README.txt sorvane.exe " ] || why=" it holds: $names"
    unzip -q "$zip" -d "$work/zip" || why+=" unzip failed;"
fi
verdict "the zip holds exactly sorvane.exe, README.txt and LICENSE.txt" "$why"

why=""
cmp -s "$work/zip/sorvane.exe" build/windows/shell/sorvane.exe ||
    why=" its sorvane.exe differs from build/windows/shell/sorvane.exe"
verdict "the zip's sorvane.exe is the one the tests ran" "$why"

for text in README.txt LICENSE.txt; do
    why=""
    file="$work/zip/$text"
    lines=$(tr -cd '\n' <"$file" | wc -c)
    crlf=$(grep -c $'\r$' "$file")
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || why+=" $crlf of $lines lines end with CR LF;"
    [ "$(tail -c 2 "$file" | od -An -c | tr -d ' ')" = '\r\n' ] || why+=" the last line has no CR LF;"
    grep -n '@[A-Z_]*@' "$file" && why+=" a placeholder is left;"
    verdict "$text has CR LF line ends" "$why"
done
grep -q "^Sorvane $version"$'\r'"\$" "$work/zip/README.txt" &&
    grep -q 'Copyright (c) 2026 the Sorvane authors\.' "$work/zip/LICENSE.txt"
verdict "README.txt names the version, LICENSE.txt the authors" \
    "$([ $? = 0 ] || echo ' not so')"

# -- the Debian package
why=""
if [ ! -f "$deb" ]; then
    why=" no $deb"
else
    dpkg-deb --info "$deb" >"$work/info" || why+=" dpkg-deb --info failed;"
    for field in "Package: sorvane-cook" "Version: $version" "Architecture: $arch" \
        "Section: utils" "Maintainer: .+ <.+@.+>" "Description: .+"; do
        grep -Eq "^ $field\$" "$work/info" || why+=" no '$field';"
    done
    # Linked statically: nothing to depend on.
    grep -Eq '^ (Pre-)?Depends:' "$work/info" && why+=" $(grep -E '^ (Pre-)?Depends:' "$work/info");"
fi
verdict "dpkg-deb --info: name, version, architecture, maintainer, no dependencies" "$why"

why=""
dpkg-deb --contents "$deb" >"$work/contents" 2>&1 || why+=" dpkg-deb --contents failed;"
grep -Eq '^-rwxr-xr-x root/root .* \./usr/bin/sorvane-cook$' "$work/contents" ||
    why+=" no executable ./usr/bin/sorvane-cook;"
grep -Eq '^-rw-r--r-- root/root .* \./usr/share/man/man1/sorvane-cook\.1$' "$work/contents" ||
    why+=" no ./usr/share/man/man1/sorvane-cook.1;"
grep -Eq ' \./usr/share/doc/sorvane-cook/copyright$' "$work/contents" || why+=" no copyright file;"
verdict "dpkg-deb --contents: the tool, its manual page and the licence" "$why"

# -- installed into a scratch root
root="$work/root"
why=""
dpkg -x "$deb" "$root" || why+=" dpkg -x failed;"
tool="$root/usr/bin/sorvane-cook"
if readelf -d "$tool" 2>/dev/null | grep -q NEEDED || readelf -lW "$tool" | grep -q INTERP; then
    why+=" the tool needs shared libraries: $(readelf -d "$tool" | grep NEEDED | tr -s ' ');"
fi
[ "$("$tool" --version)" = "sorvane-cook $version" ] || why+=" --version: $("$tool" --version);"
[ "$(MANPATH="$root/usr/share/man" man -w sorvane-cook 2>&1)" = \
    "$root/usr/share/man/man1/sorvane-cook.1" ] || why+=" man does not find the manual page;"
verdict "dpkg -x: a static sorvane-cook of this version, its manual page where man looks" "$why"

# The README's example: the printf line, then the listing up to the fence.
why=""
awk -v dir="$work" '
    /^\$ printf .* \| ([^ ]*\/)?sorvane-cook$/ && !found {
        found = 1; line = $0
        sub(/^\$ printf \047/, "", line); sub(/\047 \| [^ ]*$/, "", line)
        printf "%s", line >(dir "/example.format"); printf "" >(dir "/example.out"); next
    }
    found == 1 && /^```/ { found = 2 }
    found == 1 { print >(dir "/example.out") }
' README.md
if [ ! -f "$work/example.format" ] || [ ! -s "$work/example.out" ]; then
    why=" README.md has no example of printf piped into sorvane-cook"
else
    # shellcheck disable=SC2059 # the README's own format
    printf "$(cat "$work/example.format")" | "$tool" >"$work/example.got" 2>&1 ||
        why+=" exit status $?;"
    cmp -s "$work/example.got" "$work/example.out" ||
        why+=" it wrote: $(head -c 300 "$work/example.got"), the README says: $(cat "$work/example.out");"
fi
verdict "the unpacked sorvane-cook cooks the README's example" "$why"

summary
