// An owned block of bytes, as read from a file. isNull() is true for no bytes at all, which is how a
// missing or empty file reads.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace cocos2d {

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const unsigned char* bytes, size_t size) : _bytes(bytes, bytes + size) {}
    explicit Data(std::vector<unsigned char> bytes) : _bytes(std::move(bytes)) {}

    unsigned char* getBytes() { return _bytes.empty() ? nullptr : _bytes.data(); }
    const unsigned char* getBytes() const { return _bytes.empty() ? nullptr : _bytes.data(); }
    size_t getSize() const { return _bytes.size(); }
    bool isNull() const { return _bytes.empty(); }

    void copy(const unsigned char* bytes, size_t size) { _bytes.assign(bytes, bytes + size); }
    void clear() { _bytes.clear(); }
    std::vector<unsigned char>& buffer() { return _bytes; }
    const std::vector<unsigned char>& buffer() const { return _bytes; }

private:
    std::vector<unsigned char> _bytes;
};

}  // namespace cocos2d
