// A stream on a file of its own that is deleted when the stream is closed.
#pragma once

#include <cstdio>

// Under Wine, tmpfile() names its files by a count that every process starts
// alike, so tests running side by side collide on them; these names carry the
// process id.
std::FILE* scratchStream();
