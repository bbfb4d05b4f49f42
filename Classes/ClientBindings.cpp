// The client classes' registration, in their fixed order. "Helper" and "ZipHelper" are not in this build;
// "CClientSocket" and "CHttpClient" follow where they would be.
#include "Classes/ClientBindings.h"

#include "Classes/Common/jsbinding/jsb_clientsocket_auto.h"
#include "Classes/Common/jsbinding/jsb_httpClientsocket_auto.h"

void register_client_bindings(JSContext* cx, JS::HandleObject global) {
    register_all_clientsocket_helper(cx, global);
    register_all_httpClientsocket_helper(cx, global);
}
