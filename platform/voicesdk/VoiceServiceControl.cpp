// The test seam of the simulated voice service.
#include "platform/voicesdk/VoiceServiceControl.h"

#include <utility>

#include "platform/voicesdk/CommandLibrary.h"
#include "platform/voicesdk/ServiceClock.h"
#include "platform/voicesdk/ServiceSettings.h"

namespace voicesdk::control {
namespace {

// Leaves text empty, as Field::str leaves number at 0. operator== compares both members, so the
// unused one has to keep its default for equal fields to match.
Field integerField(uint8_t tag, Field::Type type, uint32_t value) {
    Field field;
    field.tag = tag;
    field.type = type;
    field.number = value;
    return field;
}

}  // namespace

Field Field::u8(uint8_t tag, uint8_t value) {
    return integerField(tag, Type::Uint8, value);
}

Field Field::u32(uint8_t tag, uint32_t value) {
    return integerField(tag, Type::Uint32, value);
}

Field Field::str(uint8_t tag, std::string text) {
    Field field;
    field.tag = tag;
    field.type = Type::String;
    field.text = std::move(text);
    return field;
}

bool Field::operator==(const Field& other) const {
    return tag == other.tag && type == other.type && number == other.number && text == other.text;
}

void reset() {
    // Settings and clock are kept apart, so both have to be put back.
    ServiceSettings::instance().reset();
    clock::useTestClock(false);
}

void failNextInit(int result) {
    ServiceSettings::instance().setInitFailure(result);
}

void refuseCommand(uint32_t cmdId, int result) {
    ServiceSettings::instance().addRefusal(cmdId, result);
}

void failNext(Operation operation, uint32_t result, std::string text) {
    ServiceSettings::instance().addFailure(operation, {result, std::move(text)});
}

void setRecognitionText(std::string text) {
    ServiceSettings::instance().setRecognitionText(std::move(text));
}

YV_PARSER makeParser(const Fields& fields) {
    YV_PARSER parser = yvpacket_get_parser();
    for (const Field& field : fields) {
        switch (field.type) {
        case Field::Type::Uint8: parser_set_uint8(parser, field.tag, static_cast<uint8_t>(field.number)); break;
        case Field::Type::Uint32: parser_set_uint32(parser, field.tag, field.number); break;
        // Passed as a C string, so text after an embedded zero byte is lost.
        case Field::Type::String: parser_set_string(parser, field.tag, field.text.c_str()); break;
        }
    }
    return parser;
}

bool injectAnswer(uint32_t cmdId, const Fields& fields) {
    // The shared_ptr keeps the service alive during the callback, even if it is released
    // meanwhile.
    std::shared_ptr<VoiceService> service = currentService();
    return service && service->inject(cmdId, fields);
}

uint64_t callbackCount() {
    return ServiceSettings::instance().callbacks();
}

std::vector<Command> takeReceivedCommands() {
    return ServiceSettings::instance().takeCommands();
}

void useTestClock(bool on) {
    clock::useTestClock(on);
}

bool advanceClock(uint64_t milliseconds) {
    std::shared_ptr<VoiceService> service = currentService();
    // On a time-out the clock is not moved. Each of the two waits has its own 10 seconds, so a
    // call can take up to 20.
    if (service && !service->waitIdle(std::chrono::seconds(10))) {
        return false;
    }
    // Moved even when no service is running.
    clock::advanceTestClock(milliseconds);
    if (!service) {
        return true;
    }
    // The thread sleeps without a time-out on the test clock, so it has to be told. The wait that
    // follows cannot return too early, since idleness is judged against the moved clock: advancing
    // by 300 during a recording covers the chained notices at 100, 200 and 300.
    service->wake();
    return service->waitIdle(std::chrono::seconds(10));
}

uint64_t now() {
    return clock::now();
}

bool waitIdle(std::chrono::milliseconds timeout) {
    std::shared_ptr<VoiceService> service = currentService();
    // A service released from its own callback is no longer current, yet its thread may still run;
    // the fallback waits for that.
    return service ? service->waitIdle(timeout) : waitForServiceThreads(timeout);
}

}  // namespace voicesdk::control
