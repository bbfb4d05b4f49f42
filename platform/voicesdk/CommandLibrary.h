// The command library's one running service, shared with the test seam.
#pragma once

#include <memory>

#include "platform/voicesdk/VoiceService.h"

namespace voicesdk {

// The running service, or null.
std::shared_ptr<VoiceService> currentService();

}  // namespace voicesdk
