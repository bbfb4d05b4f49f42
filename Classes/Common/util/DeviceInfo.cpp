// Thin forwards to platform/os; the module keeps the names its callers use.
#include "Classes/Common/util/DeviceInfo.h"

#include "platform/os/ComputerName.h"
#include "platform/os/DesktopOpen.h"

void GetDeviceUserName(std::string& name) { (void)hostos::computerName(name); }

int getBatteryLevel() { return 0; }

double getUnavailableDeviceNumber() { return 0.0; }

std::string getUnavailableDeviceText() { return std::string(); }

bool shellOpen(const std::string& text) { return hostos::openWithDesktop(text); }
