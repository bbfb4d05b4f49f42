// The script host's log-line buffer: compile failures, script errors and the script function "log" are
// formatted into one buffer of 16385 bytes (at most 16384 bytes of text) and printed nowhere; the text stays
// until the next line overwrites it. A line cut at the limit is cut back to a whole UTF-8 character, so a
// long non-ASCII message still reaches the scripts as text.
#pragma once

#include <cstddef>
#include <memory>

class HostLogBuffer {
  public:
    static constexpr size_t kCapacity = 16385;

    // Formats one line into the buffer (made, zero-filled, on first use). Never pass script or file text as
    // the format: give it as an argument of "%s".
    void format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The last line; "" when the buffer is released.
    const char* text() const { return _buffer ? _buffer.get() : ""; }
    bool isAllocated() const { return _buffer != nullptr; }
    // Frees the buffer (at each context teardown); the next line makes it again.
    void release() { _buffer.reset(); }

  private:
    std::unique_ptr<char[]> _buffer;
};
