// The simulated voice service: its thread, its queue of commands and timed events, and what each command
// does. Each command takes effect at the time it was sent, and each event at the time it was due, however
// late the thread gets to it, so that a loaded machine does not shorten a recording or stretch a playback.
// Callbacks are made without holding the service's lock, so that a callback may send commands or release
// the library.
#include "platform/voicesdk/VoiceService.h"

#include <filesystem>
#include <limits>
#include <system_error>
#include <utility>

#include "platform/voicesdk/AmrFile.h"
#include "platform/voicesdk/LoginText.h"
#include "platform/voicesdk/Parser.h"
#include "platform/voicesdk/ServiceClock.h"
#include "platform/voicesdk/ServiceFiles.h"
#include "platform/voicesdk/ServiceSettings.h"

namespace voicesdk {
namespace {

using control::Field;
using control::Operation;

// isKnownCommand accepts only the request ids from this list. The answer and notice ids go out
// through the callback and are refused as commands.
enum : uint32_t {
    kLogin = 0x11002,
    kLoginAnswer = 0x11003,
    kLogout = 0x11004,
    kUserInfo = 0x11014,
    kUserInfoAnswer = 0x11015,
    kStartRecord = 0x19000,
    kStopRecord = 0x19001,
    kRecordStopNotice = 0x19002,
    kPlay = 0x19003,
    kPlayAnswer = 0x19004,
    kStopPlay = 0x19005,
    kSpeechSet = 0x19008,
    kSpeechAnswer = 0x19009,
    kUpload = 0x19010,
    kUploadAnswer = 0x19011,
    kDownload = 0x19012,
    kDownloadAnswer = 0x19013,
    kSetRecord = 0x19014,
    kVolumeNotice = 0x19015,
    kFlow = 0x19021,
    kFlowAnswer = 0x19022,
};

// The module number a command has to be sent under: an account command under module 9 is as
// unknown as an id that does not exist.
constexpr uint32_t kAccountModule = 1;
constexpr uint32_t kVoiceModule = 9;
constexpr const char* kNotLoggedIn = "not logged in";

// A null value and an empty one both come back as an empty string, so callers test only for empty.
// The result is a copy, because run() destroys the parser after the handler while timed events
// still need the text.
std::string text(YV_PARSER parser, uint8_t tag) {
    const char* value = parser_get_string(parser, tag, 0);
    return value == nullptr ? std::string() : std::string(value);
}

// Clamps where a plain cast would wrap: 4294967296 gives 4294967295, not 0.
uint32_t saturated(uint64_t value) {
    return value > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                        : static_cast<uint32_t>(value);
}

// A stable, non-zero user id for a uid (FNV-1a, 31 bits).
uint32_t userIdOf(const std::string& uid) {
    uint32_t hash = 2166136261u;
    for (unsigned char c : uid) {
        hash = (hash ^ c) * 16777619u;
    }
    // Clearing the top bit and setting the lowest turns a hash of 0 or 0x80000000 into 1. Every id
    // is therefore odd, and two uids can share one.
    return (hash & 0x7FFFFFFFu) | 1u;
}

// Service threads still running, released ones included (a release from inside an answer detaches its
// thread, which ends once that answer's callback returns). Never destroyed: a thread may end at exit.
struct ServiceThreads {
    std::mutex mutex;
    std::condition_variable ended;
    int running = 0;
};

ServiceThreads& serviceThreads() {
    // The reference is set up once, even when two threads make the first call together, and the
    // object behind it is not deleted, so a thread ending during exit still finds a valid mutex.
    static ServiceThreads& threads = *new ServiceThreads;
    return threads;
}

}  // namespace

bool waitForServiceThreads(std::chrono::milliseconds timeout) {
    ServiceThreads& threads = serviceThreads();
    std::unique_lock<std::mutex> lock(threads.mutex);
    // The condition is tested before the first wait and after each wake, so this returns at once
    // when no thread runs, and a thread that ends just at the time-out still counts.
    return threads.ended.wait_for(lock, timeout, [&] { return threads.running == 0; });
}

bool isKnownCommand(uint32_t moduleType, uint32_t cmdId) {
    switch (cmdId) {
    case kLogin:
    case kLogout:
    case kUserInfo:
        return moduleType == kAccountModule;
    case kStartRecord:
    case kStopRecord:
    case kPlay:
    case kStopPlay:
    case kSpeechSet:
    case kUpload:
    case kDownload:
    case kSetRecord:
    case kFlow:
        return moduleType == kVoiceModule;
    default:
        return false;
    }
}

VoiceService::VoiceService(YVIM_Callback callback, void* context, const std::string& dataDirectory)
    : m_callback(callback),
      m_context(context),
      m_store((std::filesystem::path(dataDirectory) / "store").string()) {}

VoiceService::~VoiceService() {
    // Commands still queued when run() ended were never handled, so their parsers are freed here.
    // No lock is needed: the thread holds a shared_ptr to the service until run() has returned, so
    // nothing else can be using the queue.
    for (Command& command : m_commands) {
        destroyParser(command.parser);
    }
}

int VoiceService::start() {
    // Done before the thread is counted or started, so a failure here leaves nothing to undo.
    if (!m_store.open()) {
        return YVIM_ERR_DIRECTORY;
    }
    ServiceThreads& threads = serviceThreads();
    {
        std::lock_guard<std::mutex> lock(threads.mutex);
        // Counted before the thread exists; otherwise waitForServiceThreads, called right after
        // start(), could see 0 while the thread was still on its way up.
        ++threads.running;
    }
    try {
        // The captured shared_ptr keeps the service alive for as long as run() executes, which a
        // detached thread depends on. It also means that the object must already be owned by a
        // shared_ptr when start() is called.
        m_thread = std::thread([self = shared_from_this()]() mutable {
            self->run();
            // Dropped before the count goes down. This may be the last reference and destroy the
            // service, and whoever waits for a count of 0 must find that already done.
            self.reset();
            ServiceThreads& threads = serviceThreads();
            std::lock_guard<std::mutex> lock(threads.mutex);
            --threads.running;
            threads.ended.notify_all();
        });
    } catch (const std::exception&) {
        // No thread came into being, so the count taken above is given back.
        std::lock_guard<std::mutex> lock(threads.mutex);
        --threads.running;
        return YVIM_ERR_FAILED;
    }
    return YVIM_OK;
}

bool VoiceService::enqueue(uint32_t cmdId, YV_PARSER parser) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_stopping) {
            // The time is taken under the lock that also orders the queue, so two threads sending
            // at once cannot queue the later time ahead of the earlier one. run() relies on this
            // when it compares only the front command with the next event.
            m_commands.push_back({cmdId, parser, clock::now()});
            m_wake.notify_one();
            return true;
        }
    }
    destroyParser(parser);
    return false;
}

