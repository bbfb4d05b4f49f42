// Hands a text (a URL or a file path) to the desktop's opener, xdg-open. The text is one argument of the
// opener, never a command line: no shell reads it, and a text beginning with "-" goes as "./" and the
// text, so that the opener never takes it for one of its options.
#pragma once

#include <string>

namespace hostos {

// True when the opener was started; it runs on its own and is reaped in the background.
[[nodiscard]] bool openWithDesktop(const std::string& text);

}  // namespace hostos
