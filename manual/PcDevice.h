// The PC device: the desktop-only service that the scripts reach as "pc.PcDevice", whose one operation
// opens the system's open-file dialog. The current device is the one the last create() made; create()
// frees the previous one.
#pragma once

#include <memory>
#include <string>

#include "platform/os/FileDialog.h"

namespace pc {

class PcDevice {
  public:
    virtual ~PcDevice() = default;

    // Frees the current device, after dropping the link of its script object (which then reports an
    // invalid native object instead of reaching freed memory), and makes, keeps and returns a new one.
    static PcDevice* create();
    // The device made by the last create(), or null.
    static PcDevice* current();

    // Opens the modal open-file dialog (filters "ALL" *.* and "Text" *.TXT; the file must exist) and
    // returns the chosen path in the system code page, or "" when cancelled.
    virtual std::string getSelectFilePath();

    // The dialog getSelectFilePath shows. Null restores the default, GTK's native file chooser.
    static void setFileDialog(std::shared_ptr<hostos::FileDialog> dialog);
};

}  // namespace pc
