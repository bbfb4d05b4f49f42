// An owned block of bytes, as read from a file. isNull() is true for no bytes at all, which is how a
// missing or empty file reads.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace cocos2d {

// Leaves bytes that a resize adds uninitialised: a file's bytes are read over them at once, and zeroing
// megabytes first would only cost time.
template <typename T>
struct UninitialisedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitialisedAllocator<U>;
    };
    UninitialisedAllocator() = default;
    template <typename U>
    UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
    template <typename U>
    void construct(U* p) {
        ::new (static_cast<void*>(p)) U;
    }
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using ByteVector = std::vector<unsigned char, UninitialisedAllocator<unsigned char>>;

class Data {
public:
    static const Data Null;

    Data() = default;
    Data(const unsigned char* bytes, size_t size) : _bytes(bytes, bytes + size) {}
    explicit Data(const std::vector<unsigned char>& bytes) : _bytes(bytes.begin(), bytes.end()) {}
    explicit Data(ByteVector bytes) : _bytes(std::move(bytes)) {}

    unsigned char* getBytes() { return _bytes.empty() ? nullptr : _bytes.data(); }
    const unsigned char* getBytes() const { return _bytes.empty() ? nullptr : _bytes.data(); }
    size_t getSize() const { return _bytes.size(); }
    bool isNull() const { return _bytes.empty(); }

    void copy(const unsigned char* bytes, size_t size) { _bytes.assign(bytes, bytes + size); }
    void clear() { _bytes.clear(); }
    ByteVector& buffer() { return _bytes; }
    const ByteVector& buffer() const { return _bytes; }

private:
    ByteVector _bytes;
};

}  // namespace cocos2d
