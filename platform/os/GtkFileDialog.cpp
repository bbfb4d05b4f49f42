// The GTK 3 open-file dialog (see GtkFileDialog.h). GTK is initialised on first use, on the calling
// (main) thread; the dialog runs its own loop, so the program's frame loop waits while it is open.
#include "platform/os/GtkFileDialog.h"

#include <gtk/gtk.h>
#include <sys/stat.h>

#include <cctype>

namespace hostos {

namespace {

bool gtkAvailable() {
    static const bool available = gtk_init_check(nullptr, nullptr);
    return available;
}

bool isExistingFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Lets GTK take the closed dialog off the screen before control returns to the program.
void drainGtkEvents() {
    while (gtk_events_pending()) {
        gtk_main_iteration();
    }
}

}  // namespace

std::string gtkPatternFor(const std::string& pattern) {
    if (pattern == "*.*") {
        return "*";
    }
    std::string glob;
    for (char c : pattern) {
        unsigned char u = static_cast<unsigned char>(c);
        if (std::isalpha(u)) {
            glob += '[';
            glob += static_cast<char>(std::tolower(u));
            glob += static_cast<char>(std::toupper(u));
            glob += ']';
        } else {
            glob += c;
        }
    }
    return glob;
}

std::string GtkFileDialog::chooseExistingFile(const std::vector<FileFilter>& filters) {
    if (!gtkAvailable()) {
        return "";
    }
    // No title and no owner: the system's default title; the program's window is not a GTK window.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, FALSE);
    gtk_file_chooser_set_local_only(chooser, TRUE);
    for (size_t i = 0; i < filters.size(); ++i) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, filters[i].name.c_str());
        gtk_file_filter_add_pattern(filter, gtkPatternFor(filters[i].pattern).c_str());
        gtk_file_chooser_add_filter(chooser, filter);  // the chooser takes the filter's floating reference
        if (i == 0) {
            gtk_file_chooser_set_filter(chooser, filter);
        }
    }
    std::string path;
    if (gtk_native_dialog_run(GTK_NATIVE_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* chosen = gtk_file_chooser_get_filename(chooser)) {
            path = chosen;
            g_free(chosen);
        }
    }
    g_object_unref(dialog);
    drainGtkEvents();
    // The dialog may accept a typed name; only a file that exists counts as chosen.
    if (!path.empty() && !isExistingFile(path)) {
        path.clear();
    }
    return path;
}

}  // namespace hostos
