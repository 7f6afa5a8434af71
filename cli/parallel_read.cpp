#include "parallel_read.h"

#include "shared_work.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// No huge pages are asked for (MADV_HUGEPAGE): with Debian's "defrag"
// setting, madvise, their faults compact memory there and then, and right
// after another program has churned memory that costs more than the faults
// it saves, on one core and on all (measured with bench/peers's text).

// Makes the whole pages from from to to present and writable in one call
// (Linux 5.14 on; before, the reads fault them in as they go): cheaper than a
// fault a page, by 2 to 5 per cent of a cook of bench/peers's text, quiet or
// not, on one core and on all.
static void prefault(char* from, char* to) {
    const std::uintptr_t page = 4096;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(from) + page - 1) & ~(page - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(to) & ~(page - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
}

// What a thread takes at a time: the text is cut into shares that end on a
// 2 MB boundary of memory, so that no two threads fault in the same page,
// huge pages included, where the system gives them unasked.
static const std::size_t shareSize = 2 * 1024 * 1024;

// What one pread of a share asks for: small enough that the bytes are still in
// the cache when they are tallied.
static const std::size_t bytesPerRead = 256 * 1024;

int readShares(int file, char* bytes, std::size_t size, long long offset, unsigned threads,
               PieceTally& tally) {
    // Share 0 runs up to the first boundary, every later one a whole share on.
    const std::size_t first = shareSize - reinterpret_cast<std::uintptr_t>(bytes) % shareSize;
    const std::size_t shares = size <= first ? 1 : 2 + (size - first - 1) / shareSize;
    const auto shareStart = [&](std::size_t share) {
        return share == 0 ? 0 : std::min(size, first + (share - 1) * shareSize);
    };
    std::vector<int> results(shares, 0);
    std::vector<PieceTally> tallies(shares);
    std::atomic<std::size_t> next{0};
    runShared(static_cast<unsigned>(std::min<std::size_t>(threads, shares)), [&] {
        for (std::size_t share; (share = next++) < shares;) {
            std::size_t at = shareStart(share);
            const std::size_t end = shareStart(share + 1);
            prefault(bytes + at, bytes + end);
            while (at < end) {
                const ssize_t got = pread(file, bytes + at, std::min(end - at, bytesPerRead),
                                          static_cast<off_t>(offset) + static_cast<off_t>(at));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0) {
                    results[share] = got < 0 ? errno : -1;
                    break;
                }
                joinTally(tallies[share],
                          tallyPieces(bytes, at, at + static_cast<std::size_t>(got)));
                at += static_cast<std::size_t>(got);
            }
        }
    });
    for (const PieceTally& share : tallies)
        joinTally(tally, share);
    for (int result : results) {
        if (result)
            return result;
    }
    return 0;
}
