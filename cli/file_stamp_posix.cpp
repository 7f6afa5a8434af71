#include "file_stamp.h"

#include <sys/stat.h>
#include <time.h>

static long long nanoseconds(const timespec& time) {
    return static_cast<long long>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

FileStamp stampOf(std::FILE* file) {
    FileStamp stamp;
    struct stat status;
    if (fstat(fileno(file), &status) != 0 || !S_ISREG(status.st_mode))
        return stamp;
    stamp.regular = true;
    stamp.size = static_cast<long long>(status.st_size);
    stamp.written = nanoseconds(status.st_mtim);
    // Every write moves the status-change time, and so does setting the
    // written time back (touch -r, cp -p, sync tools): it is set to now.
    stamp.changed = nanoseconds(status.st_ctim);
    stamp.device = static_cast<unsigned long long>(status.st_dev);
    stamp.file = static_cast<unsigned long long>(status.st_ino);
    return stamp;
}

FileStamp settledStampOf(std::FILE* file) {
    FileStamp stamp = stampOf(file);
    // Linux times a change by its coarse clock, which moves a tick (up to
    // 10 ms) at a time, unless it keeps fine-grained stamps (6.13 on): a second
    // change within the tick of the last one would leave the stamp as it was.
    // Once that clock has passed the last change, every later one moves it.
    // The wait is bounded, for a file stamped in the future (a clock set back).
    long long waitedFrom = -1;
    while (stamp.regular) {
        timespec now;
        if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0 || nanoseconds(now) > stamp.changed)
            break;
        if (waitedFrom < 0)
            waitedFrom = nanoseconds(now);
        else if (nanoseconds(now) - waitedFrom > 50000000)
            break;
        const timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
        stamp = stampOf(file);
    }
    return stamp;
}
