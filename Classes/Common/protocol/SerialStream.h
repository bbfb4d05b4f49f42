// A plain byte stream over a buffer it does not own: buffer, size and write position. Not polymorphic and
// never frees anything; CMsgPacket derives from it and owns the buffer it points the stream at.
#pragma once

#include <cstdint>
#include <cstring>

class CSerialStream {
  public:
    CSerialStream(uint8_t* buffer, uint32_t size) : _buffer(buffer), _size(size), _position(0) {}

    uint8_t* Buffer() const { return _buffer; }
    uint32_t Size() const { return _size; }
    uint32_t Position() const { return _position; }

    // Appends count bytes at the write position; false, with nothing written, when they do not fit.
    [[nodiscard]] bool Write(const void* bytes, uint32_t count) {
        if (_buffer == nullptr || count > _size - _position) {
            return false;
        }
        std::memcpy(_buffer + _position, bytes, count);
        _position += count;
        return true;
    }

  protected:
    uint8_t* _buffer;
    uint32_t _size;
    uint32_t _position;
};
