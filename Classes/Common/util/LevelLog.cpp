// An entry of any length is written whole, and a text that is not valid UTF-8 is repaired rather than
// dropped, so every entry keeps its text.
#include "Classes/Common/util/LevelLog.h"

#include <cstdio>
#include <string>

#include "Classes/Common/util/StringFormat.h"
#include "Classes/Common/util/TextConversion.h"
#include "platform/os/DebugOutput.h"

namespace {

const char16_t* const kPrefixes[] = {u"[普通]", u"[信息]", u"[警告]", u"[错误]", u"[调试]", u"[命令]"};

}  // namespace

void writeLogV(int level, const char* format, va_list arguments) {
    std::u16string entry = kPrefixes[level >= 0 && level <= 5 ? level : 0];
    entry += utf8ToUtf16(formatStringV(format, arguments) + "\r\n");
    hostos::writeDebugOutput(entry);
    const std::string printed = wideToAnsiString(entry);
    std::fwrite(printed.data(), 1, printed.size(), stdout);
}

void writeLog(int level, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    writeLogV(level, format, arguments);
    va_end(arguments);
}
