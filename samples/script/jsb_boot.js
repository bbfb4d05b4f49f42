// Runs after every module is registered, before main.js.
__startup.order.push("script/jsb_boot.js");
var __modules = {
    "cc": typeof cc, "jsb.fileUtils": typeof jsb.fileUtils, "pc": typeof pc, "c_SystemArgv": typeof c_SystemArgv,
    "c_Downloader": typeof c_Downloader, "Helper": typeof Helper, "ZipHelper": typeof ZipHelper,
    "CClientSocket": typeof CClientSocket, "CHttpClient": typeof CHttpClient, "vavi": typeof vavi
};
cc.log("boot: modules were " + (__startup.modulesBeforePrepare ? "already there" : "not there yet") +
       " when jsb_prepare.js ran; now " +
       Object.keys(__modules).map(function (name) { return name + " " + __modules[name]; }).join(", "));
