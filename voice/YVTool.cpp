// The voice facade: operations, state rules, handler registry and per-frame delivery.
#include "voice/YVTool.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "platform/voicesdk/YVIM.h"
#include "voice/JsonText.h"
#include "voice/YVMsgQueue.h"
#include "voice/YVRequests.h"
#include "voice/YVResponds.h"

namespace YVSDK {

namespace {

// Set by the constructor of the first facade, whether getInstance() or other code builds it, and
// reset by that object's destructor.
YVTool* g_instance = nullptr;
// Maps a command id to its slots in the order they were added. The registry is shared by all
// YVTool objects: the first constructor makes it, and the destructor of the process-wide facade
// frees it.
CallBackFunc* g_callBackFunc = nullptr;

// The ids registerHandlers binds, in its order, with their handlers.
struct HandlerEntry {
    // Must be the id whose response type the handler expects, because deliver casts the answer
    // without a check.
    int32_t cmdId;
    YVTool::Handler handler;
};
// Both registerHandlers and removeHandlers walk this table, so an entry added here is bound and
// unbound together.
const HandlerEntry kHandlers[] = {
    {0x11003, &YVTool::onCPLoginResponce},     {0x11013, &YVTool::onReconnectionNotify},
    {0x19002, &YVTool::onRecordStopNotify},    {0x19004, &YVTool::onStartPlayVoiceRespond},
    {0x19009, &YVTool::onSpeechStopRespond},   {0x19011, &YVTool::onUpLoadFileRespond},
    {0x19013, &YVTool::onDownLoadFileRespond}, {0x11016, &YVTool::onNotify11016},
    {0x19015, &YVTool::onRecordVoiceNotify},   {0x11015, &YVTool::onGetCPUserInfoRespond},
    {0x19016, &YVTool::onDownloadVoiceNotify}, {0x19022, &YVTool::onYunvaflowRespond},
};

// Hands the answer, as the response type the list's listeners take, to each of them.
template <typename Listener, typename Respond>
void deliver(YVListernList<Listener>& list, void (Listener::*operation)(Respond*), YaYaRespondBase* respond) {
    // An unchecked downcast: it is valid only because kHandlers pairs each id with the handler for
    // the type that the response factory makes for that id.
    Respond* typed = static_cast<Respond*>(respond);
    list.notify([typed, operation](Listener* listener) { (listener->*operation)(typed); });
}

}  // namespace

YVTool* YVTool::getInstance() {
    // After the process-wide facade has been destroyed the pointer is null again, so the next call
    // builds a new facade with a new registry.
    if (g_instance == nullptr) {
        g_instance = new YVTool();
    }
    return g_instance;
}

void YVTool::releaseAtExit() {
    // Reads the pointer directly because getInstance() would create a facade during exit. The
    // function may run twice, from the normal exit path and from atexit; releaseSDK clears
    // m_isInit, so the second run does nothing.
    if (g_instance != nullptr && g_instance->m_isInit) {
        g_instance->releaseSDK();
    }
}

YVTool::YVTool() {
    // addCallBack, removeCallBack and dispatchMsg use the registry without a null check, so it has
    // to exist before any of them runs.
    if (g_callBackFunc == nullptr) {
        g_callBackFunc = new CallBackFunc();
    }
    if (g_instance == nullptr) {
        g_instance = this;
    }
}

YVTool::~YVTool() {
    // Must come before the registry is freed below, because releaseSDK removes this object's
    // handlers from it.
    if (m_isInit) {
        releaseSDK();
    }
    m_isInit = false;
    if (g_instance != this) {
        // Another object's slots may be bound here: take them away so that none dangles. The registry
        // belongs to the process-wide facade.
        for (auto it = g_callBackFunc->begin(); it != g_callBackFunc->end();) {
            std::vector<YAYACallBackObj*>& slots = it->second;
            for (auto slot = slots.begin(); slot != slots.end();) {
                if ((*slot)->target() == this) {
                    delete *slot;
                    // erase() returns the element after the removed one, so the iterator is
                    // advanced only in the other branch; advancing here too would skip a slot.
                    slot = slots.erase(slot);
                } else {
                    ++slot;
                }
            }
            // Dropping an emptied list keeps the rule that an id is in the map only while it has a
            // slot, which dispatchMsg relies on to report unhandled answers.
            it = slots.empty() ? g_callBackFunc->erase(it) : std::next(it);
        }
        return;
    }
    // Deletes all slots still registered, whichever object they target.
    for (auto& entry : *g_callBackFunc) {
        for (YAYACallBackObj* slot : entry.second) {
            delete slot;
        }
    }
    delete g_callBackFunc;
    g_callBackFunc = nullptr;
    // These were taken out of the registry when they were retired, so the loop above has not
    // deleted them already.
    deleteRetiredSlots();
    g_instance = nullptr;
}

bool YVTool::sendCmd(YaYaRequestBase& request) {
    // Checked before encode(), so that no parser is taken from the packet library without a send
    // to consume it.
    if (!m_isInit) {
        std::printf("YVSDK not Init.");
        return false;
    }
    ParserHandle parser = request.encode();
    // 0 means only that the SDK accepted the command. The outcome comes later as a separate answer
    // through dispatchMsg.
    if (YVIM_SendCmd(request.moduleType, request.cmdId, parser) == 0) {
        std::printf("YVIM_SendCmd: 0x%x Success.", request.cmdId);
        return true;
    }
    std::printf("YVIM_SendCmd: 0x%xFail.", request.cmdId);
    return false;
}

void YVTool::initSDK(int appId, std::string path, bool firstFlag, bool secondFlag) {
    if (m_isIniting || m_isInit) {
        return;
    }
    m_isIniting = true;
    const int result = YVIM_Init(&onSDKMessage, nullptr, static_cast<uint32_t>(appId), path.c_str(),
                                 firstFlag ? 1 : 0, secondFlag ? 1 : 0);
    // Cleared on success and failure alike, so that a failed initialisation can be tried again.
    m_isIniting = false;
    if (result == 0) {
        // A process that ends through exit() elsewhere (a fatal display error does) must stop the SDK's
        // thread before static teardown destroys the queue it feeds. Registered after the queue was made,
        // the handler runs before the queue's destructor.
        static const bool releaseOnExit = std::atexit(&YVTool::releaseAtExit) == 0;
        (void)releaseOnExit;
        m_isInit = true;
        std::printf("YVIM_Init: Success.");
        // Answers the SDK queues before this point are not lost: dispatchMsg runs on this same
        // thread, so it cannot look up their ids until the handlers are bound.
        registerHandlers();
    } else {
        std::printf("YVIM_Init: Fail.");
    }
}

void YVTool::releaseSDK() {
    // Answers still queued after this are popped by later dispatchMsg calls, which find no slot of
    // this object and just release them, unless initSDK has bound the handlers again by then.
    removeHandlers();
    // Joins the SDK's thread; afterwards no answer is queued any more.
    (void)YVIM_Release();
    m_isInit = false;
}

void YVTool::cpLogin(std::string nickname, std::string uid) {
    CPLoginRequest request;
    // 24 is the length of the fixed JSON text: 13 characters up to the nickname, 9 between the two
    // values and 2 at the end. Nickname Ann with uid 7 needs 24 + 3 + 1 = 28. Escaping can make
    // the text longer, and the string then grows as usual.
    request.loginText.reserve(nickname.size() + uid.size() + 24);
    request.loginText = "{\"nickname\":\"";
    // Both values are escaped, since a raw quote or backslash in a nickname would end or alter the
    // JSON string.
    appendJsonEscaped(request.loginText, nickname);
    request.loginText += "\",\"uid\":\"";
    appendJsonEscaped(request.loginText, uid);
    request.loginText += "\"}";
    (void)sendCmd(request);
}

void YVTool::cpLogout() {
    std::printf("request cp logout.");
    CPLogoutRequest request;
    (void)sendCmd(request);
}

void YVTool::getCPUserInfo(int number, std::string text) {
    GetCPUserInfoRequest request;
    request.number = number;
    request.text = std::move(text);
    (void)sendCmd(request);
}

void YVTool::setRecord(int time, bool flag) {
    SetRecordRequest request;
    request.time = time;
    request.flag = flag ? 1 : 0;
    (void)sendCmd(request);
}

bool YVTool::startRecord(std::string path, int option, std::string ext) {
    // Held until the send has returned. The mutex is not recursive, so nothing called from within
    // sendCmd may call startRecord or stopRecord.
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (m_isRecording) {
        std::printf("isRecording");
        return false;
    }
    // Set before the command goes out and taken back below if sending fails. After a successful
    // send, only the record-stop answer or a failed stopRecord clears it.
    m_isRecording = true;
    StartRecordRequest request;
    request.path = std::move(path);
    request.ext = std::move(ext);
    request.option = option;
    if (!sendCmd(request)) {
        m_isRecording = false;
    }
    return m_isRecording;
}

bool YVTool::stopRecord() {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    StopRecordRequest request;
    // An accepted stop leaves m_isRecording set, so startRecord keeps refusing until
    // onRecordStopNotify has run. The command is sent even when nothing is being recorded, unlike
    // stopPlay, which checks first.
    if (sendCmd(request)) {
        return true;
    }
    // Kept as the host always did: a failed stop also forgets the playback.
    m_isRecording = false;
    m_isPlaying = false;
    return false;
}

bool YVTool::playRecord(std::string url, std::string path, std::string ext) {
    std::lock_guard<std::mutex> lock(m_playMutex);
    if (m_isPlaying) {
        std::printf("isPlaying");
        return false;
    }
    // Works like the recording flag in startRecord: set first, undone when the send fails, and
    // otherwise cleared by onStartPlayVoiceRespond or a failed stopRecord.
    m_isPlaying = true;
    StartPlayVoiceRequest request;
    request.url = std::move(url);
    request.path = std::move(path);
    request.ext = std::move(ext);
    if (!sendCmd(request)) {
        m_isPlaying = false;
    }
    return m_isPlaying;
}

bool YVTool::playFromUrl(std::string url, std::string ext) {
    std::lock_guard<std::mutex> lock(m_playMutex);
    if (m_isPlaying) {
        // True here means that something is playing, not that this url is: the new url is dropped.
        // playRecord returns false in the same situation.
        return true;
    }
    StartPlayVoiceRequest request;
    request.url = std::move(url);
    request.ext = std::move(ext);
    // The request's path stays empty, so the SDK gets only the url and ext as non-empty fields.
    m_isPlaying = sendCmd(request);
    return m_isPlaying;
}

void YVTool::stopPlay() {
    std::lock_guard<std::mutex> lock(m_playMutex);
    if (!m_isPlaying) {
        return;
    }
    // m_isPlaying is not changed here, so a second call before the play answer arrives sends the
    // command again.
    StopPlayVoiceRequest request;
    (void)sendCmd(request);
}

void YVTool::speechSet(int type, int flag) {
    SpeechSetRequest request;
    // Only the low byte of each value is sent, so both should lie between 0 and 255.
    // onCPLoginResponce calls this with 1 and 0 after a successful login.
    request.type = type;
    request.flag = flag;
    (void)sendCmd(request);
}

bool YVTool::upLoadFile(std::string path, std::string ext) {
    UpLoadFileRequest request;
    request.path = std::move(path);
    request.ext = std::move(ext);
    // True means the upload was accepted, not finished; its result and url reach the upload
    // listeners in a later UpLoadFileRespond.
    return sendCmd(request);
}

bool YVTool::downLoadFile(std::string url, std::string savePath, std::string ext) {
    DownLoadFileRequest request;
    request.url = std::move(url);
    request.savePath = std::move(savePath);
    request.ext = std::move(ext);
    // As with uploads, the return value covers only the sending; the result and the local path
    // follow in a DownLoadFileRespond.
    return sendCmd(request);
}

void YVTool::queryFlow() {
    YunvaflowRequest request;
    (void)sendCmd(request);
}

void YVTool::dispatchMsg(float dt) {
    (void)dt;
    YVMsgData message;
    // One answer is taken per call, so ten queued answers need ten frames to be delivered.
    if (!g_yvMsgQueue.pop(message)) {
        return;
    }
    const auto it = g_callBackFunc->find(message.cmdId);
    if (it == g_callBackFunc->end()) {
        std::printf("CallBackFunc not find: 0x%x ", static_cast<unsigned>(message.cmdId));
    } else {
        // The handlers may remove slots (releaseSDK) or add them (initSDK) while they run: walk a copy of
        // the slots present now, and skip any removed meanwhile, whose deletion waits until the walk ends.
        const std::vector<YAYACallBackObj*> slots = it->second;
        // A counter rather than a flag, because a handler may itself call dispatchMsg. The depth
        // then goes 1, 2, 1, 0, and only the outermost call, reaching 0, deletes the retired slots
        // that an outer walk may still hold in its copy.
        ++m_dispatchDepth;
        for (YAYACallBackObj* slot : slots) {
            // Comparing pointers is enough: a retired slot is not deleted during the walk, so a
            // newly added slot cannot get the same address.
            if (!isRetired(slot)) {
                slot->call(message.respond);
            }
        }
        if (--m_dispatchDepth == 0) {
            deleteRetiredSlots();
        }
    }
    // Gives up the reference that came with the queued message, whether or not a handler was
    // found. A listener that wants the answer after its callback returns needs a reference of its
    // own.
    message.respond->release();
}

void YVTool::addCallBack(int32_t cmdId, YVTool* obj, Handler func) {
    (*g_callBackFunc)[cmdId].push_back(new YAYACallBackSlot<YVTool>(obj, func));
}

// Removes at most one slot, the first that targets obj, whatever handler it holds. An object bound
// twice to the same id, which addCallBack does not prevent, needs two calls.
void YVTool::removeCallBack(int32_t cmdId, YVTool* obj) {
    const auto it = g_callBackFunc->find(cmdId);
    if (it == g_callBackFunc->end()) {
        return;
    }
    std::vector<YAYACallBackObj*>& slots = it->second;
    const auto slot = std::find_if(slots.begin(), slots.end(),
                                   [obj](YAYACallBackObj* candidate) { return candidate->target() == obj; });
    if (slot == slots.end()) {
        return;
    }
    // During a delivery the slot may be the one running now or one still ahead in the copied list,
    // so it is parked instead of deleted. Either way it leaves the registry at once, and later
    // answers do not see it.
    if (m_dispatchDepth > 0) {
        m_retiredSlots.push_back(*slot);
    } else {
        delete *slot;
    }
    slots.erase(slot);
    if (slots.empty()) {
        // slots refers to the vector inside this map entry and is dead once the entry is erased,
        // so this has to stay the last step.
        g_callBackFunc->erase(it);
    }
}

bool YVTool::isRetired(const YAYACallBackObj* slot) const {
    return std::find(m_retiredSlots.begin(), m_retiredSlots.end(), slot) != m_retiredSlots.end();
}

// Called only when no delivery is running or from the destructor; an earlier call would leave
// dangling pointers in the list that dispatchMsg walks.
void YVTool::deleteRetiredSlots() {
    for (YAYACallBackObj* slot : m_retiredSlots) {
        delete slot;
    }
    m_retiredSlots.clear();
}

void YVTool::registerHandlers() {
    for (const HandlerEntry& entry : kHandlers) {
        // Each slot stores this object's address, which is why the destructor has to take the
        // slots out again.
        addCallBack(entry.cmdId, this, entry.handler);
    }
}

void YVTool::removeHandlers() {
    for (const HandlerEntry& entry : kHandlers) {
        // Ids that are not bound are ignored, so this may run when some or all handlers are
        // already gone.
        removeCallBack(entry.cmdId, this);
    }
}

// The lists belong to the facade and not to the SDK session: releaseSDK removes the handlers but
// leaves the listeners, which get answers again after the next initSDK. They have to be removed
// with the matching del function.
void YVTool::addLoginListern(YVListern::YVLoginListern* l) { m_loginListerns.add(l); }
void YVTool::delLoginListern(YVListern::YVLoginListern* l) { m_loginListerns.remove(l); }
void YVTool::addStopRecordListern(YVListern::YVStopRecordListern* l) { m_stopRecordListerns.add(l); }
void YVTool::delStopRecordListern(YVListern::YVStopRecordListern* l) { m_stopRecordListerns.remove(l); }
void YVTool::addFinishSpeechListern(YVListern::YVFinishSpeechListern* l) { m_finishSpeechListerns.add(l); }
void YVTool::delFinishSpeechListern(YVListern::YVFinishSpeechListern* l) { m_finishSpeechListerns.remove(l); }
void YVTool::addFinishPlayListern(YVListern::YVFinishPlayListern* l) { m_finishPlayListerns.add(l); }
void YVTool::delFinishPlayListern(YVListern::YVFinishPlayListern* l) { m_finishPlayListerns.remove(l); }
void YVTool::addUpLoadFileListern(YVListern::YVUpLoadFileListern* l) { m_upLoadFileListerns.add(l); }
void YVTool::delUpLoadFileListern(YVListern::YVUpLoadFileListern* l) { m_upLoadFileListerns.remove(l); }
void YVTool::addDownLoadFileListern(YVListern::YVDownLoadFileListern* l) { m_downLoadFileListerns.add(l); }
void YVTool::delDownLoadFileListern(YVListern::YVDownLoadFileListern* l) { m_downLoadFileListerns.remove(l); }
void YVTool::addRecordVoiceListern(YVListern::YVRecordVoiceListern* l) { m_recordVoiceListerns.add(l); }
void YVTool::delRecordVoiceListern(YVListern::YVRecordVoiceListern* l) { m_recordVoiceListerns.remove(l); }
void YVTool::addDownloadVoiceListern(YVListern::YVDownloadVoiceListern* l) { m_downloadVoiceListerns.add(l); }
void YVTool::delDownloadVoiceListern(YVListern::YVDownloadVoiceListern* l) {
    m_downloadVoiceListerns.remove(l);
}

void YVTool::onCPLoginResponce(YaYaRespondBase* respond) {
    // Listeners run first. The answer can still be read afterwards because dispatchMsg keeps its
    // reference until the slots have been called.
    deliver(m_loginListerns, &YVListern::YVLoginListern::onLoginListern, respond);
    const CPLoginResponce* login = static_cast<CPLoginResponce*>(respond);
    if (login->result == 0) {
        std::printf("YunVa CP Login Success.");
        // If a listener released the SDK just before, sendCmd refuses this request and nothing
        // else happens.
        speechSet(1, 0);
    } else {
        std::printf("YunVa CP Login Failed:%s", login->msg.c_str());
    }
}

void YVTool::onReconnectionNotify(YaYaRespondBase* respond) {
    deliver(m_reConnectListerns, &YVListern::YVReConnectListern::onReConnectListern, respond);
}

void YVTool::onRecordStopNotify(YaYaRespondBase* respond) {
    // Cleared before the listeners run, so that one of them can start the next recording straight
    // away. Clearing it afterwards would refuse that call. No mutex is held here, so startRecord
    // can take m_recordMutex from within a listener.
    m_isRecording = false;
    deliver(m_stopRecordListerns, &YVListern::YVStopRecordListern::onStopRecordListern, respond);
}

void YVTool::onStartPlayVoiceRespond(YaYaRespondBase* respond) {
    // This answer marks the end of playback whatever its result, so a failed playback also frees
    // the state. As with recording, the flag is cleared first so that a listener can start the
    // next playback from its callback.
    m_isPlaying = false;
    deliver(m_finishPlayListerns, &YVListern::YVFinishPlayListern::onFinishPlayListern, respond);
}

void YVTool::onSpeechStopRespond(YaYaRespondBase* respond) {
    deliver(m_finishSpeechListerns, &YVListern::YVFinishSpeechListern::onFinishSpeechListern, respond);
}

void YVTool::onUpLoadFileRespond(YaYaRespondBase* respond) {
    deliver(m_upLoadFileListerns, &YVListern::YVUpLoadFileListern::onUpLoadFileListern, respond);
}

void YVTool::onDownLoadFileRespond(YaYaRespondBase* respond) {
    deliver(m_downLoadFileListerns, &YVListern::YVDownLoadFileListern::onDownLoadFileListern, respond);
}

void YVTool::onNotify11016(YaYaRespondBase* respond) {
    deliver(m_notify11016Listerns, &YVListern::YVNotify11016Listern::onNotify11016Listern, respond);
}

void YVTool::onRecordVoiceNotify(YaYaRespondBase* respond) {
    deliver(m_recordVoiceListerns, &YVListern::YVRecordVoiceListern::onRecordVoiceListern, respond);
}

void YVTool::onGetCPUserInfoRespond(YaYaRespondBase* respond) {
    deliver(m_cpUserInfoListerns, &YVListern::YVCPUserInfoListern::onCPUserInfoListern, respond);
}

void YVTool::onDownloadVoiceNotify(YaYaRespondBase* respond) {
    deliver(m_downloadVoiceListerns, &YVListern::YVDownloadVoiceListern::onDownloadVoiceListern, respond);
}

void YVTool::onYunvaflowRespond(YaYaRespondBase* respond) {
    // Delivered before the counters are logged, so what the log shows is the answer as the
    // listeners left it.
    deliver(m_yunvaflowListerns, &YVListern::YVYunvaflowListern::onYunvaflowListern, respond);
    const YunvaflowRespond* flow = static_cast<YunvaflowRespond*>(respond);
    std::printf("YunVa Yunvaflow upflow:%u\n", flow->upflow);
    std::printf("YunVa Yunvaflow downflow:%u\n", flow->downflow);
    std::printf("YunVa Yunvaflow allflow:%u\n", flow->allflow);
}

}  // namespace YVSDK
