// The client classes' registration, in their fixed order.
#include "Classes/ClientBindings.h"

void register_client_bindings(JSContext* cx, JS::HandleObject global) {
    (void)cx;
    (void)global;
}
