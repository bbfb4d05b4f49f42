// The script class "vavi.IMDispatchMsgNode" (see jsb_IMDispatchMsgNode_bindings.h). Every method first
// finds the node behind `this`, then checks its count, then converts its arguments, each failure with the
// method's own text: `setListener`, `cpLogin` and `destroy` put "Invalid Native Object " before the
// function's name, the play, upload, download and speech-type methods say " : Error arguments N" for a
// failed conversion. Integers are converted to 32 bits; `setSpeechType` compares them unsigned.
#include "manual/duDuver/jsb_IMDispatchMsgNode_bindings.h"

#include <cstdint>
#include <string>

#include "manual/duDuver/IMDispatchMsgListener.h"
#include "platform/jsb/BindingErrors.h"
#include "platform/jsb/ClassBinding.h"
#include "platform/jsb/Conversions.h"
#include "platform/jsb/Namespace.h"
#include "platform/jsb/ObjectLinks.h"
#include "voice/IMDispatchMsgNode.h"

namespace {

// Ties the native node type to its script class name. The functions below use its inherited
// `nativeOf` to get from a script object to the node, and the registration uses its `init`.
class IMDispatchMsgNodeClass : public jsb::ClassBinding<IMDispatchMsgNodeClass, IMDispatchMsgNode> {
  public:
    static constexpr const char* kClassName = "IMDispatchMsgNode";
};

// The "jsb: ERROR" line with this file and line, then the text, raised unless an exception is pending.
#define REPORT_BRIDGE_ERROR(cx, function, text) \
    (::jsb::reportBindingError((cx), __FILE__, __LINE__, (function), (text)), false)

// Text for the rows marked kBefore: for `destroy` it gives "Invalid Native Object
// js_IMDispatchMsgNode_destroy".
std::string invalidBefore(const char* function) { return std::string("Invalid Native Object ") + function; }
// The index is the zero-based argument position as the caller passes it, so a bad second argument
// of `setSpeechType` ends in "Error arguments 1".
std::string argumentError(const char* function, int index) {
    return std::string(function) + " : Error arguments " + std::to_string(index);
}

// Argument i as text, "" when absent.
bool optionalText(JSContext* cx, const JS::CallArgs& args, unsigned i, std::string* out) {
    // Clearing first makes an absent argument leave "" even when the caller's string held text.
    // The length test must stay ahead of the conversion, because it keeps `args[i]` from being
    // read past the passed arguments. An absent argument counts as success.
    out->clear();
    return i >= args.length() || jsb::jsval_to_std_string(cx, args[i], out);
}

// How a method finds its node and checks its count (common steps 1 and 2), one row per method.
enum class InvalidText { kBehind, kBefore };  // " : Invalid Native Object" behind or "Invalid ... " before
// Selects how `countAccepted` compares the passed count with a row's number; kAny ignores the
// number.
enum class Count { kAny, kExactly, kAtLeast, kAtMost };
// The accepted bound and the count named in the error text are kept apart because they differ for
// some methods. `downLoadFile` accepts two or more arguments, yet its count error names 0.
// Changing one field therefore does not change the other.
struct MethodRule {
    const char* function;
    InvalidText invalid;
    Count count;
    unsigned number;  // the bound of the accepted counts
    unsigned named;   // the count that the count text names
};

// Exactly two, so the method can read `args[0]` and `args[1]` without a length test of its own.
constexpr MethodRule kSetListener{"js_IMDispatchMsgNode_setListener", InvalidText::kBefore, Count::kExactly,
                                  2, 2};
// At least one, so only the first argument may be read without a check; a third or later argument
// is accepted and left unread.
constexpr MethodRule kInitSdk{"js_IMDispatchMsgNode_initSDK", InvalidText::kBehind, Count::kAtLeast, 1, 1};
constexpr MethodRule kDestroy{"js_IMDispatchMsgNode_destroy", InvalidText::kBefore, Count::kAny, 0, 0};
constexpr MethodRule kCpLogin{"js_IMDispatchMsgNode_cpLogin", InvalidText::kBefore, Count::kExactly, 2, 2};
constexpr MethodRule kSetRecord{"js_IMDispatchMsgNode_setRecord", InvalidText::kBehind, Count::kAtLeast, 1,
                                1};
// Both arguments are optional here, so the method guards each read by the count. Three arguments
// are refused, with a text that names 0.
constexpr MethodRule kStartRecord{"js_IMDispatchMsgNode_startRecord", InvalidText::kBehind, Count::kAtMost, 2,
                                  0};
constexpr MethodRule kStopRecord{"js_IMDispatchMsgNode_stopRecord", InvalidText::kBehind, Count::kExactly, 0,
                                 0};
// The lower bound of 1 matches the `required` value handed to textArguments. Raise both together,
// or a missing text will arrive as "" instead of giving a count error.
constexpr MethodRule kPlayLocalRecord{"js_IMDispatchMsgNode_playLocalRecord", InvalidText::kBehind,
                                      Count::kAtLeast, 1, 0};
constexpr MethodRule kPlayUrlRecord{"js_IMDispatchMsgNode_playUrlRecord", InvalidText::kBehind,
                                    Count::kAtLeast, 1, 0};
constexpr MethodRule kStopPlay{"js_IMDispatchMsgNode_stopPlay", InvalidText::kBehind, Count::kAny, 0, 0};
constexpr MethodRule kUpLoadFile{"js_IMDispatchMsgNode_upLoadFile", InvalidText::kBehind, Count::kAtLeast, 1,
                                 0};
// Two texts must be present and a third is optional, which is why the method keeps three strings.
constexpr MethodRule kDownLoadFile{"js_IMDispatchMsgNode_downLoadFile", InvalidText::kBehind, Count::kAtLeast,
                                   2, 0};
constexpr MethodRule kSetSpeechType{"js_IMDispatchMsgNode_setSpeechType", InvalidText::kBehind,
                                    Count::kExactly, 2, 0};

// Bounds are inclusive: with number 2, kAtMost takes 0, 1 and 2, while kAtLeast takes 2 and up.
// The return after the switch is reached only by a value outside the enum, and refuses the call.
bool countAccepted(const MethodRule& rule, unsigned argc) {
    switch (rule.count) {
        case Count::kAny:
            return true;
        case Count::kExactly:
            return argc == rule.number;
        case Count::kAtLeast:
            return argc >= rule.number;
        case Count::kAtMost:
            return argc <= rule.number;
    }
    return false;
}

// The node behind `this` with an accepted count, or null with the method's error reported.
IMDispatchMsgNode* nodeForCall(JSContext* cx, const JS::CallArgs& args, const MethodRule& rule) {
    // The node is looked up before the count is judged, so a call that is wrong in both ways
    // reports the invalid object and not the count.
    IMDispatchMsgNode* node = IMDispatchMsgNodeClass::nativeOf(args);
    if (!node) {
        if (rule.invalid == InvalidText::kBefore) {
            REPORT_BRIDGE_ERROR(cx, rule.function, invalidBefore(rule.function));
        } else {
            JSB_REPORT_INVALID_NATIVE_OBJECT(cx, rule.function);
        }
        // An error is already reported at this point. Callers return false straight away and add
        // no report of their own.
        return nullptr;
    }
    if (!countAccepted(rule, args.length())) {
        jsb::reportWrongArgumentCount(cx, rule.function, args.length(), rule.named);
        return nullptr;
    }
    return node;
}

// The engine takes a native that returns false with no pending exception as an uncatchable stop,
// so a script's try/catch does not see `new` fail.
bool js_IMDispatchMsgNode_constructor(JSContext*, unsigned, JS::Value*) {
    // Deliberately an error without a report: nodes come from getInstance only.
    return false;
}

// Makes a node, hands it the shared listener and returns a script object linked to it. Despite the
// name, two calls give two nodes. The count is checked before the allocation, so a refused call
// has nothing to give back.
bool js_IMDispatchMsgNode_getInstance(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (argc != 0) {
        return jsb::reportWrongArgumentCount(cx, "js_IMDispatchMsgNode_getInstance");
    }
    // Until the link succeeds this function holds the node alone, so the failure path below has to
    // release it.
    IMDispatchMsgNode* node = new IMDispatchMsgNode();
    (void)node->init(IMDispatchMsgListener::getInstance());
    JS::RootedObject obj(cx);
    if (!jsb::newLinkedObject(cx, jsb::typeClassOf(node), node, jsb::LinkOwnership::kRooted, &obj)) {
        node->release();  // its destructor takes it off the facade's lists
        // A pending exception must reach the script, hence false. When linking failed without one,
        // the call succeeds with null, so scripts have to be ready for a null result.
        if (JS_IsExceptionPending(cx)) {
            return false;
        }
        args.rval().setNull();
        return true;
    }
    args.rval().setObject(*obj);
    return true;
}

// The node itself is not used beyond proving that `this` is valid. The two values go unconverted
// to the same shared listener that `getInstance` gives to each new node, together with the calling
// object.
bool js_IMDispatchMsgNode_setListener(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!nodeForCall(cx, args, kSetListener)) {
        return false;
    }
    // `toObject` needs an object value, which the node lookup above has established. Rooting keeps
    // the object alive and its pointer current if the call below triggers a garbage collection.
    JS::RootedObject self(cx, &args.thisv().toObject());
    IMDispatchMsgListener::getInstance()->setListener(cx, args[0], args[1], self);
    args.rval().setUndefined();
    return true;
}