void VoiceService::stop() {
    // Closed before the thread is told to stop, so that answers the current handler has yet to
    // send are dropped instead of reaching the callback. The handler itself still runs to its end.
    m_gate.close();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_wake.notify_all();
        // idleLocked() is true once m_stopping is set, so threads blocked in waitIdle return
        // instead of waiting for commands that will not be handled.
        m_idle.notify_all();
    }
    // A thread cannot join itself. After a failed start() m_thread holds no thread, so its id
    // matches no running one and neither branch does anything.
    if (m_thread.get_id() == std::this_thread::get_id()) {
        // Released from inside one of its own answers: the thread ends when that callback returns.
        m_thread.detach();
    } else if (m_thread.joinable()) {
        m_thread.join();
    }
}

bool VoiceService::inject(uint32_t cmdId, const control::Fields& fields) {
    // Goes past the queue and m_mutex, so an injected answer does not wait for commands sent
    // before it.
    return callThroughGate(cmdId, fields);
}

bool VoiceService::callThroughGate(uint32_t cmdId, control::Fields fields) {
    CallbackGate::Pass pass(m_gate);
    if (!pass) {
        return false;
    }
    // Freed before the pass ends, so that no parser of a callback outlives YVIM_Release.
    YV_PARSER parser = newParser(std::move(fields));
    // Counted before the call, so that a callback asking for the count finds itself included.
    ServiceSettings::instance().countCallback();
    m_callback(m_context, cmdId, parser, 0);
    destroyParser(parser);
    return true;
}

