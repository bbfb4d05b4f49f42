// The bounds an archive must keep before anything of it is written. They are settings: the defaults suit
// the game's update packages; tests and fuzzers set small ones.
#pragma once

#include <cstdint>

struct ZipLimits {
    // Entries in the central directory.
    uint64_t maxEntries = 100000;
    // Declared sizes summed, and the bytes actually written, over the whole archive.
    uint64_t maxTotalBytes = uint64_t{4} << 30;
    // Deflate makes at most about 1032 bytes of one compressed byte: a declared size beyond that lies
    // (0 turns the test off).
    uint64_t maxDeflateRatio = 1032;
    // The folders the names imply, each counted once, their paths' bytes summed: deep names in a small
    // archive would otherwise cost memory and folder lookups that grow with the square of their depth.
    uint64_t maxFolderPathBytes = uint64_t{16} << 20;
};
