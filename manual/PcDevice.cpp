// The PC device (see PcDevice.h). The system code page is UTF-8 here, and the file chooser already gives
// the path in the file system's encoding, so the path is returned as it comes.
#include "manual/PcDevice.h"

#include <utility>
#include <vector>

#include "platform/jsb/ObjectLinks.h"
#include "platform/os/GtkFileDialog.h"

namespace pc {

namespace {

PcDevice* currentDevice = nullptr;

std::shared_ptr<hostos::FileDialog>& installedDialog() {
    static std::shared_ptr<hostos::FileDialog> dialog;
    return dialog;
}

}  // namespace

PcDevice* PcDevice::create() {
    if (currentDevice) {
        // Its script object may live on; it must not reach the freed device.
        jsb::unlinkNative(currentDevice);
        delete currentDevice;
        currentDevice = nullptr;
    }
    currentDevice = new PcDevice();
    return currentDevice;
}

PcDevice* PcDevice::current() { return currentDevice; }

std::string PcDevice::getSelectFilePath() {
    static const std::vector<hostos::FileFilter> filters = {{"ALL", "*.*"}, {"Text", "*.TXT"}};
    std::shared_ptr<hostos::FileDialog>& dialog = installedDialog();
    if (!dialog) {
        dialog = std::make_shared<hostos::GtkFileDialog>();
    }
    // A copy keeps the dialog alive should it be replaced while it is open.
    std::shared_ptr<hostos::FileDialog> showing = dialog;
    return showing->chooseExistingFile(filters);
}

void PcDevice::setFileDialog(std::shared_ptr<hostos::FileDialog> dialog) {
    installedDialog() = std::move(dialog);
}

}  // namespace pc
