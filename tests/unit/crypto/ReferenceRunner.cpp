// popen is fine here: the command is built by the tests from fixed words and hex texts.
#include "tests/unit/crypto/ReferenceRunner.h"

#include <cstdio>

namespace testref {

// Converts bytes to hex and back, and runs the Python reference through a pipe with hex in both
// directions. Callers encode their arguments with toHex(); runReference() joins them into one
// command, reads the output to its end and decodes it.
std::string toHex(const std::uint8_t* bytes, std::size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (std::size_t i = 0; i < length; ++i) {
        hex += kDigits[bytes[i] >> 4];
        hex += kDigits[bytes[i] & 15];
    }
    return hex;
}

std::string toHex(std::string_view bytes) {
    return toHex(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

std::string fromHex(std::string_view hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        // std::stoi throws when a pair does not start with a hex digit.
        bytes += static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    }
    return bytes;
}

std::string runReference(const std::vector<std::string>& arguments, bool& ok) {
    std::string command =
        std::string(HOST_PYTHON) + " " + HOST_SOURCE_DIR "/tests/peers/ciphers_reference.py";
    for (const std::string& argument : arguments) {
        // Each argument must be a single non-empty word, since spaces alone separate them.
        command += " " + argument;
    }
    ok = false;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return std::string();
    }
    std::string output;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) {
        output.append(chunk, got);
    }
    // Called after reading to the end; only a normal exit with code 0 gives 0.
    ok = pclose(pipe) == 0;
    // A trailing "\r\n" would otherwise form a pair and make fromHex() throw.
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) {
        output.pop_back();
    }
    return fromHex(output);
}

}  // namespace testref
