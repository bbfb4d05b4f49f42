// minizip's I/O functions over a block of memory, so that an archive can be read without a file (the
// fuzzer and tests feed damaged archives this way).
#pragma once

#include <unzip.h>

#include <cstddef>
#include <cstdint>

// The bytes must outlive the archive handle. Read-only: writes fail.
class ZipMemorySource {
  public:
    ZipMemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // unzOpen2_64 over the bytes; null when they are no archive.
    unzFile open();

  private:
    static voidpf openStream(voidpf opaque, const void* name, int mode);
    static uLong read(voidpf opaque, voidpf stream, void* buffer, uLong size);
    static uLong write(voidpf opaque, voidpf stream, const void* buffer, uLong size);
    static ZPOS64_T tell(voidpf opaque, voidpf stream);
    static long seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
    static int close(voidpf opaque, voidpf stream);
    static int error(voidpf opaque, voidpf stream);

    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};
