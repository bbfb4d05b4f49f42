// Runs after every module is registered, before main.js.
__startup.order.push("script/jsb_boot.js");
cc.log("boot: modules were " + (__startup.modulesBeforePrepare ? "already there" : "not there yet") +
       " when jsb_prepare.js ran; now cc, jsb.fileUtils, pc, c_SystemArgv and CClientSocket are " +
       [typeof cc, typeof jsb.fileUtils, typeof pc, typeof c_SystemArgv, typeof CClientSocket].join(", "));
