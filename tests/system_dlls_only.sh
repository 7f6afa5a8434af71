#!/usr/bin/env bash
# Every Windows image is a 32-bit i386 one that imports only DLLs of the system
# itself: a libstdc++, libgcc or winpthread DLL would have to ship beside it.
#   system_dlls_only.sh OBJDUMP IMAGE...
set -u
objdump=$1
shift
system='^(KERNEL32|USER32|GDI32|COMDLG32|SHELL32|ADVAPI32|WINSPOOL\.DRV|COMCTL32|msvcrt)(\.dll)?$'
passed=0
failed=0
for image in "$@"; do
    name=$(basename "$image")
    format=$("$objdump" -f "$image" | sed -n 's/.*file format //p')
    foreign=$("$objdump" -p "$image" | sed -n 's/^[[:space:]]*DLL Name: //p' | grep -viE "$system")
    if [ "$format" != pei-i386 ]; then
        failed=$((failed + 1))
        echo "FAILED  $name: file format $format, expected pei-i386"
    elif [ -n "$foreign" ]; then
        failed=$((failed + 1))
        echo "FAILED  $name imports" $foreign
    else
        passed=$((passed + 1))
        echo "ok      $name"
    fi
done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
