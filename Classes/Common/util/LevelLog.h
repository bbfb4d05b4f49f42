// The leveled log: one entry per call, "[prefix]" + the formatted UTF-8 text + "\r\n", sent to the
// debugger output as UTF-16 and printed to standard output in the system code page.
#pragma once

#include <cstdarg>

enum LogLevel {
    kLogNormal = 0,
    kLogInfo = 1,
    kLogWarning = 2,
    kLogError = 3,
    kLogDebug = 4,
    kLogCommand = 5
};

// Levels 0-5 choose the prefixes [普通] [信息] [警告] [错误] [调试] [命令]; any other level writes [普通].
// A format that yields no text (or cannot be formatted) writes the prefix and the line end alone.
void writeLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void writeLogV(int level, const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));
