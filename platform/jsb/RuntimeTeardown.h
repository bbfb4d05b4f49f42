// Listeners that run when the script runtime is torn down (jsb::dropAllLinks), so that native services
// let go of what they hold of it: stored callbacks, class-wide callback slots, cached script values.
// A listener stays registered, and runs at every teardown, until it is removed.
#pragma once

#include <functional>

namespace jsb {

// Returns the listener's id for removeRuntimeTeardownListener.
int addRuntimeTeardownListener(std::function<void()> listener);
// Removing an unknown id does nothing; a listener may remove itself or others while running.
void removeRuntimeTeardownListener(int id);

// Runs every listener in the order they were added. Called by dropAllLinks.
void runRuntimeTeardownListeners();

}  // namespace jsb
