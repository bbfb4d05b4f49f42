// The client classes' registration, in their fixed order: "Helper", "ZipHelper", "CClientSocket", then
// "CHttpClient".
#include "Classes/ClientBindings.h"

#include "Classes/Common/jsbinding/jsb_clientsocket_auto.h"
#include "Classes/Common/jsbinding/jsb_httpClientsocket_auto.h"
#include "Classes/Common/jsbinding/jsb_jsHelper_auto.h"
#include "Classes/Common/jsbinding/jsb_zipHelper_auto.h"

void register_client_bindings(JSContext* cx, JS::HandleObject global) {
    register_all_c_js_helper(cx, global);
    register_all_zip_helper(cx, global);
    register_all_clientsocket_helper(cx, global);
    register_all_httpClientsocket_helper(cx, global);
}
