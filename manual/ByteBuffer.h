// An owned run of bytes whose contents start undefined, for a buffer that is filled whole right after it is
// made (an unpacked compiled script): zeroing megabytes that are overwritten at once only costs time.
#pragma once

#include <cstddef>
#include <memory>
#include <new>

class ByteBuffer {
  public:
    // Replaces the contents by `size` undefined bytes; false (and empty) when memory runs out.
    [[nodiscard]] bool allocate(size_t size) {
        _bytes.reset(new (std::nothrow) unsigned char[size == 0 ? 1 : size]);
        _size = _bytes ? size : 0;
        return _bytes != nullptr;
    }

    unsigned char* data() { return _bytes.get(); }
    const unsigned char* data() const { return _bytes.get(); }
    size_t size() const { return _size; }

  private:
    std::unique_ptr<unsigned char[]> _bytes;
    size_t _size = 0;
};