// The caller holds m_mutex. m_busy covers the step already taken off the queue or out of the
// timers but not yet finished, which the two containers no longer show.
bool VoiceService::idleLocked() const {
    if (m_stopping) {
        return true;
    }
    // An event due exactly now still counts as work, matching the comparison in run(): at time 100
    // an event due at 100 keeps the service busy, one due at 101 does not.
    return m_commands.empty() && !m_busy && (m_events.empty() || m_events.begin()->first > clock::now());
}

bool VoiceService::waitIdle(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Fixed once, so that repeated wakes do not extend the time-out.
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!idleLocked()) {
        // Woken by the thread after every step; the time-out only guards against a stuck service.
        if (m_idle.wait_until(lock, deadline) == std::cv_status::timeout && !idleLocked()) {
            return false;
        }
    }
    return true;
}

void VoiceService::wake() {
    // run() holds this mutex from reading the clock until it waits. Taking it here means the
    // thread either has yet to read the moved clock or is already waiting; without it the
    // notification could fall in between and be lost.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_wake.notify_all();
}

void VoiceService::run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        uint64_t now = clock::now();
        // On equal times the event wins: with an event due at 500, a command sent at 500 runs
        // after it, and one sent at 499 before it. A playback ending at 500 is thus over when a
        // play command sent at 500 is handled.
        bool eventDue = !m_events.empty() && m_events.begin()->first <= now;
        // In the order of their times: an event due before a command was sent runs first.
        if (!m_commands.empty() && !(eventDue && m_events.begin()->first <= m_commands.front().sentAt)) {
            Command command = m_commands.front();
            m_commands.pop_front();
            m_busy = true;
            // Handlers call schedule(), which takes this mutex, and their callbacks may send
            // commands, which takes it too. Holding it here would deadlock.
            lock.unlock();
            // Handlers reckon from m_now and not from the clock: a stop sent at 2000 but handled
            // at 2050 still ends the recording at 2000.
            m_now = command.sentAt;
            handle(command.cmdId, command.parser);
            destroyParser(command.parser);
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
            // Back to the loop condition after each single step, since the callback may have
            // called stop(), and the clock has to be read again.
            continue;
        }
        if (eventDue) {
            auto first = m_events.begin();
            uint64_t due = first->first;
            // Moved out and erased before it runs, because the event may schedule others and must
            // not be found again on the next pass.
            Event event = std::move(first->second);
            m_events.erase(first);
            m_busy = true;
            lock.unlock();
            m_now = due;
            event(due);
            lock.lock();
            m_busy = false;
            m_idle.notify_all();
            continue;
        }
        m_idle.notify_all();
        // Real time says nothing about the test clock, so the thread sleeps until a command,
        // wake() or stop() rouses it.
        if (m_events.empty() || clock::usingTestClock()) {
            m_wake.wait(lock);
        } else {
            // This cannot underflow: an event due at or before now was handled above, so the
            // earliest one left lies after now.
            m_wake.wait_for(lock, std::chrono::milliseconds(m_events.begin()->first - now));
        }
    }
}

// Sends no wake-up, so it may be called only on the service's thread, where run() looks at the
// timers again before it sleeps. Events with equal times run in the order they were added. Events
// may capture a bare this, as they run only while the thread keeps the service alive.
void VoiceService::schedule(uint64_t due, Event event) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.emplace(due, std::move(event));
}

