// Window settings from the command line.
#include "Classes/LaunchSettings.h"

#include <climits>

// Turns launch arguments into window settings and judges whether a window can have that size.
// readLaunchSettings runs each non-empty value through saturatingAtoi and does no range check
// itself; the caller asks isUsableWindowSize before opening anything.
int saturatingAtoi(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // The cap is one above INT_MAX so that "-2147483648" and anything lower end at INT_MIN,
        // while "2147483648" ends at INT_MAX. Capping at each digit also keeps the next
        // multiplication by ten far inside long long.
        if (value > static_cast<long long>(INT_MAX) + 1) {
            value = static_cast<long long>(INT_MAX) + 1;  // saturated; keep reading the digits
        }
    }
    if (negative) {
        return value > INT_MAX ? INT_MIN : static_cast<int>(-value);
    }
    return value > INT_MAX ? INT_MAX : static_cast<int>(value);
}

LaunchSettings readLaunchSettings(const std::map<std::string, std::string>& args) {
    LaunchSettings settings;
    auto read = [&args](const char* key, int& field) {
        auto it = args.find(key);
        if (it != args.end() && !it->second.empty()) {
            field = saturatingAtoi(it->second);
        }
    };
    read("winWidth", settings.width);
    read("winHeight", settings.height);
    read("layout", settings.layout);
    return settings;
}

bool isUsableWindowSize(const LaunchSettings& settings) {
    return settings.width > 0 && settings.height > 0 && settings.width <= kMaxWindowEdge &&
           settings.height <= kMaxWindowEdge;
}
