// The two path services that need the engine's writable path. They live in a file of their own so that
// the rest of the utility module links without the engine.
#include "Classes/Common/util/PathUtility.h"
#include "platform/engine/FileUtils.h"

bool ensureFileDirectory(const std::string& filePath) {
    return ensureFileDirectory(filePath, cocos2d::FileUtils::getInstance()->getWritablePath());
}

std::string getCacheDirectory() {
    return getCacheDirectory(cocos2d::FileUtils::getInstance()->getWritablePath());
}