// The result is dropped on purpose of simplicity for handlers: behind a closed gate the answer
// vanishes, but the handler goes on with its state changes and file writes.
void VoiceService::deliver(uint32_t cmdId, control::Fields fields) {
    callThroughGate(cmdId, std::move(fields));
}

void VoiceService::handle(uint32_t cmdId, YV_PARSER parser) {
    switch (cmdId) {
    case kLogin: login(parser); break;
    // Only the flag is cleared. The old name and id stay stored, so code that reads them has to
    // check m_loggedIn first, as userInfo() does.
    case kLogout: m_loggedIn = false; break;
    case kUserInfo: userInfo(); break;
    case kSetRecord: setRecord(parser); break;
    case kStartRecord: startRecord(parser); break;
    case kStopRecord: stopRecord(m_now); break;
    case kSpeechSet: speechSet(parser); break;
    case kPlay: play(parser); break;
    case kStopPlay: stopPlay(); break;
    case kUpload: upload(parser); break;
    case kDownload: download(parser); break;
    case kFlow: flow(); break;
    default: break;
    }
}

void VoiceService::login(YV_PARSER parser) {
    // A failure on demand is used up before the text is even parsed. Neither this nor a bad text
    // touches m_loggedIn, so an earlier login survives a failed second one.
    if (auto failure = ServiceSettings::instance().takeFailure(Operation::Login)) {
        deliver(kLoginAnswer, {Field::u32(1, failure->result), Field::str(2, failure->text)});
        return;
    }
    auto members = parseLoginText(text(parser, 1));
    if (!members || (*members)["uid"].empty()) {
        deliver(kLoginAnswer, {Field::u32(1, control::kResultBadRequest),
                               Field::str(2, "the login text needs a JSON object with a non-empty uid")});
        return;
    }
    m_loggedIn = true;
    m_uid = (*members)["uid"];
    m_nickname = (*members)["nickname"];
    m_userId = userIdOf(m_uid);
    deliver(kLoginAnswer, {Field::u32(1, control::kResultOk), Field::str(2, ""), Field::u32(3, m_userId),
                           Field::str(4, m_nickname), Field::str(5, m_uid)});
}

void VoiceService::userInfo() {
    if (!m_loggedIn) {
        deliver(kUserInfoAnswer, {Field::u32(1, control::kResultNotLoggedIn), Field::str(2, kNotLoggedIn)});
        return;
    }
    deliver(kUserInfoAnswer, {Field::u32(1, control::kResultOk), Field::str(2, ""), Field::u32(3, m_userId),
                              Field::str(4, m_nickname), Field::str(5, m_uid)});
}

void VoiceService::setRecord(YV_PARSER parser) {
    // Both settings are read only when a recording starts, so a change during one leaves its limit
    // and its notices as they were.
    m_maxRecordSeconds = parser_get_uint32(parser, 1, 0);
    m_volumeNotices = parser_get_uint8(parser, 2, 0) == 1;
}

