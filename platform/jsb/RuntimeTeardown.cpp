// Runtime-teardown listeners (see RuntimeTeardown.h).
#include "platform/jsb/RuntimeTeardown.h"

#include <map>
#include <utility>
#include <vector>

namespace jsb {

namespace {

struct Listeners {
    int nextId = 1;
    std::map<int, std::function<void()>> byId;  // ordered by id: the order they were added
};

// Never destroyed: a wrapper held by another static removes its listener during exit.
Listeners& listeners() {
    static Listeners* instance = new Listeners();
    return *instance;
}

}  // namespace

int addRuntimeTeardownListener(std::function<void()> listener) {
    Listeners& all = listeners();
    int id = all.nextId++;
    all.byId.emplace(id, std::move(listener));
    return id;
}

void removeRuntimeTeardownListener(int id) { listeners().byId.erase(id); }

void runRuntimeTeardownListeners() {
    // Listeners may add or remove listeners: walk a snapshot of the ids and skip the ones removed meanwhile.
    std::vector<int> ids;
    for (const auto& entry : listeners().byId) {
        ids.push_back(entry.first);
    }
    for (int id : ids) {
        auto found = listeners().byId.find(id);
        if (found == listeners().byId.end()) {
            continue;
        }
        // A copy, since the listener may remove itself while it runs.
        std::function<void()> listener = found->second;
        listener();
    }
}

}  // namespace jsb
