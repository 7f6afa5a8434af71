// The Save command: the result box's text, or the TAB-delimited record of the
// latest cook, written to a file that the user picks in the Save As dialog,
// whose file type also says what is saved and how.
#include "../engine/cook_results.h"
#include "../engine/files.h"
#include "../engine/memory.h"
#include "../engine/text_encoding.h"
#include "../resources/resource.h"
#include "../shell/box_encoding.h"
#include "../shell/messages.h"
#include "../shell/wait_cursor.h"
#include "output.h"

#include <cerrno>
#include <commdlg.h>
#include <cstdio>
#include <cstring>
#include <io.h>

namespace {

// The 1-based index of the file type chosen is what is saved, and how.
enum SaveKind { textNew = 1, textAppend = 2, recordCopy = 3, recordAppend = 4, allFiles = 5 };

const wchar_t saveFilter[] = L"Text Files\0*.TXT\0"
                             L"Text Files (append)\0*.TXT\0"
                             L"TAB-delimited Text Files\0*.TXT\0"
                             L"TAB-delimited Text Files (append)\0*.TXT\0"
                             L"All Files\0*.*\0";

void showError(HWND window, const char* text) {
    MessageBoxA(window, text, "Error", MB_ICONERROR | MB_OK);
}

void showTempFileFailure(HWND window) {
    showError(window, "Failed to open the temp file!");
}

// Closes a stream that was only read.
struct ReadStream {
    std::FILE* file;
    ~ReadStream() {
        if (file)
            std::fclose(file);
    }
};

// The TAB scratch file opened for reading, or null when there is none.
std::FILE* openTabRecord() {
    return tabScratchPath ? openFile(tabScratchPath, "rb") : nullptr;
}

void copyTabRecord(HWND window, const char* path) {
    {
        const ReadStream record{openTabRecord()};
        if (!record.file) {
            showTempFileFailure(window);
            return;
        }
    }
    // Both paths are UTF-8; the system takes them as UTF-16. A name that
    // does not convert is one that can't be created.
    static wchar_t from[widePathRoom], to[widePathRoom];
    if (!widenPathForFileCallsInto(tabScratchPath, from, widePathRoom) ||
        !widenPathForFileCallsInto(path, to, widePathRoom) || !CopyFileW(from, to, FALSE))
        showError(window, "Failed to create the destination file!");
}

enum class Appended { done, noRecord, noTarget, targetUnread, readFailed, writeFailed };

// The size of the file open on descriptor, which is left at its start, or -1
// when it can't be had.
long long sizeOf(int descriptor) {
    const long long size = _lseeki64(descriptor, 0, SEEK_END);
    if (size < 0 || _lseeki64(descriptor, 0, SEEK_SET) != 0)
        return -1;
    return size;
}

// What must come before the record on the chosen file, open for appending,
// so that the record starts a row of its own: nothing on an empty file or
// after a line feed; a line feed after a CR, which then ends its row as CR LF
// does; CR LF after any other byte. A file with no end to seek to (a device)
// has no last row. unread when the last byte can't be read: the file may
// not be opened for reading while another program holds it.
enum class RowStart { ready, lineFeed, lineBreak, unread };

RowStart rowStartOf(std::FILE* target, const char* path) {
    const long long size = _lseeki64(_fileno(target), 0, SEEK_END);
    if (size <= 0)
        return RowStart::ready;
    const ReadStream end{openFile(path, "rb")};
    if (!end.file || _fseeki64(end.file, -1, SEEK_END) != 0)
        return RowStart::unread;
    const int last = std::fgetc(end.file);
    if (last == EOF)
        return RowStart::unread;
    return last == '\n' ? RowStart::ready : last == '\r' ? RowStart::lineFeed : RowStart::lineBreak;
}

// The chosen file opened for appending, and what the record needs before it
// written: false when the file can't be opened (target null) or its last
// byte can't be read (target closed again, unchanged, and null).
bool openRowStart(const char* path, std::FILE*& target, bool& written, Appended& failure) {
    target = openFile(path, "ab");
    if (!target) {
        failure = Appended::noTarget;
        return false;
    }
    const RowStart start = rowStartOf(target, path);
    if (start == RowStart::unread) {
        std::fclose(target);
        target = nullptr;
        failure = Appended::targetUnread;
        return false;
    }
    const char* before = start == RowStart::lineFeed    ? "\n"
                         : start == RowStart::lineBreak ? "\r\n"
                                                        : "";
    const std::size_t size = std::strlen(before);
    if (size && std::fwrite(before, 1, size, target) != size)
        written = false;
    return true;
}

// The record's bytes after the chosen file's last byte, on a row of their own. The scratch file is
// closed before anything is told: a cook that runs while a message box is up
// (a second launch's file) must be able to remove it.
Appended appendRecordBytes(const char* path) {
    const ReadStream record{openTabRecord()};
    if (!record.file)
        return Appended::noRecord;
    // Read on its descriptor, a block a call: a failed read then leaves the
    // bytes of the reads before it counted, as the runtime's fread, which
    // reads on until its count is full, does not.
    const int descriptor = _fileno(record.file);
    // At most the bytes the record has when the save begins: the record
    // appended onto itself would otherwise be read on as it grows, until the
    // disk is full. And all of them: a record that ends sooner was cut short
    // while it was read. A size of 0 or none, as a special file gives, says
    // nothing: such a record is read to its end.
    const long long size = sizeOf(descriptor);
    long long left = size > 0 ? size : -1;
    // The chosen file is opened once the first block is in, or the record is
    // known to be empty: a record that fails to read before that leaves no new
    // empty file behind, and an existing one untouched.
    std::FILE* target = nullptr;
    // In blocks: the bytes on disk are those of one fgetc and fputc a byte.
    char block[32 * 1024];
    bool written = true, readFailed = false;
    long long copied = 0;
    while (left != 0) {
        const unsigned wanted = left > 0 && left < static_cast<long long>(sizeof block)
                                    ? static_cast<unsigned>(left)
                                    : static_cast<unsigned>(sizeof block);
        const int got = _read(descriptor, block, wanted);
        if (got <= 0) {
            readFailed = got < 0 || left > 0;
            break;
        }
        Appended failure = Appended::done;
        if (!target && !openRowStart(path, target, written, failure))
            return failure;
        const std::size_t count = static_cast<std::size_t>(got);
        if (std::fwrite(block, 1, count, target) != count) {
            written = false;
            break;
        }
        copied += got;
        if (left > 0)
            left -= got;
    }
    // Once part of the record is in the target, the target is what is wrong:
    // it holds a record cut short. Before that it is as it was.
    if (readFailed && copied == 0)
        return Appended::readFailed;
    // A whole record of no bytes adds nothing, not even a row of its own.
    if (!target && !(target = openFile(path, "ab")))
        return Appended::noTarget;
    if (!closeWrittenFile(target))
        written = false;
    if (!written || readFailed)
        return Appended::writeFailed;
    return Appended::done;
}

void appendTabRecord(HWND window, const char* path) {
    switch (appendRecordBytes(path)) {
    case Appended::done:
        break;
    case Appended::noRecord:
    case Appended::readFailed:
        showTempFileFailure(window);
        break;
    case Appended::noTarget:
        showError(window, "Failed to create the destination file!");
        break;
    case Appended::targetUnread:
        showError(window, "Failed to read the destination file!");
        break;
    case Appended::writeFailed:
        showError(window, "Failed to write the destination file!");
        break;
    }
}

// The bytes are had before the file is opened: a save that fails for want of
// memory leaves a file that it was to replace as it was.
void saveText(HWND window, const char* path, const char* mode) {
    std::size_t count = 0;
    double wanted = 0;
    const EngineBlock text{boxBytes(GetDlgItem(window, IDC_RESULT), &count, &wanted)};
    if (!text.block) {
        showMemoryShortfall(window, "Not enough memory!", wanted);
        return;
    }
    errno = 0;
    std::FILE* file = openFile(path, mode);
    if (!file) {
        showOpenFailure(window, path, errno);
        return;
    }
    errno = 0;
    bool written = std::fwrite(text.block, 1, count, file) == count;
    int error = errno;
    if (!closeWrittenFile(file))
        written = false;
    if (!error)
        error = errno;
    if (!written)
        showPathFailure(window, "Can't write the following file:\n%s\nError code: %d",
                        "Failed to write the file", path, error);
}

} // namespace

