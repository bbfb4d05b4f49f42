// Messages for the user. The log line is written in every case; the dialog is GTK's (loaded on first use),
// shown only on the main thread and only when GTK finds a display, and it blocks until the user closes it.
#include "platform/engine/MessageBox.h"

#include <sys/syscall.h>
#include <unistd.h>

#include "platform/engine/Log.h"
#include "platform/os/GtkLibrary.h"

namespace cocos2d {
namespace {

bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

void showGtkDialog(const std::string& message, const std::string& title) {
    // GTK may only be used from the main thread; elsewhere the log line is all there is.
    if (!onMainThread()) return;
    const hostos::GtkFunctions* gtk = hostos::usableGtk();
    if (gtk == nullptr) return;
    GtkWidget* dialog = gtk->message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK, "%s",
                                                message.c_str());
    // Not GTK's cast macros: they call type checks that are not linked. A message dialog is a window.
    gtk->window_set_title(reinterpret_cast<GtkWindow*>(dialog), title.c_str());
    gtk->dialog_run(reinterpret_cast<GtkDialog*>(dialog));
    gtk->widget_destroy(dialog);
    // Let GTK take the closed dialog off the screen before control returns to the frame loop.
    while (gtk->events_pending()) gtk->main_iteration();
}

MessagePresenter& presenter() {
    static auto* current = new MessagePresenter;
    return *current;
}

}  // namespace

void MessageBox(const char* message, const char* title) {
    std::string text = message != nullptr ? message : "";
    std::string caption = title != nullptr ? title : "";
    logText("MessageBox: " + caption + ": " + text);
    if (presenter()) {
        presenter()(text, caption);
    } else {
        showGtkDialog(text, caption);
    }
}

void setMessagePresenter(MessagePresenter presenter) { cocos2d::presenter() = std::move(presenter); }

}  // namespace cocos2d
