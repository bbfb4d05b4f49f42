// Messages for the user. The log line is written in every case; the dialog is GTK's, shown only on the
// main thread and only when GTK finds a display, and it blocks until the user closes it.
#include "platform/engine/MessageBox.h"

#include <gtk/gtk.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/engine/Log.h"

namespace cocos2d {
namespace {

bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

void showGtkDialog(const std::string& message, const std::string& title) {
    // GTK may only be used from the main thread; elsewhere the log line is all there is.
    if (!onMainThread()) return;
    static const bool haveDisplay = gtk_init_check(nullptr, nullptr);
    if (!haveDisplay) return;
    GtkWidget* dialog = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_INFO, GTK_BUTTONS_OK,
                                               "%s", message.c_str());
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
    // Let GTK take the closed dialog off the screen before control returns to the frame loop.
    while (gtk_events_pending()) gtk_main_iteration();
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
