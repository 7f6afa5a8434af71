#!/usr/bin/env bash
# sorvane.exe starts on Windows XP SP3: it imports no function that XP's system
# DLLs lack, however a runtime library linked into it came to call one. The
# list holds what Vista and later added to the DLLs it may import, and what
# XP's msvcrt.dll lacks: the secure "_s" functions, the "_l" locale ones and the
# other functions of later C runtimes. The second image is one built with the
# posix thread model, whose winpthread imports GetTickCount64: the check must
# find that there, so a change in objdump's listing cannot make it see nothing.
#   windows_xp_imports.sh OBJDUMP SORVANE.EXE POSIX-MODEL-IMAGE
set -u
objdump=$1
program=$2
posix_image=$3

newer=(
    # KERNEL32: Vista and later
    GetTickCount64 GetSystemTimePreciseAsFileTime
    InitializeSRWLock AcquireSRWLockExclusive AcquireSRWLockShared ReleaseSRWLockExclusive
    ReleaseSRWLockShared TryAcquireSRWLockExclusive TryAcquireSRWLockShared
    InitializeConditionVariable SleepConditionVariableCS SleepConditionVariableSRW
    WakeConditionVariable WakeAllConditionVariable
    InitOnceInitialize InitOnceExecuteOnce InitOnceBeginInitialize InitOnceComplete
    FlsAlloc FlsFree FlsGetValue FlsSetValue
    CreateEventExA CreateEventExW CreateMutexExA CreateMutexExW CreateSemaphoreExA
    CreateSemaphoreExW CreateWaitableTimerExW InitializeCriticalSectionEx
    InterlockedCompareExchange64 GetCurrentProcessorNumber GetThreadId GetErrorMode
    GetFileInformationByHandleEx SetFileInformationByHandle GetFinalPathNameByHandleA
    GetFinalPathNameByHandleW CreateSymbolicLinkA CreateSymbolicLinkW ReOpenFile CancelIoEx
    CancelSynchronousIo GetQueuedCompletionStatusEx SetFileCompletionNotificationModes
    QueryFullProcessImageNameA QueryFullProcessImageNameW SetThreadStackGuarantee
    Wow64DisableWow64FsRedirection Wow64RevertWow64FsRedirection GetProductInfo
    GetLocaleInfoEx LCMapStringEx CompareStringEx GetUserDefaultLocaleName
    GetSystemDefaultLocaleName LocaleNameToLCID LCIDToLocaleName ResolveLocaleName
    GetDateFormatEx GetTimeFormatEx GetNumberFormatEx GetThreadPreferredUILanguages
    GetDynamicTimeZoneInformation RegisterApplicationRestart RaiseFailFastException
    CreateThreadpoolWork SubmitThreadpoolWork CloseThreadpoolWork TrySubmitThreadpoolCallback
    CreateRemoteThreadEx GetLogicalProcessorInformationEx SetDefaultDllDirectories
    AddDllDirectory RemoveDllDirectory CreateFile2 CopyFile2 WaitOnAddress WakeByAddressSingle
    WakeByAddressAll SetThreadDescription GetThreadDescription
    # USER32, GDI32, COMCTL32, SHELL32, ADVAPI32, WINSPOOL: Vista and later
    SetProcessDPIAware IsProcessDPIAware SetProcessDpiAwarenessContext GetDpiForWindow
    GetDpiForSystem EnableNonClientDpiScaling AdjustWindowRectExForDpi GetSystemMetricsForDpi
    SystemParametersInfoForDpi LogicalToPhysicalPoint PhysicalToLogicalPoint
    ChangeWindowMessageFilter ChangeWindowMessageFilterEx AddClipboardFormatListener
    RemoveClipboardFormatListener ShutdownBlockReasonCreate ShutdownBlockReasonDestroy
    RegisterPowerSettingNotification UpdateLayeredWindowIndirect
    TaskDialog TaskDialogIndirect LoadIconMetric LoadIconWithScaleDown
    SHGetKnownFolderPath SHGetKnownFolderIDList SHCreateItemFromParsingName SHGetStockIconInfo
    SetCurrentProcessExplicitAppUserModelID
    RegGetValueA RegGetValueW RegDeleteTreeA RegDeleteTreeW RegCopyTreeA RegCopyTreeW
    RegSetKeyValueA RegSetKeyValueW RegDeleteKeyExA RegDeleteKeyExW EventRegister EventWrite
    EventUnregister IsValidDevmodeA IsValidDevmodeW
    # msvcrt: later C runtimes, not XP's msvcrt.dll
    _fseeki64 _ftelli64 _get_errno _set_errno _get_doserrno _set_doserrno _get_fmode _set_fmode
    _get_pgmptr _get_wpgmptr _get_osplatform _get_output_format _set_output_format
    _set_invalid_parameter_handler _get_invalid_parameter_handler _invalid_parameter_noinfo
    _set_abort_behavior _configthreadlocale _create_locale _free_locale _get_current_locale
    _recalloc _aligned_recalloc _aligned_msize _wassert _time32 _ctime32 _localtime32 _gmtime32
    _mktime32 _mkgmtime32 _difftime32 _difftime64 _fstat32 _stat32 _fstat64i32 _stat64i32
    _ftime32 _futime32 _utime32 _printf_p _fprintf_p _sprintf_p _vscprintf_p strnlen wcsnlen
)
list=" ${newer[*]} "

# imports IMAGE: "DLL FUNCTION" for every function imported by name.
imports() {
    "$objdump" -p "$1" | awk '
        /^\tDLL Name: / { dll = $3; next }
        /^\tvma:/ { next }
        /^$/ { dll = "" }
        dll != "" && NF >= 3 && $1 ~ /^[0-9a-f]+$/ && $2 ~ /^[0-9]+$/ { print dll, $3 }'
}

# newer_imports IMAGE: those of IMAGE's imports that XP lacks.
newer_imports() {
    imports "$1" | while read -r dll function; do
        if [[ $list == *" $function "* ]] ||
            { [[ ${dll,,} == msvcrt.dll ]] && [[ $function =~ _[sl]$ ]]; }; then
            echo "$dll!$function"
        fi
    done
}

passed=0
failed=0
count=$(imports "$program" | wc -l)
found=$(newer_imports "$program" | tr '\n' ' ')
if [ "$count" -lt 20 ]; then
    failed=$((failed + 1))
    echo "FAILED  $(basename "$program"): only $count imports read from objdump -p"
elif [ -n "$found" ]; then
    failed=$((failed + 1))
    echo "FAILED  $(basename "$program") imports what Windows XP lacks: $found"
else
    passed=$((passed + 1))
    echo "ok      $(basename "$program"): $count imports, none newer than Windows XP"
fi

if newer_imports "$posix_image" | grep -qx 'KERNEL32.dll!GetTickCount64'; then
    passed=$((passed + 1))
    echo "ok      $(basename "$posix_image") (posix thread model): GetTickCount64 is found"
else
    failed=$((failed + 1))
    echo "FAILED  $(basename "$posix_image") (posix thread model): GetTickCount64 is not found;" \
        "it imports: $(imports "$posix_image" | tr '\n' ' ' | head -c 400)"
fi
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
