// Runs before any module is registered: nothing of the host exists yet, not even "require".
var __startup = {
    order: ["script/jsb_prepare.js"],
    modulesBeforePrepare: typeof cc !== "undefined" || typeof c_SystemArgv !== "undefined" || typeof require !== "undefined"
};
