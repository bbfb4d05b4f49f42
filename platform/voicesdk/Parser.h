// The inside of a parser handle: its fields in the order they were set. Only this library looks inside a
// handle, and every parser is made and freed through these functions, which keep the live count.
#pragma once

#include <cstddef>

#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/yvpacket.h"

struct yv_parser {
    voicesdk::control::Fields fields;
};

namespace voicesdk {

// A new parser holding these fields, or null when memory runs out.
YV_PARSER newParser(control::Fields fields);
// Frees a parser (null is fine).
void destroyParser(YV_PARSER parser);
// The index-th field under the tag, or null.
const control::Field* findField(YV_PARSER parser, uint8_t tag, int index);

}  // namespace voicesdk
