// The block cipher worked one bit per byte, straight from its tables: the form the word-and-lookup-table
// implementation replaced, kept as a slow, plainly readable reference that tests compare it with.
#pragma once

#include <string>

namespace testref {

// The data (zero-padded to whole blocks) enciphered or deciphered under the key (its first 8 bytes, a
// shorter key zero-padded).
std::string bitwiseBlockCipher(const std::string& key, const std::string& data, bool encrypt);

}  // namespace testref
