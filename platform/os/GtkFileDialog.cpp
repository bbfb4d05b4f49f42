// The GTK 3 open-file dialog (see GtkFileDialog.h). GTK is loaded and initialised on first use, on the
// calling (main) thread; the dialog runs its own loop, so the program's frame loop waits while it is open.
// The GTK type-cast macros are not used: they call GTK's type checks, which are not linked; the casts are
// to interfaces and base classes that the objects have.
#include "platform/os/GtkFileDialog.h"

#include <sys/stat.h>

#include <cctype>

#include "platform/os/GtkLibrary.h"

namespace hostos {

namespace {

bool isExistingFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// Lets GTK take the closed dialog off the screen before control returns to the program.
void drainGtkEvents(const GtkFunctions& gtk) {
    while (gtk.events_pending()) {
        gtk.main_iteration();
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
    const GtkFunctions* gtk = usableGtk();
    if (gtk == nullptr) {
        return "";
    }
    // No title and no owner: the system's default title; the program's window is not a GTK window.
    GtkFileChooserNative* dialog =
        gtk->file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
    GtkFileChooser* chooser = reinterpret_cast<GtkFileChooser*>(dialog);
    gtk->file_chooser_set_select_multiple(chooser, FALSE);
    gtk->file_chooser_set_local_only(chooser, TRUE);
    for (size_t i = 0; i < filters.size(); ++i) {
        GtkFileFilter* filter = gtk->file_filter_new();
        gtk->file_filter_set_name(filter, filters[i].name.c_str());
        gtk->file_filter_add_pattern(filter, gtkPatternFor(filters[i].pattern).c_str());
        gtk->file_chooser_add_filter(chooser, filter);  // the chooser takes the filter's floating reference
        if (i == 0) {
            gtk->file_chooser_set_filter(chooser, filter);
        }
    }
    std::string path;
    if (gtk->native_dialog_run(reinterpret_cast<GtkNativeDialog*>(dialog)) == GTK_RESPONSE_ACCEPT) {
        if (gchar* chosen = gtk->file_chooser_get_filename(chooser)) {
            path = chosen;
            gtk->free(chosen);
        }
    }
    gtk->object_unref(dialog);
    drainGtkEvents(*gtk);
    // The dialog may accept a typed name; only a file that exists counts as chosen.
    if (!path.empty() && !isExistingFile(path)) {
        path.clear();
    }
    return path;
}

}  // namespace hostos
