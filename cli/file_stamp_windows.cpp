#include "file_stamp.h"

#include <io.h>
#include <sys/stat.h>
#include <windows.h>

static long long fileTime(const FILETIME& time) {
    return static_cast<long long>(time.dwHighDateTime) << 32 | time.dwLowDateTime;
}

FileStamp stampOf(std::FILE* file) {
    FileStamp stamp;
    struct stat status;
    if (fstat(_fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.size = static_cast<long long>(status.st_size);
    // The C library keeps whole seconds only; the file system, 100 ns. Windows
    // XP tells no status-change time (GetFileInformationByHandleEx came with
    // Vista): a writer that sets the written time back goes unseen here.
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
    BY_HANDLE_FILE_INFORMATION information;
    if (GetFileInformationByHandle(handle, &information)) {
        stamp.written = fileTime(information.ftLastWriteTime);
        stamp.device = information.dwVolumeSerialNumber;
        stamp.file = static_cast<unsigned long long>(information.nFileIndexHigh) << 32 |
                     information.nFileIndexLow;
    } else {
        stamp.written = static_cast<long long>(status.st_mtime);
    }
    stamp.changed = stamp.written;
    return stamp;
}

FileStamp settledStampOf(std::FILE* file) {
    FileStamp stamp = stampOf(file);
    // The system times a write by its clock, which moves a tick (about 15 ms)
    // at a time: a second write within the tick of the last one would leave
    // the stamp as it was. Once that clock has passed the last write, every
    // later one moves it. Bounded, for a file stamped in the future.
    long long waitedFrom = -1;
    while (stamp.regular) {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        if (fileTime(now) > stamp.changed)
            break;
        if (waitedFrom < 0)
            waitedFrom = fileTime(now);
        else if (fileTime(now) - waitedFrom > 500000) // 50 ms in 100 ns
            break;
        Sleep(1);
        stamp = stampOf(file);
    }
    return stamp;
}
