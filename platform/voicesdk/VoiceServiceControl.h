// The test seam of the simulated voice service: failures on demand, answers injected from any thread, the
// commands the service accepted, a callback count, the test clock, and reading parsers back.
//
// Settings are process-wide and survive YVIM_Release and YVIM_Init; reset() returns them to their
// defaults. Every failure or refusal set here is used once, by the next operation of its kind (several
// set for one kind are used in turn). waitIdle and advanceClock must not be called from inside a callback
// of the library: they wait for the service's thread, which runs the callbacks.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/voicesdk/yvpacket.h"

namespace voicesdk::control {

// One field of a parser, as stored.
struct Field {
    enum class Type { Uint8, Uint32, String };
    uint8_t tag = 0;
    Type type = Type::Uint32;
    uint32_t number = 0;  // for Uint8 and Uint32
    std::string text;     // for String

    static Field u8(uint8_t tag, uint8_t value);
    static Field u32(uint8_t tag, uint32_t value);
    static Field str(uint8_t tag, std::string text);
    bool operator==(const Field& other) const;
};
using Fields = std::vector<Field>;  // in the order they were set; repeats of a tag in index order

// A command that YVIM_SendCmd accepted.
struct Command {
    uint32_t moduleType = 0;
    uint32_t cmdId = 0;
    Fields fields;
};

// What a failure on demand applies to.
enum class Operation { Login, Playback, Recognition, Upload, Download };

// Results that the simulated service puts into its answers' result fields (0 is success).
enum Result : uint32_t {
    kResultOk = 0,
    kResultNotLoggedIn = 101,  // the command needs a login
    kResultBadRequest = 102,   // a field is missing or not usable (an empty path, a login text that is no object)
    kResultNotRecording = 103, // stop while nothing records
    kResultFileError = 104,    // a file cannot be read, is no AMR file, or cannot be written
    kResultUnknownUrl = 105,   // a URL the service did not issue
    kResultBusy = 106,         // a recording or playback is already running
    kResultNoSpeech = 107      // recognition found nothing (no text was set)
};

// Timing of the service, in milliseconds of its clock.
constexpr uint32_t kVolumeIntervalMs = 100;      // between volume notices while recording
constexpr uint32_t kFrameMs = 20;                // one AMR frame
constexpr uint32_t kRecognitionDelayMs = 300;    // from the record-stop notice to the recognition answer
constexpr uint32_t kTransferStepMs = 100;        // between the progress answers of a transfer
constexpr uint32_t kTransferSteps = 4;           // progress answers at 25, 50, 75 %, then the final one at 100 %
constexpr uint32_t kDefaultMaxRecordSeconds = 60;

// Back to the defaults: no failures or refusals pending, no recognition text, real clock, callback count
// and command log emptied. Call it while the service is not running.
void reset();

// The next YVIM_Init fails with this result (not YVIM_OK), before it makes anything.
void failNextInit(int result);
// The next YVIM_SendCmd of this command id fails with this result (not YVIM_OK); the parser is consumed.
void refuseCommand(uint32_t cmdId, int result);
// The next operation of the kind fails with this answer result and text (login: msg; playback: the
// play answer's tag 2; recognition: err_msg; upload and download: msg).
void failNext(Operation operation, uint32_t result, std::string text);
// The text that recognition yields; empty (the default) makes recognition fail with kResultNoSpeech.
void setRecognitionText(std::string text);

// Calls the callback at once, on the calling thread, with an answer of any id and fields. Returns false,
// calling nothing, when the service is not running or is being released.
bool injectAnswer(uint32_t cmdId, const Fields& fields);

// Callbacks made since reset() (service answers and injected ones).
uint64_t callbackCount();
// The commands accepted since the last call (or reset()), in the order they were sent; at most the last
// 4096 are kept.
std::vector<Command> takeReceivedCommands();

// The test clock: from useTestClock(true) on, the service's time starts at 0 and moves only by
// advanceClock. Switch it before YVIM_Init.
void useTestClock(bool on);
// Waits until the service is idle, moves the test clock on, and waits until the service has handled
// everything that became due, its callbacks included. Returns false on a time-out.
bool advanceClock(uint64_t milliseconds);
// The service's time now, in milliseconds.
uint64_t now();
// Waits until the service has handled every command sent so far and every event due now, its callbacks
// included. When the service is not running, waits until the threads of released runs have ended (one
// released from inside its own answer ends after that callback). False on a time-out.
bool waitIdle(std::chrono::milliseconds timeout = std::chrono::seconds(10));

// A new parser holding the fields, set in order through the packet library's functions (as a request's
// encoding would), or null when memory runs out. Free it, or hand it to YVIM_SendCmd.
YV_PARSER makeParser(const Fields& fields);
// The fields of a parser (empty for null), which stays as it is.
Fields readParser(YV_PARSER parser);
// Frees a parser that nobody else will free (one a request was encoded into but never sent).
void freeParser(YV_PARSER parser);
// readParser, then freeParser.
Fields takeParser(YV_PARSER parser);
// Parsers alive now, in the whole process.
size_t liveParsers();

}  // namespace voicesdk::control
