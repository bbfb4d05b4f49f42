// The 22 registration hooks in their fixed order. Each module is registered once per script context.
#include "Classes/ModuleHooks.h"

#include "Classes/ClientBindings.h"
#include "Classes/Common/argv/c_SystemArgvBinding.h"
#include "Classes/Common/net/c_DownloaderBinding.h"
#include "manual/ScriptingCore.h"
#include "manual/duDuver/jsb_IMDispatchMsgNode_bindings.h"
#include "manual/jsb_pc_auto.h"
#include "platform/jsb/EngineModules.h"

// Hands the host one table of registration hooks, first to last, so a row's place in the table is
// its place in the registration order. WinAppDelegate calls this before it starts the script host,
// at each launch.
void appendModuleHooks(ScriptingCore* host) {
    // Where a module has a _manual companion, the companion comes directly after it, as in places
    // 1 and 2 or 11 and 12. Keep such pairs together when inserting a row.
    static const RegistrationHook hooks[] = {
        register_engine_core,              // 1  "cc"
        register_engine_core_manual,       // 2  "jsb.fileUtils"
        register_engine_local_storage,     // 3
        register_engine_extension,         // 4
        register_engine_extension_manual,  // 5
        register_engine_opengl,            // 6
        register_engine_ui,                // 7
        register_engine_ui_manual,         // 8
        register_engine_studio,            // 9
        register_engine_studio_manual,     // 10
        register_engine_spine,             // 11
        register_engine_spine_manual,      // 12
        register_engine_xmlhttprequest,    // 13
        register_engine_websocket,         // 14
        register_engine_socketio,          // 15
        register_engine_downloader,        // 16
        register_all_pc,                   // 17 "pc" with "PcDevice"
        register_engine_audio,             // 18
        register_c_SystemArgv,             // 19 "c_SystemArgv"
        register_c_Downloader,             // 20 "c_Downloader"
        register_client_bindings,          // 21 "Helper", "ZipHelper", "CClientSocket", "CHttpClient"
        register_all_IMDispatchMsgNode,    // 22 "vavi"
    };
    // Adding or dropping a row stops the build until this count is changed too. Two swapped rows
    // still pass, so the order itself rests on the table alone.
    static_assert(sizeof(hooks) / sizeof(hooks[0]) == 22, "the module order has 22 places");
    for (RegistrationHook hook : hooks) {
        host->addRegistrationHook(hook);
    }
}
