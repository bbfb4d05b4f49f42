// Saving a downloaded body: written to a temporary file in the target's directory, every write and the
// close checked, then renamed over the target, so a good file is never truncated or replaced by a partial
// one. Only a regular file is ever replaced: a target that is a directory, device, pipe, socket or link
// fails and stays as it was. The bytes are written from the caller's buffer, without another copy.
#pragma once

#include <cstddef>
#include <string>

namespace downloader {

// False with *reason ("<path>: <what failed>") when the file could not be written; the target is then
// as it was.
bool saveDataToFile(const std::string& path, const unsigned char* bytes, std::size_t size, std::string* reason);

}  // namespace downloader
