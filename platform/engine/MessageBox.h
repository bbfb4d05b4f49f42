// A message for the user: always a log line; with a display, a dialog that waits until it is closed,
// as on the desktop. Tests replace the presenter.
#pragma once

#include <functional>
#include <string>

namespace cocos2d {

void MessageBox(const char* message, const char* title);

using MessagePresenter = std::function<void(const std::string& message, const std::string& title)>;
// Replaces the dialog (not the log line); an empty function restores the default.
void setMessagePresenter(MessagePresenter presenter);

}  // namespace cocos2d
