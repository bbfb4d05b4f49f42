// Placeholder entry points until the service lands.
#include "platform/voicesdk/YVIM.h"
#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/Parser.h"

namespace voicesdk::control {
// Builds the tagged fields that parsers store, and gives the control and YVIM entry points fixed
// results. The control calls keep no state: setters ignore their arguments and queries return
// zero, false or an empty list, while advanceClock and waitIdle report success at once. The YVIM
// calls return error codes.
Field Field::u8(uint8_t tag, uint8_t value) { Field f; f.tag = tag; f.type = Type::Uint8; f.number = value; return f; }
Field Field::u32(uint8_t tag, uint32_t value) { Field f; f.tag = tag; f.type = Type::Uint32; f.number = value; return f; }
Field Field::str(uint8_t tag, std::string text) { Field f; f.tag = tag; f.type = Type::String; f.text = std::move(text); return f; }
// The type counts too, so u8(1, 5) and u32(1, 5) are not equal.
bool Field::operator==(const Field& o) const { return tag == o.tag && type == o.type && number == o.number && text == o.text; }
void reset() {}
void failNextInit(int) {}
void refuseCommand(uint32_t, int) {}
void failNext(Operation, uint32_t, std::string) {}
void setRecognitionText(std::string) {}
bool injectAnswer(uint32_t, const Fields&) { return false; }
uint64_t callbackCount() { return 0; }
std::vector<Command> takeReceivedCommands() { return {}; }
void useTestClock(bool) {}
bool advanceClock(uint64_t) { return true; }
uint64_t now() { return 0; }
bool waitIdle(std::chrono::milliseconds) { return true; }
}  // namespace voicesdk::control

extern "C" {
int YVIM_Init(YVIM_Callback, void*, uint32_t, const char*, uint8_t, uint8_t) { return YVIM_ERR_FAILED; }
// Sending hands the parser over even when the command is refused, so it is freed here and the
// caller must not free it again.
int YVIM_SendCmd(uint32_t, uint32_t, YV_PARSER parser) { voicesdk::destroyParser(parser); return YVIM_ERR_NOT_INIT; }
int YVIM_Release(void) { return YVIM_ERR_NOT_INIT; }
}
