// Runs the Python reference of the ciphers (tests/peers/ciphers_reference.py) or a short Python program,
// for the tests that compare the native code with an independent implementation. Arguments are hex texts
// and numbers only, so the command line needs no quoting.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testref {

std::string toHex(std::string_view bytes);
std::string toHex(const std::uint8_t* bytes, std::size_t length);
std::string fromHex(std::string_view hex);

// Runs the reference with the arguments and returns its output decoded from hex; `ok` is false when the
// run failed.
std::string runReference(const std::vector<std::string>& arguments, bool& ok);

}  // namespace testref
