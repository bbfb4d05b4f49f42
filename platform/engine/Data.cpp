// The shared empty Data value, as returned for a file that cannot be read.
#include "platform/engine/Data.h"

namespace cocos2d {

const Data Data::Null;

}  // namespace cocos2d
