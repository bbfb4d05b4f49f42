// printf-style formatting into a std::string of the measured size: no fixed buffer, any length.
#pragma once

#include <cstdarg>
#include <string>

// The formatted text; "" for a null format or a formatting failure.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The same from an argument list, which is copied before each use and left for the caller to end.
std::string formatStringV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));
