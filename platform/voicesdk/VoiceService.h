// The simulated voice service behind YVIM_Init: one run of it, with its own thread, which takes the
// commands in the order they were sent and answers through the callback. Timed work (volume notices, the
// end of a playback, transfer progress, recognition) runs on the service clock (ServiceClock.h). There is
// no microphone, speaker or network here: recordings are silence, playback makes no sound, and uploads go
// to a store in the data directory.
//
// Commands (fields by tag; "u8"/"u32" integers, "s" strings) and what the service does with them:
// - 0x11002 login {1 s: login text, a JSON object with string members "nickname" and "uid"}: answers
//   0x11003 {1 u32 result, 2 s msg, 3 u32 user id, 4 s nickname, 5 s uid}. A text that is no such object,
//   or an empty uid, fails with kResultBadRequest. A second login replaces the first.
// - 0x11004 logout {}: ends the login; no answer.
// - 0x11014 user info {1 u32, 2 s: not used}: answers 0x11015 {1 u32 result, 2 s msg, 3 u32 user id,
//   4 s nickname, 5 s uid}; needs a login.
// - 0x19014 record settings {1 u32 time: the longest recording in seconds, 0 for no limit (default 60);
//   2 u8 flag: 1 sends volume notices while recording (the default), 0 sends none}: for the next
//   recordings; no answer.
// - 0x19000 start recording {1 s path of the file to write, 2 s ext, 3 u8 option: bit 0 set asks for
//   speech recognition once the recording stops; the other bits are ignored}: volume notices 0x19015
//   {1 s ext, 2 u8 volume, always 0: silence} every kVolumeIntervalMs. A start while recording, or with an
//   empty path, is answered by a failed record-stop notice (kResultBusy, kResultBadRequest).
// - 0x19001 stop recording {}: writes the recording's length in silent 20 ms AMR frames to the path, under
//   a temporary name renamed when complete, then notifies 0x19002 {1 u32 length in ms (a whole number of
//   frames), 2 s path, 3 s ext, 4 u32 result}. Reaching the longest recording stops the same way. With
//   nothing recording the notice fails with kResultNotRecording; a file that cannot be written with
//   kResultFileError and length 0.
// - 0x19008 speech settings {1 u8 type: the recognition language, 1 Mandarin, 2 Cantonese, 3 English,
//   others keep the current one; 2 u8 flag: 1 also stores the recording as an upload and puts its URL
//   into the recognition answer, 0 does not}: no answer. The recognition answer, kRecognitionDelayMs
//   after the record-stop notice, is 0x19009 {1 u32 result, 2 s err_msg, 3 s speech_msg (the text a test
//   set, whatever the language), 4 s ext, 5 s url}; it needs a login, and without a text set it fails
//   with kResultNoSpeech.
// - 0x19003 play {1 s url (one this service issued) or, when empty, 2 s path of a local AMR file; 3 s
//   ext}: answers 0x19004 {1 u32 result, 2 s msg, 3 s ext} once the file's playing time has passed, at
//   once when it fails (no file, not AMR, unknown URL, no login for a URL, kResultBusy while playing).
// - 0x19005 stop playing {}: the running playback ends now, answered 0x19004 with result 0 and msg
//   "stopped"; with nothing playing there is no answer.
// - 0x19010 upload {1 s path, 2 s ext} and 0x19012 download {1 s url, 2 s savePath, 3 s ext}: need a
//   login; progress answers every kTransferStepMs at 25, 50 and 75 %, then the final answer at 100 %:
//   0x19011 {1 u32 result, 2 s msg, 3 s ext, 4 s url, 5 u32 percent} and 0x19013 {1 u32 result, 2 s msg,
//   3 s localpath, 4 s ext, 5 u32 percent}. The file is read when the command arrives; a download
//   writes savePath through a temporary name. Failures answer at once with a final answer.
// - 0x19021 flow {}: answers 0x19022 {1 u32 result, 2 s msg, 3 u32 bytes uploaded, 4 u32 bytes
//   downloaded, 5 u32 both}, counted since YVIM_Init (saturating at 2^32 - 1).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/voicesdk/CallbackGate.h"
#include "platform/voicesdk/UploadStore.h"
#include "platform/voicesdk/VoiceServiceControl.h"
#include "platform/voicesdk/YVIM.h"

