// The path under the extraction root that a zip entry's stored name stands for, or the reason the name is
// refused. Names are read whole (the central directory gives their length); UTF-8 names (flagged, or
// valid UTF-8) stay as they are, others are read as code page 936, as the archives' makers wrote them.
// '\' is a separator as well as '/'; leading separators, empty and "." components are dropped (so every
// accepted path stays under the root); "..", a drive letter, a NUL and a name with no components left are
// refused.
//
// Easy to get wrong: the encoding is decided before the name is split, since a code page 936 character
// may carry the byte of '\' as its second byte.
#pragma once

#include <string>
#include <string_view>

struct ZipEntryPath {
    std::string path;     // components joined by '/', never empty, no leading or trailing '/'
    bool folder = false;  // the stored name ended in a separator
};

// The longest component the file system takes.
constexpr size_t kZipMaxComponentLength = 255;

// False with `reason` set when the name is refused.
bool zipEntryPath(std::string_view storedName, bool utf8Flag, ZipEntryPath& out, std::string& reason);

// True when text is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isWellFormedUtf8(std::string_view text);
