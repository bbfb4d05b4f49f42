// The system's modal open-file dialog, behind an interface so that tests can put a fake in its place.
#pragma once

#include <string>
#include <vector>

namespace hostos {

// One entry of the dialog's file-type list. The pattern is written as the program writes it ("*.*" for
// every file, "*.TXT" for text files: letters match either case).
struct FileFilter {
    std::string name;
    std::string pattern;
};

class FileDialog {
  public:
    virtual ~FileDialog() = default;
    // Shows a modal dialog for choosing one existing file, the first filter selected. Returns the chosen
    // file's full path in the file system's encoding, or "" when the dialog was cancelled or could not be
    // shown.
    virtual std::string chooseExistingFile(const std::vector<FileFilter>& filters) = 0;
};

}  // namespace hostos
