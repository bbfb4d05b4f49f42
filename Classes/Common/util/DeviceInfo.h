// Small device queries of the utility module. On a desktop machine most of them have nothing to report.
#pragma once

#include <string>

// Assigns the computer name to `name`; leaves it unchanged when the system reports none.
void GetDeviceUserName(std::string& name);

// 0: this platform reports no battery level.
int getBatteryLevel();

// Queries that a desktop does not answer, kept with their fixed results: 0.0 and "".
double getUnavailableDeviceNumber();
std::string getUnavailableDeviceText();

// Hands `text` to the desktop's opener as its one argument (no shell reads it, and a text beginning with
// "-" goes as a relative path, "./" and the text, never as an option); false when no opener could be
// started.
bool shellOpen(const std::string& text);
