// GTK 3, loaded on first use instead of linked: the program shows a GTK dialog rarely or never, and linking
// GTK made the dynamic loader map and relocate some sixty libraries at every start. The table holds the few
// functions the dialogs call, resolved from libgtk-3.so.0 and the GLib libraries it brings.
#pragma once

#include <gtk/gtk.h>

namespace hostos {

// The functions of the table: the GTK or GLib function and the member that holds it.
#define HOSTOS_GTK_FUNCTIONS(X)                                                   \
    X(gtk_init_check, init_check)                                                 \
    X(gtk_events_pending, events_pending)                                         \
    X(gtk_main_iteration, main_iteration)                                         \
    X(g_free, free)                                                               \
    X(g_object_unref, object_unref)                                               \
    /* the open-file dialog */                                                    \
    X(gtk_file_chooser_native_new, file_chooser_native_new)                       \
    X(gtk_file_chooser_set_select_multiple, file_chooser_set_select_multiple)     \
    X(gtk_file_chooser_set_local_only, file_chooser_set_local_only)               \
    X(gtk_file_filter_new, file_filter_new)                                       \
    X(gtk_file_filter_set_name, file_filter_set_name)                             \
    X(gtk_file_filter_add_pattern, file_filter_add_pattern)                       \
    X(gtk_file_chooser_add_filter, file_chooser_add_filter)                       \
    X(gtk_file_chooser_set_filter, file_chooser_set_filter)                       \
    X(gtk_native_dialog_run, native_dialog_run)                                   \
    X(gtk_file_chooser_get_filename, file_chooser_get_filename)                   \
    /* the message box */                                                         \
    X(gtk_message_dialog_new, message_dialog_new)                                 \
    X(gtk_window_set_title, window_set_title)                                     \
    X(gtk_dialog_run, dialog_run)                                                 \
    X(gtk_widget_destroy, widget_destroy)

struct GtkFunctions {
#define HOSTOS_GTK_MEMBER(function, member) decltype(&::function) member;
    HOSTOS_GTK_FUNCTIONS(HOSTOS_GTK_MEMBER)
#undef HOSTOS_GTK_MEMBER
};

// GTK, loaded and initialised on the first call (on the main thread, as GTK wants). Null when the library
// or one of its functions cannot be loaded, or GTK finds no display; the reason is written once to
// standard error. Later calls give the same answer.
const GtkFunctions* usableGtk();

}  // namespace hostos
