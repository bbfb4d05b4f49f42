// See ZipMemorySource.h. minizip passes the source back as the stream, so one source serves one handle.
#include "Classes/Common/zip/ZipMemorySource.h"

#include <algorithm>
#include <cstring>

// Lets minizip open and read an archive that lies in memory. The source object travels as the
// opaque pointer, comes back as the stream of each call, and so carries the one changing value,
// position_. open() rewinds it, and read() and seek() move it without letting it pass size_.
unzFile ZipMemorySource::open() {
    zlib_filefunc64_def functions = {};
    functions.zopen64_file = openStream;
    functions.zread_file = read;
    functions.zwrite_file = write;
    functions.ztell64_file = tell;
    functions.zseek64_file = seek;
    functions.zclose_file = close;
    functions.zerror_file = error;
    functions.opaque = this;
    position_ = 0;
    return unzOpen2_64("memory", &functions);
}

voidpf ZipMemorySource::openStream(voidpf opaque, const void*, int) { return opaque; }

uLong ZipMemorySource::read(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* self = static_cast<ZipMemorySource*>(stream);
    // position_ is at most size_, so the subtraction cannot wrap. With 100 bytes and position 90,
    // a request for 20 copies 10; at the end it gives 0.
    const size_t count = std::min<size_t>(size, self->size_ - self->position_);
    if (count > 0) std::memcpy(buffer, self->data_ + self->position_, count);
    self->position_ += count;
    return static_cast<uLong>(count);
}

uLong ZipMemorySource::write(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T ZipMemorySource::tell(voidpf, voidpf stream) {
    return static_cast<ZipMemorySource*>(stream)->position_;
}

long ZipMemorySource::seek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* self = static_cast<ZipMemorySource*>(stream);
    uint64_t base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
        base = self->position_;
    } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
        base = self->size_;
    } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
        return -1;
    }
    // Testing offset alone first keeps the sum from wrapping, as base is at most size_ too.
    // Landing exactly on the end is allowed.
    if (offset > self->size_ || base + offset > self->size_) return -1;
    self->position_ = static_cast<size_t>(base + offset);
    return 0;
}

int ZipMemorySource::close(voidpf, voidpf) { return 0; }

int ZipMemorySource::error(voidpf, voidpf) { return 0; }
