// The one delegate of every voice bridge node: it hands each event text to the script function that the
// last `setListener` stored, as its one string argument, with `this` = the stored target when that is an
// object, else null.
//
// Easy to get wrong: the listener outlives script runtimes. At runtime teardown it lets go of the
// callback, the target, the node object and the context, so that no callback of a destroyed runtime is
// ever called and the next `setListener` starts from nothing. A callback that throws is reported like
// every stored callback and leaves no exception pending; delivery is otherwise silent.
#pragma once

#include <js/RootingAPI.h>
#include <js/TypeDecls.h>
#include <js/Value.h>

#include <memory>
#include <string>

#include "voice/IMDispatchMsgNode.h"

class JSFunctionWrapper;

class IMDispatchMsgListener : public IMDispatchMsgNode::Delegate {
  public:
    // The process-wide listener, made on first use and never destroyed.
    static IMDispatchMsgListener* getInstance();

    // Replaces callback, target, node object and context (what an earlier call stored is let go).
    void setListener(JSContext* cx, JS::HandleValue callback, JS::HandleValue target,
                     JS::HandleObject nodeObject);
    // Each replaces one value, keeping the others.
    void setCallbackFunction(JSContext* cx, JS::HandleValue callback);
    void setCallbackTarget(JSContext* cx, JS::HandleValue target);
    // Stores the context and roots the object on which `setListener` was called.
    void setNodeObject(JSContext* cx, JS::HandleObject nodeObject);

    // Calls the stored callback with the text; the text is dropped while no callback is stored, or when
    // the stored one is null or undefined. The node is not used: every node's texts reach one callback.
    void onMessage(IMDispatchMsgNode* node, const std::string& text) override;

    // True while a callback value (of any kind) is stored for the current runtime.
    bool hasCallback() const { return callback_.initialized(); }
    JSContext* context() const { return context_; }

  private:
    IMDispatchMsgListener();
    ~IMDispatchMsgListener() override;

    // Makes the call wrapper from the stored callback and target.
    void rebind(JSContext* cx);
    // At runtime teardown: every root and the context are let go.
    void releaseRuntime();

    JSContext* context_ = nullptr;
    // The values as the script gave them; the wrapper holds the function and `this` for the call.
    JS::PersistentRooted<JS::Value> callback_;
    JS::PersistentRooted<JS::Value> target_;
    JS::PersistentRooted<JSObject*> nodeObject_;
    std::shared_ptr<JSFunctionWrapper> call_;
};
