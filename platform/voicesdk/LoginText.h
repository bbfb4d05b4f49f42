// Reads the login text the service is given: a JSON object (RFC 8259) whose members are all strings, such
// as {"nickname":"...","uid":"..."}. Escapes are undone, \u escapes (surrogate pairs too) become UTF-8.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace voicesdk {

// The members, or nothing when the text is not such an object (a duplicate member keeps the last value).
std::optional<std::map<std::string, std::string>> parseLoginText(const std::string& text);

}  // namespace voicesdk
