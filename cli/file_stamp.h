// What tells one version of an open regular file from another, to see that a
// file changed while it was read.
#pragma once

#include <cstdio>

struct FileStamp {
    bool regular = false; // the rest is kept for regular files only
    long long size = 0;
    long long written = 0; // when the data were last written; a writer can set it back
    long long changed = 0; // when the data or the status last changed; no writer can set it
    unsigned long long device = 0;
    unsigned long long file = 0; // the file's number on the device
};

FileStamp stampOf(std::FILE* file);

// stampOf, taken once the clock that times a file's changes has moved past the
// file's last change, so that any later change shows in the stamp.
FileStamp settledStampOf(std::FILE* file);

inline bool sameStamp(const FileStamp& a, const FileStamp& b) {
    return a.regular == b.regular && a.size == b.size && a.written == b.written &&
           a.changed == b.changed && a.device == b.device && a.file == b.file;
}