// With one argument the flag stays 0 and the node receives false. With three it also stays 0,
// since only a count of exactly two reads it: (7, 1) passes true, but (7, 1, 9) passes false.
bool js_IMDispatchMsgNode_initSDK(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kInitSdk);
    if (!node) {
        return false;
    }
    int32_t appId = 0;
    int32_t flag = 0;
    // The flag is read only from exactly two arguments.
    if (!jsb::jsval_to_int32(cx, args[0], &appId) ||
        (argc == 2 && !jsb::jsval_to_int32(cx, args[1], &flag))) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kInitSdk.function);
    }
    node->initSDK(appId, flag != 0);
    args.rval().setUndefined();
    return true;
}

// Takes any number of arguments and ignores them. Only the node's own `destroy` runs here; the
// link to the script object and the node's reference are dropped in js_IMDispatchMsgNode_release.
bool js_IMDispatchMsgNode_destroy(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kDestroy);
    if (!node) {
        return false;
    }
    node->destroy();
    args.rval().setUndefined();
    return true;
}

bool js_IMDispatchMsgNode_cpLogin(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kCpLogin);
    if (!node) {
        return false;
    }
    std::string nickname;
    std::string uid;
    // Conversion stops at the first failure, and the node is called only once both texts are
    // ready, so a bad uid never leads to a login with the nickname alone.
    if (!jsb::jsval_to_std_string(cx, args[0], &nickname) || !jsb::jsval_to_std_string(cx, args[1], &uid)) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kCpLogin.function);
    }
    node->cpLogin(nickname, uid);
    args.rval().setUndefined();
    return true;
}