void saveResults(HWND window) {
    wchar_t chosen[2048];
    chosen[0] = L'\0';
    OPENFILENAMEW request{};
    request.lStructSize = 76; // the size that every version of the dialog knows
    request.hwndOwner = window;
    request.lpstrFilter = saveFilter;
    request.nFilterIndex = textNew;
    request.lpstrFile = chosen;
    request.nMaxFile = sizeof chosen / sizeof chosen[0];
    request.lpstrTitle = L"Save the Results";
    request.Flags = OFN_LONGNAMES | OFN_HIDEREADONLY;
    request.lpstrDefExt = L"txt";
    if (!GetSaveFileNameW(&request)) {
        showCommonDialogFailure(window, CommDlgExtendedError());
        return;
    }
    // As every path of the program, UTF-8: at most three bytes a unit.
    char path[sizeof chosen / sizeof chosen[0] * 3];
    narrowPathInto(chosen, path, sizeof path);
    // Only now, with the dialog gone, is anything read: whatever reached the
    // window meanwhile, a second launch's file for one, is what gets saved.
    const WaitCursor waiting;
    switch (request.nFilterIndex) {
    case recordCopy:
        copyTabRecord(window, path);
        break;
    case recordAppend:
        appendTabRecord(window, path);
        break;
    case textAppend:
        saveText(window, path, "ab");
        break;
    default:
        saveText(window, path, "wb");
        break;
    }
}