namespace voicesdk {

// Waits until every service thread has ended, released runs' detached threads included; false on a time-out.
bool waitForServiceThreads(std::chrono::milliseconds timeout);

// True when the command id is one the service takes under this module number.
bool isKnownCommand(uint32_t moduleType, uint32_t cmdId);

class VoiceService : public std::enable_shared_from_this<VoiceService> {
public:
    VoiceService(YVIM_Callback callback, void* context, const std::string& dataDirectory);
    ~VoiceService();
    VoiceService(const VoiceService&) = delete;
    VoiceService& operator=(const VoiceService&) = delete;

    // Makes the store inside the data directory and starts the thread; a YVIM_ result.
    int start();
    // Takes the parser and queues the command; false (the parser freed) once stopping.
    bool enqueue(uint32_t cmdId, YV_PARSER parser);
    // Closes the callback gate, stops the thread and joins it, or detaches it when called on it.
    void stop();
    // Calls the callback on the calling thread; false when the gate is closed.
    bool inject(uint32_t cmdId, const control::Fields& fields);
    // See control::waitIdle.
    bool waitIdle(std::chrono::milliseconds timeout);
    // Lets the thread look at the clock again (the test clock moved).
    void wake();

private:
    struct Command {
        uint32_t cmdId;
        YV_PARSER parser;
        uint64_t sentAt;
    };
    using Event = std::function<void(uint64_t due)>;
    // Answers a transfer: result, message, the URL or local path, percent.
    using TransferAnswer = std::function<void(uint32_t, const std::string&, const std::string&, uint32_t)>;

    struct Recording {
        bool active = false;
        uint64_t generation = 0;
        std::string path;
        std::string ext;
        bool recognise = false;
        uint64_t startMs = 0;
    };
    struct Playback {
        bool active = false;
        uint64_t generation = 0;
        std::string ext;
    };

    void run();
    bool idleLocked() const;
    void schedule(uint64_t due, Event event);
    // Calls the callback with a parser of the fields unless the gate is closed; false when it is.
    bool callThroughGate(uint32_t cmdId, control::Fields fields);
    // Sends one answer, on the service's thread.
    void deliver(uint32_t cmdId, control::Fields fields);

    void handle(uint32_t cmdId, YV_PARSER parser);
    void login(YV_PARSER parser);
    void userInfo();
    void setRecord(YV_PARSER parser);
    void startRecord(YV_PARSER parser);
    void volumeNotice(uint64_t generation, uint64_t due);
    void stopRecord(uint64_t at);
    void recognise(const std::string& path, const std::string& ext);
    void speechSet(YV_PARSER parser);
    void play(YV_PARSER parser);
    void stopPlay();
    // Answers and returns true when the transfer fails before it starts (no login, a failure on demand).
    bool transferRefused(control::Operation operation, const TransferAnswer& answer);
    void upload(YV_PARSER parser);
    void download(YV_PARSER parser);
    void transferSteps(std::function<void(uint32_t percent)> progress, std::function<void()> finish);
    void flow();

    YVIM_Callback m_callback;
    void* m_context;
    UploadStore m_store;
    CallbackGate m_gate;

    // Guarded by m_mutex: the queue, the timers and the run flags.
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Command> m_commands;
    std::multimap<uint64_t, Event> m_events;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;

    // Session state, used by the service's thread only. m_now is the time of the command or event at hand.
    uint64_t m_now = 0;
    bool m_loggedIn = false;
    uint32_t m_userId = 0;
    std::string m_nickname;
    std::string m_uid;
    uint32_t m_maxRecordSeconds = control::kDefaultMaxRecordSeconds;
    bool m_volumeNotices = true;
    uint32_t m_speechLanguage = 1;
    bool m_speechUrl = false;
    Recording m_recording;
    Playback m_playback;
    uint64_t m_bytesUp = 0;
    uint64_t m_bytesDown = 0;
};

}  // namespace voicesdk