// Unlike `initSDK`, the flag is read from two or more arguments, so extra ones do not switch it
// off: (60, 1, 9) still passes true. Any non-zero flag counts as true.
bool js_IMDispatchMsgNode_setRecord(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kSetRecord);
    if (!node) {
        return false;
    }
    int32_t time = 0;
    int32_t flag = 0;
    if (!jsb::jsval_to_int32(cx, args[0], &time) || (argc >= 2 && !jsb::jsval_to_int32(cx, args[1], &flag))) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kSetRecord.function);
    }
    node->setRecord(time, flag != 0);
    args.rval().setUndefined();
    return true;
}

bool js_IMDispatchMsgNode_startRecord(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kStartRecord);
    if (!node) {
        return false;
    }
    int32_t option = 0;
    std::string ext;
    // Each argument falls back on its own: no arguments give option 0 and ext "", and one argument
    // gives that option with ext "". The count test comes first so that `args[0]` is not read when
    // nothing was passed.
    if ((argc >= 1 && !jsb::jsval_to_int32(cx, args[0], &option)) || !optionalText(cx, args, 1, &ext)) {
        return JSB_REPORT_ARGUMENT_ERROR(cx, kStartRecord.function);
    }
    // The script receives the node's own result, so a false here is an ordinary return value and
    // not an exception.
    args.rval().setBoolean(node->startRecord(option, ext));
    return true;
}