void VoiceService::startRecord(YV_PARSER parser) {
    std::string path = text(parser, 1);
    std::string ext = text(parser, 2);
    // Busy is tested first, so a start with an empty path during a recording reports kResultBusy.
    // The running recording is left untouched.
    uint32_t result = m_recording.active ? control::kResultBusy
                      : path.empty()     ? control::kResultBadRequest
                                         : control::kResultOk;
    if (result != control::kResultOk) {
        deliver(kRecordStopNotice,
                {Field::u32(1, 0), Field::str(2, path), Field::str(3, ext), Field::u32(4, result)});
        return;
    }
    uint64_t now = m_now;
    // Timers are not cancelled; they carry the generation they belong to and do nothing once it is
    // out of date. Start at 0, stop at 50 and start again at 60: the first run's notice due at 100
    // finds the new generation and ends, while the new notices come at 160, 260 and so on.
    uint64_t generation = ++m_recording.generation;
    m_recording = {true, generation, path, ext, (parser_get_uint8(parser, 3, 0) & 1) != 0, now};
    if (m_volumeNotices) {
        schedule(now + control::kVolumeIntervalMs, [this, generation](uint64_t due) { volumeNotice(generation, due); });
    }
    if (m_maxRecordSeconds > 0) {
        // Widened before multiplying, as 4294968 seconds times 1000 no longer fits 32 bits. With a
        // limit of 1 second this event is added before the notice due at the same moment, so the
        // recording stops first and nine notices are sent, at 100 to 900 ms.
        schedule(now + uint64_t{m_maxRecordSeconds} * 1000, [this, generation](uint64_t due) {
            if (m_recording.active && m_recording.generation == generation) {
                stopRecord(due);
            }
        });
    }
}

void VoiceService::volumeNotice(uint64_t generation, uint64_t due) {
    if (!m_recording.active || m_recording.generation != generation) {
        return;
    }
    deliver(kVolumeNotice, {Field::str(1, m_recording.ext), Field::u8(2, 0)});
    // The next time follows from the due time, not from the clock: a notice due at 100 but sent at
    // 130 is followed by one due at 200. A late thread catches up on the missed notices one by
    // one.
    schedule(due + control::kVolumeIntervalMs, [this, generation](uint64_t next) { volumeNotice(generation, next); });
}

void VoiceService::stopRecord(uint64_t at) {
    if (!m_recording.active) {
        deliver(kRecordStopNotice, {Field::u32(1, 0), Field::str(2, ""), Field::str(3, ""),
                                    Field::u32(4, control::kResultNotRecording)});
        return;
    }
    m_recording.active = false;
    // Rounds down to whole frames: 1250 ms gives 62 frames, reported as 1240 ms. The time passed
    // in is the command's or the limit's own, never before the start.
    uint64_t frames = (at - m_recording.startMs) / control::kFrameMs;
    bool written = files::writeReplacing(m_recording.path, amr::silentFile(frames));
    uint32_t length = written ? saturated(frames * control::kFrameMs) : 0;
    deliver(kRecordStopNotice,
            {Field::u32(1, length), Field::str(2, m_recording.path), Field::str(3, m_recording.ext),
             Field::u32(4, written ? control::kResultOk : control::kResultFileError)});
    if (written && m_recording.recognise) {
        // Path and ext are copied, because another recording may overwrite m_recording during the
        // delay.
        schedule(at + control::kRecognitionDelayMs,
                 [this, path = m_recording.path, ext = m_recording.ext](uint64_t) { recognise(path, ext); });
    }
}

void VoiceService::recognise(const std::string& path, const std::string& ext) {
    auto fail = [&](uint32_t result, const std::string& message) {
        deliver(kSpeechAnswer, {Field::u32(1, result), Field::str(2, message), Field::str(3, ""),
                                Field::str(4, ext), Field::str(5, "")});
    };
    // Checked when recognition runs, not when the recording started, so a logout during the delay
    // makes it fail. A failure on demand is taken only after this check and stays pending for a
    // later recognition.
    if (!m_loggedIn) {
        fail(control::kResultNotLoggedIn, kNotLoggedIn);
        return;
    }
    if (auto failure = ServiceSettings::instance().takeFailure(Operation::Recognition)) {
        fail(failure->result, failure->text);
        return;
    }
    std::string speech = ServiceSettings::instance().recognitionText();
    if (speech.empty()) {
        fail(control::kResultNoSpeech, "no speech recognised");
        return;
    }
    std::string url;
    if (m_speechUrl) {
        std::string bytes;
        std::optional<std::string> stored;
        if (files::read(path, bytes)) {
            stored = m_store.put(bytes);
        }
        // Covers both an unreadable file and a store that refused the bytes. The file is read only
        // now, so it has to stay in place until the answer.
        if (!stored) {
            fail(control::kResultFileError, "cannot store the recording " + path);
            return;
        }
        m_bytesUp += bytes.size();
        url = *stored;
    }
    deliver(kSpeechAnswer, {Field::u32(1, control::kResultOk), Field::str(2, ""), Field::str(3, speech),
                            Field::str(4, ext), Field::str(5, url)});
}

