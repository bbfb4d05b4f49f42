// Formatting into the host's log-line buffer.
#include "manual/HostLogBuffer.h"

#include <cstdarg>
#include <cstdio>

void HostLogBuffer::format(const char* format, ...) {
    if (!_buffer) {
        _buffer.reset(new char[kCapacity]());
    }
    va_list args;
    va_start(args, format);
    const int wanted = std::vsnprintf(_buffer.get(), kCapacity, format, args);
    va_end(args);
    if (wanted < 0) {
        _buffer[0] = '\0';
        return;
    }
    if (static_cast<size_t>(wanted) >= kCapacity) {
        // Cut: drop a trailing partial UTF-8 sequence (continuation bytes and the lead byte they follow).
        size_t end = kCapacity - 1;
        size_t start = end;
        while (start > 0 && (static_cast<unsigned char>(_buffer[start - 1]) & 0xC0) == 0x80) {
            --start;
        }
        if (start > 0) {
            const unsigned char lead = static_cast<unsigned char>(_buffer[start - 1]);
            const size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
            if (need > 1 && end - (start - 1) < need) {
                end = start - 1;
            }
        }
        _buffer[end] = '\0';
    }
}