bool js_IMDispatchMsgNode_stopRecord(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kStopRecord);
    if (!node) {
        return false;
    }
    node->stopRecord();
    args.rval().setUndefined();
    return true;
}

// Texts for playLocalRecord, playUrlRecord, upLoadFile and downLoadFile: `required` of them, then an
// optional ext; any failed conversion is " : Error arguments 0".
bool textArguments(JSContext* cx, const JS::CallArgs& args, const MethodRule& rule, unsigned required,
                   std::string* texts) {
    // The bound is inclusive to take in the optional ext, so `texts` must have room for `required`
    // + 1 strings: two for a `required` of 1, three for 2. Absent required texts are not detected
    // here; the method's count rule has to refuse them beforehand.
    for (unsigned i = 0; i <= required; ++i) {
        if (!optionalText(cx, args, i, &texts[i])) {
            return REPORT_BRIDGE_ERROR(cx, rule.function, argumentError(rule.function, 0));
        }
    }
    return true;
}

bool js_IMDispatchMsgNode_playLocalRecord(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kPlayLocalRecord);
    std::string texts[2];
    // The null test comes first, so after a failed lookup no argument is converted and no second
    // error is raised.
    if (!node || !textArguments(cx, args, kPlayLocalRecord, 1, texts)) {
        return false;
    }
    args.rval().setBoolean(node->playLocalRecord(texts[0], texts[1]));
    return true;
}

bool js_IMDispatchMsgNode_playUrlRecord(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kPlayUrlRecord);
    std::string texts[2];
    if (!node || !textArguments(cx, args, kPlayUrlRecord, 1, texts)) {
        return false;
    }
    args.rval().setBoolean(node->playUrlRecord(texts[0], texts[1]));
    return true;
}

bool js_IMDispatchMsgNode_upLoadFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kUpLoadFile);
    std::string texts[2];
    if (!node || !textArguments(cx, args, kUpLoadFile, 1, texts)) {
        return false;
    }
    // Returns nothing to the script, unlike the two play methods, which pass on a boolean.
    node->upLoadFile(texts[0], texts[1]);
    args.rval().setUndefined();
    return true;
}

bool js_IMDispatchMsgNode_downLoadFile(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kDownLoadFile);
    // One slot for each of the two required texts and one for the optional ext, matching the
    // `required` of 2 below.
    std::string texts[3];
    if (!node || !textArguments(cx, args, kDownLoadFile, 2, texts)) {
        return false;
    }
    node->downLoadFile(texts[0], texts[1], texts[2]);
    args.rval().setUndefined();
    return true;
}

bool js_IMDispatchMsgNode_stopPlay(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kStopPlay);
    if (!node) {
        return false;
    }
    node->stopPlay();
    args.rval().setUndefined();
    return true;
}

// Out-of-range values are replaced, not refused: (5, 1) becomes (1, 1), and (0, 2) becomes (1, 0).
// Each argument is converted in its own step so that the error text can name its position.
bool js_IMDispatchMsgNode_setSpeechType(JSContext* cx, unsigned argc, JS::Value* vp) {
    const char* const function = kSetSpeechType.function;
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    IMDispatchMsgNode* node = nodeForCall(cx, args, kSetSpeechType);
    if (!node) {
        return false;
    }
    uint32_t type = 0;
    uint32_t flag = 0;
    if (!jsb::jsval_to_uint32(cx, args[0], &type)) {
        return REPORT_BRIDGE_ERROR(cx, function, argumentError(function, 0));
    }
    if (!jsb::jsval_to_uint32(cx, args[1], &flag)) {
        return REPORT_BRIDGE_ERROR(cx, function, argumentError(function, 1));
    }
    // Compared unsigned, so -1 counts as above 3 and above 1.
    if (type == 0 || type > 3) {
        type = 1;
    }
    // Falls back to 0, while an out-of-range type falls back to 1.
    if (flag >= 2) {
        flag = 0;
    }
    // After the two checks type is 1 to 3 and flag is 0 or 1, so the casts to int cannot change a
    // value.
    node->setSpeechType(static_cast<int>(type), static_cast<int>(flag));
    args.rval().setUndefined();
    return true;
}

}  // namespace

