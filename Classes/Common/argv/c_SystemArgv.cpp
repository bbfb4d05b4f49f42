// The command-line store and its splitting rule.
#include "Classes/Common/argv/c_SystemArgv.h"

c_SystemArgv* c_SystemArgv::getInstance() {
    static c_SystemArgv instance;
    return &instance;
}

void c_SystemArgv::setArgv(int count, const char* const* texts) {
    _argc = count;
    for (int i = 0; i < count; ++i) {
        _args.emplace_back(texts[i] ? texts[i] : "");
    }
}

std::map<std::string, std::string> c_SystemArgv::parseArgs() const {
    std::map<std::string, std::string> pairs;
    for (const std::string& argument : _args) {
        const std::vector<std::string> pieces = splitString(argument, ",");
        if (pieces.size() == 1) {
            continue;  // an argument without a comma contributes nothing, even a well-formed pair
        }
        for (const std::string& piece : pieces) {
            const std::vector<std::string> parts = splitString(piece, "=");
            if (parts.size() >= 2) {
                pairs[parts[0]] = parts[1];
            }
        }
    }
    return pairs;
}

std::vector<std::string> splitString(const std::string& text, const std::string& delimiter) {
    if (delimiter.empty()) {
        return {text};
    }
    // Appending one delimiter makes every piece end with one, the last included.
    const std::string t = text + delimiter;
    std::vector<std::string> pieces;
    size_t i = 0;
    while (i < t.size()) {
        const size_t p = t.find(delimiter, i);
        if (p == std::string::npos) {
            break;
        }
        pieces.push_back(t.substr(i, p - i));
        i = p + delimiter.size();
    }
    return pieces;
}
