// The window settings that the launch handler reads from the command-line pairs.
#pragma once

#include <map>
#include <string>

struct LaunchSettings {
    int width = 1280;
    int height = 720;
    int layout = 0;
};

// Reads "winWidth", "winHeight" and "layout"; a missing or empty value keeps the default.
LaunchSettings readLaunchSettings(const std::map<std::string, std::string>& args);

// The C library's atoi reading (leading blanks, optional sign, digits; no digits gives 0), saturating
// at the int range instead of overflowing.
int saturatingAtoi(const std::string& text);

// Largest window edge accepted; a size outside 1..kMaxWindowEdge makes no window.
constexpr int kMaxWindowEdge = 16384;
bool isUsableWindowSize(const LaunchSettings& settings);
