// Loads GTK 3 with dlopen and resolves the dialogs' functions (see GtkLibrary.h). The library is never
// unloaded: GTK cannot be shut down once initialised.
#include "platform/os/GtkLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

namespace hostos {

namespace {

const char kLibrary[] = "libgtk-3.so.0";

template <typename Function>
bool resolve(void* library, const char* name, Function& function, std::string& why) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    if (function == nullptr) {
        why = std::string(kLibrary) + " has no " + name;
        return false;
    }
    return true;
}

bool loadFunctions(GtkFunctions& gtk, std::string& why) {
    void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* error = dlerror();
        why = error != nullptr ? error : kLibrary;
        return false;
    }
    // dlsym on the handle also searches the libraries it depends on, where the GLib functions live.
#define HOSTOS_GTK_RESOLVE(function, member) &&resolve(library, #function, gtk.member, why)
    return true HOSTOS_GTK_FUNCTIONS(HOSTOS_GTK_RESOLVE);
#undef HOSTOS_GTK_RESOLVE
}

const GtkFunctions* loadAndInitialise() {
    static GtkFunctions gtk;
    std::string why;
    if (!loadFunctions(gtk, why)) {
        std::fprintf(stderr, "GTK cannot be loaded, so no dialog is shown: %s\n", why.c_str());
        return nullptr;
    }
    if (!gtk.init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "GTK finds no display, so no dialog is shown\n");
        return nullptr;
    }
    return &gtk;
}

}  // namespace

const GtkFunctions* usableGtk() {
    static const GtkFunctions* const gtk = loadAndInitialise();
    return gtk;
}

}  // namespace hostos