void VoiceService::speechSet(YV_PARSER parser) {
    uint8_t language = parser_get_uint8(parser, 1, 0);
    if (language >= 1 && language <= 3) {
        m_speechLanguage = language;
    }
    // Applied even when the language is out of range. A value other than 1 switches the URL off.
    m_speechUrl = parser_get_uint8(parser, 2, 0) == 1;
}

void VoiceService::play(YV_PARSER parser) {
    std::string url = text(parser, 1);
    std::string path = text(parser, 2);
    std::string ext = text(parser, 3);
    auto answer = [this, ext](uint32_t result, const std::string& message) {
        deliver(kPlayAnswer, {Field::u32(1, result), Field::str(2, message), Field::str(3, ext)});
    };
    // Comes before the failure on demand, so a play refused as busy does not use one up.
    if (m_playback.active) {
        answer(control::kResultBusy, "a playback is running");
        return;
    }
    if (auto failure = ServiceSettings::instance().takeFailure(Operation::Playback)) {
        answer(failure->result, failure->text);
        return;
    }
    std::string bytes;
    // A url takes precedence: when both are given the path is ignored, and only the url needs a
    // login.
    if (!url.empty()) {
        if (!m_loggedIn) {
            answer(control::kResultNotLoggedIn, kNotLoggedIn);
            return;
        }
        if (!m_store.resolve(url, bytes)) {
            answer(control::kResultUnknownUrl, "unknown url " + url);
            return;
        }
    } else if (path.empty()) {
        answer(control::kResultBadRequest, "no url and no path to play");
        return;
    } else if (!files::read(path, bytes)) {
        answer(control::kResultFileError, "cannot read " + path);
        return;
    }
    // Only the length is kept from the bytes, so changing the file during the playback does not
    // alter when it ends.
    std::optional<uint64_t> length = amr::durationMs(bytes);
    if (!length) {
        answer(control::kResultFileError, "not an AMR file: " + (url.empty() ? path : url));
        return;
    }
    uint64_t generation = ++m_playback.generation;
    m_playback = {true, generation, ext};
    // A playback of 5000 ms stopped at 1000 leaves this event behind. If another playback has
    // started by 5000, the generation check keeps the old event from ending it early.
    schedule(m_now + *length, [this, generation, answer](uint64_t) {
        if (m_playback.active && m_playback.generation == generation) {
            m_playback.active = false;
            answer(control::kResultOk, "");
        }
    });
}

void VoiceService::stopPlay() {
    if (!m_playback.active) {
        return;
    }
    m_playback.active = false;
    deliver(kPlayAnswer, {Field::u32(1, control::kResultOk), Field::str(2, "stopped"),
                          Field::str(3, m_playback.ext)});
}

void VoiceService::transferSteps(std::function<void(uint32_t percent)> progress, std::function<void()> finish) {
    uint64_t now = m_now;
    // With 4 steps of 100 ms, progress runs at 100, 200 and 300 with 25, 50 and 75 percent, and
    // finish at 400. Nothing cancels these events, so a transfer goes on after a logout, and
    // several transfers can overlap.
    for (uint32_t step = 1; step < control::kTransferSteps; ++step) {
        schedule(now + step * control::kTransferStepMs,
                 [progress, step](uint64_t) { progress(step * 100 / control::kTransferSteps); });
    }
    schedule(now + control::kTransferSteps * control::kTransferStepMs, [finish](uint64_t) { finish(); });
}

