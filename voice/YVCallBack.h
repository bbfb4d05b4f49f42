// The voice facade's handler registry: bound handlers (an object and one of its member functions taking
// the answer) kept per command id in the order they were added. The registry owns its slots.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace YVSDK {

struct YaYaRespondBase;

struct YAYACallBackObj {
    virtual ~YAYACallBackObj() = default;
    // The object the handler is bound to.
    virtual void* target() = 0;
    // Runs the handler with the answer.
    virtual void call(YaYaRespondBase* respond) = 0;
};

template <typename Bound>
struct YAYACallBackSlot : YAYACallBackObj {
    using Func = void (Bound::*)(YaYaRespondBase*);

    YAYACallBackSlot(Bound* obj, Func func) : m_obj(obj), m_func(func) {}

    void* target() override { return m_obj; }
    void call(YaYaRespondBase* respond) override { (m_obj->*m_func)(respond); }

    Bound* m_obj;
    Func m_func;
};

using CallBackFunc = std::map<int32_t, std::vector<YAYACallBackObj*>>;

}  // namespace YVSDK
