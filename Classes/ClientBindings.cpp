// The client classes' registration, in their fixed order. "Helper", "ZipHelper" and "CHttpClient" are not
// in this build; "CClientSocket" takes its place between them.
#include "Classes/ClientBindings.h"

#include "Classes/Common/jsbinding/jsb_clientsocket_auto.h"

void register_client_bindings(JSContext* cx, JS::HandleObject global) {
    register_all_clientsocket_helper(cx, global);
}