bool VoiceService::transferRefused(control::Operation operation, const TransferAnswer& answer) {
    // Without a login the pending failure on demand is left for the next transfer.
    if (!m_loggedIn) {
        answer(control::kResultNotLoggedIn, kNotLoggedIn, "", 0);
        return true;
    }
    if (auto failure = ServiceSettings::instance().takeFailure(operation)) {
        answer(failure->result, failure->text, "", 0);
        return true;
    }
    return false;
}

void VoiceService::upload(YV_PARSER parser) {
    std::string path = text(parser, 1);
    std::string ext = text(parser, 2);
    TransferAnswer answer = [this, ext](uint32_t result, const std::string& message, const std::string& url,
                                        uint32_t percent) {
        deliver(kUploadAnswer, {Field::u32(1, result), Field::str(2, message), Field::str(3, ext),
                                Field::str(4, url), Field::u32(5, percent)});
    };
    if (transferRefused(Operation::Upload, answer)) {
        return;
    }
    // Shared, because std::function copies its captures and would otherwise copy the whole content
    // too. Reading it now fixes what is uploaded, even if the file changes before the last step.
    auto bytes = std::make_shared<std::string>();
    if (!files::read(path, *bytes)) {
        answer(control::kResultFileError, "cannot read " + path, "", 0);
        return;
    }
    transferSteps([answer](uint32_t percent) { answer(control::kResultOk, "", "", percent); },
                  [this, answer, bytes] {
                      // Stored only at the last step, so the URL does not exist while progress is
                      // being reported. Bytes are counted after the store has succeeded.
                      std::optional<std::string> url = m_store.put(*bytes);
                      if (!url) {
                          answer(control::kResultFileError, "cannot store the upload", "", 0);
                          return;
                      }
                      m_bytesUp += bytes->size();
                      answer(control::kResultOk, "", *url, 100);
                  });
}

void VoiceService::download(YV_PARSER parser) {
    std::string url = text(parser, 1);
    std::string savePath = text(parser, 2);
    std::string ext = text(parser, 3);
    TransferAnswer answer = [this, ext](uint32_t result, const std::string& message,
                                        const std::string& localPath, uint32_t percent) {
        deliver(kDownloadAnswer, {Field::u32(1, result), Field::str(2, message), Field::str(3, localPath),
                                  Field::str(4, ext), Field::u32(5, percent)});
    };
    if (transferRefused(Operation::Download, answer)) {
        return;
    }
    if (savePath.empty()) {
        answer(control::kResultBadRequest, "no savePath", "", 0);
        return;
    }
    auto bytes = std::make_shared<std::string>();
    // Resolved before any progress, so an unknown URL fails at once and the last step has only the
    // file left to write.
    if (!m_store.resolve(url, *bytes)) {
        answer(control::kResultUnknownUrl, "unknown url " + url, "", 0);
        return;
    }
    transferSteps([answer](uint32_t percent) { answer(control::kResultOk, "", "", percent); },
                  [this, answer, bytes, savePath] {
                      if (!files::writeReplacing(savePath, *bytes)) {
                          answer(control::kResultFileError, "cannot write " + savePath, "", 0);
                          return;
                      }
                      // Reached only once the file is in place; a failed write adds nothing to the
                      // flow totals.
                      m_bytesDown += bytes->size();
                      answer(control::kResultOk, "", savePath, 100);
                  });
}

void VoiceService::flow() {
    // The sum is formed in 64 bits and clamped afterwards: 3000000000 bytes each way are reported
    // as such, with 4294967295 as the total.
    deliver(kFlowAnswer, {Field::u32(1, control::kResultOk), Field::str(2, ""), Field::u32(3, saturated(m_bytesUp)),
                          Field::u32(4, saturated(m_bytesDown)), Field::u32(5, saturated(m_bytesUp + m_bytesDown))});
}

}  // namespace voicesdk