// Falls back to the literal when the node type has no registry entry, so the result is never null.
// Otherwise the pointer belongs to the entry's string, and callers must not free it or keep it
// beyond that entry.
const char* js_IMDispatchMsgNode_typeName() {
    const jsb::TypeClass* type = jsb::typeClassFor(std::type_index(typeid(IMDispatchMsgNode)));
    return type ? type->name.c_str() : "IMDispatchMsgNode";
}

bool js_IMDispatchMsgNode_empty(JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setUndefined();
    return true;
}

void js_IMDispatchMsgNode_release(JSObject* obj) {
    IMDispatchMsgNode* node = IMDispatchMsgNodeClass::nativeOf(obj);
    // An object with no node behind it is left alone, which also makes a repeated call for the
    // same object harmless.
    if (!node) {
        return;
    }
    jsb::unlinkNative(node);
    node->release();
}

bool js_register_IMDispatchMsgNode(JSContext* cx, JS::HandleObject ns) {
    // Scripts can enumerate these functions but not delete them. They are not marked read-only.
    constexpr unsigned kFlags = JSPROP_ENUMERATE | JSPROP_PERMANENT;
    // The number in each row only sets the function's `length` as scripts see it; the accepted
    // counts come from the MethodRule rows. `playLocalRecord` shows 0 here but still needs at
    // least one argument. Give a new method both a row here, ahead of the end marker, and a rule
    // above.
    static const JSFunctionSpec methods[] = {
        JS_FN("setListener", js_IMDispatchMsgNode_setListener, 2, kFlags),
        JS_FN("initSDK", js_IMDispatchMsgNode_initSDK, 2, kFlags),
        JS_FN("destroy", js_IMDispatchMsgNode_destroy, 0, kFlags),
        JS_FN("cpLogin", js_IMDispatchMsgNode_cpLogin, 2, kFlags),
        JS_FN("setRecord", js_IMDispatchMsgNode_setRecord, 1, kFlags),
        JS_FN("startRecord", js_IMDispatchMsgNode_startRecord, 0, kFlags),
        JS_FN("stopRecord", js_IMDispatchMsgNode_stopRecord, 0, kFlags),
        JS_FN("playLocalRecord", js_IMDispatchMsgNode_playLocalRecord, 0, kFlags),
        JS_FN("playUrlRecord", js_IMDispatchMsgNode_playUrlRecord, 2, kFlags),
        JS_FN("stopPlay", js_IMDispatchMsgNode_stopPlay, 0, kFlags),
        JS_FN("upLoadFile", js_IMDispatchMsgNode_upLoadFile, 1, kFlags),
        JS_FN("downLoadFile", js_IMDispatchMsgNode_downLoadFile, 2, kFlags),
        JS_FN("setSpeechType", js_IMDispatchMsgNode_setSpeechType, 2, kFlags),
        JS_FS_END,
    };
    // `getInstance` sits on the class itself, because a script has no node object to call it on
    // before the first one is made.
    static const JSFunctionSpec staticMethods[] = {
        JS_FN("getInstance", js_IMDispatchMsgNode_getInstance, 0, kFlags),
        JS_FS_END,
    };
    jsb::ClassSetup setup;
    setup.constructor = js_IMDispatchMsgNode_constructor;
    setup.constructorArgs = 0;
    setup.methods = methods;
    setup.staticMethods = staticMethods;
    return IMDispatchMsgNodeClass::init(cx, ns, nullptr, setup);
}

void register_all_IMDispatchMsgNode(JSContext* cx, JS::HandleObject global) {
    // A failure leaves its exception pending; the script host reports it after the hook.
    JS::RootedObject ns(cx);
    // The class is defined only when the namespace object is there. The hook returns nothing, so
    // the result of the registration is dropped on purpose.
    if (jsb::getOrCreateNamespace(cx, global, "vavi", &ns)) {
        (void)js_register_IMDispatchMsgNode(cx, ns);
    }
}
