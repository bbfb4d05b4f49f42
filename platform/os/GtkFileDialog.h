// The open-file dialog on GTK 3: GtkFileChooserNative (the desktop portal's dialog where there is one).
// Without a display it shows nothing and returns "".
#pragma once

#include <string>
#include <vector>

#include "platform/os/FileDialog.h"

namespace hostos {

class GtkFileDialog : public FileDialog {
  public:
    std::string chooseExistingFile(const std::vector<FileFilter>& filters) override;
};

// The GTK glob for a filter pattern of the program: "*.*" matches every name, as it does on Windows (in a
// glob it would need a dot), and letters match either case, since GTK 3 patterns are case-sensitive.
std::string gtkPatternFor(const std::string& pattern);

}  // namespace hostos
