// The voice bridge node (see IMDispatchMsgNode.h). Every log line goes through the engine's log; the
// event texts come from IMDispatchMsgNodeEvents.
#include "voice/IMDispatchMsgNode.h"

#include <chrono>

#include "platform/engine/FileUtils.h"
#include "platform/engine/Log.h"
#include "voice/IMDispatchMsgNodeEvents.h"
#include "voice/YVResponds.h"
#include "voice/YVTool.h"

namespace {

YVSDK::YVTool* facade() { return YVSDK::YVTool::getInstance(); }

long long millisecondsSinceEpoch() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

IMDispatchMsgNode::IMDispatchMsgNode() = default;

IMDispatchMsgNode::~IMDispatchMsgNode() {
    // Each successful init adds one more set of entries, so one removal may not be enough. Every
    // pass lowers _listening by one, which ends the loop; after one init and one destroy it is
    // already 0 and nothing is removed.
    while (_listening > 0) {
        removeListeners();
    }
}

std::string IMDispatchMsgNode::dataDirectory() {
    // No separator is inserted, so the writable path must end in a slash: /data/ gives
    // /data/imsdk/path/.
    return cocos2d::FileUtils::getInstance()->getWritablePath() + "imsdk/path/";
}

std::string IMDispatchMsgNode::recordFile() { return dataDirectory() + "test.amr"; }

bool IMDispatchMsgNode::init(Delegate* delegate) {
    // Kept even when the base init fails. The pointer may be null, which deliver checks, and
    // otherwise must stay valid as long as events can arrive.
    _delegate = delegate;
    if (!cocos2d::Node::init()) {
        return false;
    }
    addListeners();
    return true;
}

void IMDispatchMsgNode::addListeners() {
    // Each call converts this to a different interface pointer. The set must match removeListeners
    // call for call, because _listening counts whole sets and not single entries.
    YVSDK::YVTool* tool = facade();
    tool->addLoginListern(this);
    tool->addDownLoadFileListern(this);
    tool->addUpLoadFileListern(this);
    tool->addFinishPlayListern(this);
    tool->addFinishSpeechListern(this);
    tool->addStopRecordListern(this);
    tool->addRecordVoiceListern(this);
    tool->addDownloadVoiceListern(this);
    ++_listening;
}

void IMDispatchMsgNode::removeListeners() {
    YVSDK::YVTool* tool = facade();
    tool->delRecordVoiceListern(this);
    tool->delDownLoadFileListern(this);
    tool->delFinishPlayListern(this);
    tool->delLoginListern(this);
    tool->delStopRecordListern(this);
    tool->delUpLoadFileListern(this);
    tool->delDownloadVoiceListern(this);
    tool->delFinishSpeechListern(this);
    // destroy comes here even on a node that never listened; the check keeps the count from going
    // below 0.
    if (_listening > 0) {
        --_listening;
    }
}

void IMDispatchMsgNode::initSDK(int appId, bool flag) {
    cocos2d::log("[IMDispatchMsgNode::initSDK] appid ===== %d", appId);
    if (_sdk_inited) {
        return;
    }
    // Set before the facade is called and not tied to its outcome, so the guards below know only
    // that a start was requested.
    _sdk_inited = true;
    cocos2d::log("[IMDispatchMsgNode::initSDK] _sdk_inited ===== %d", 1);
    facade()->initSDK(appId, dataDirectory(), false, flag);
}

void IMDispatchMsgNode::destroy() {
    _sdk_inited = false;
    // The listeners come off before the logout, so that the entries removed get no answers it may
    // cause. initSDK can run again afterwards, but only init puts listeners back.
    removeListeners();
    YVSDK::YVTool* tool = facade();
    tool->cpLogout();
    tool->releaseSDK();
}

void IMDispatchMsgNode::cpLogin(const std::string& nickname, const std::string& uid) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::cpLogin] not init");
        return;
    }
    facade()->cpLogin(nickname, uid);
    cocos2d::log("[IMDispatchMsgNode::cpLogin] nickname:%s uid:%s time:%lld ms\n", nickname.c_str(),
                 uid.c_str(), millisecondsSinceEpoch());
}

bool IMDispatchMsgNode::startRecord(int option, const std::string& ext) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::startRecord] not init");
        return false;
    }
    cocos2d::log("[IMDispatchMsgNode::startRecord] has init");
    // A false from here is the facade's; the caller can tell it from the not-init refusal only by
    // the log. Every recording is given the same file path.
    return facade()->startRecord(recordFile(), option, ext);
}

void IMDispatchMsgNode::stopRecord() {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::stopRecord] not init");
        return;
    }
    (void)facade()->stopRecord();
}

void IMDispatchMsgNode::setRecord(int time, bool flag) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::setRecord] not init");
        return;
    }
    facade()->setRecord(time, flag);
}

bool IMDispatchMsgNode::playLocalRecord(const std::string& path, const std::string& ext) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::playLocalRecord] not init");
        return false;
    }
    // Both play methods end in playRecord, which takes the url first and the local path second;
    // each fills only its own.
    return facade()->playRecord("", path, ext);
}

bool IMDispatchMsgNode::playUrlRecord(const std::string& url, const std::string& ext) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::playUrlRecord] not init");
        return false;
    }
    return facade()->playRecord(url, "", ext);
}

void IMDispatchMsgNode::stopPlay() {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::stopPlay] not init");
        return;
    }
    facade()->stopPlay();
}

void IMDispatchMsgNode::upLoadFile(const std::string& path, const std::string& ext) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::upLoadFile] not init");
        return;
    }
    (void)facade()->upLoadFile(path, ext);
}

void IMDispatchMsgNode::downLoadFile(const std::string& url, const std::string& savePath,
                                     const std::string& ext) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::downLoadFile] not init");
        return;
    }
    // Checked after the flag, so an uninitialised node logs not init even for an empty url.
    // savePath is passed on unchecked.
    if (url.empty()) {
        cocos2d::log("[IMDispatchMsgNode::downLoadFile] url is empty.");
        return;
    }
    (void)facade()->downLoadFile(url, savePath, ext);
}

void IMDispatchMsgNode::setSpeechType(int type, int flag) {
    if (!_sdk_inited) {
        cocos2d::log("[IMDispatchMsgNode::setSpeechType] not init");
        return;
    }
    facade()->speechSet(type, flag);
}

void IMDispatchMsgNode::deliver(const std::string& text) {
    // Without a delegate the text, already built by the handler, is dropped.
    if (_delegate) {
        _delegate->onMessage(this, text);
    }
}

void IMDispatchMsgNode::onLoginListern(YVSDK::CPLoginResponce* respond) {
    cocos2d::log("[IMDispatchMsgNode::onLoginListern] Login Callback.");
    // The respond is valid only during this call, so the text is built from it at once. A result
    // of 0 with msg ok gives {"name":"YVSDK_LOGIN_COMPLETED","result":0,"msg":"ok"}.
    deliver(IMDispatchMsgEvents::loginText(*respond));
}

void IMDispatchMsgNode::onStopRecordListern(YVSDK::RecordStopNotify* notify) {
    // The cast matches %d; a time above 2147483647 shows as negative, as it does in the event
    // text.
    cocos2d::log("[IMDispatchMsgNode::onStopRecordListern] Time:%d, Path:%s Ext:%s",
                 static_cast<int>(notify->time), notify->path.c_str(), notify->ext.c_str());
    deliver(IMDispatchMsgEvents::stopRecordText(*notify));
}

void IMDispatchMsgNode::onFinishPlayListern(YVSDK::StartPlayVoiceRespond* respond) {
    cocos2d::log("[IMDispatchMsgNode::onFinishPlayListern] Play End.");
    deliver(IMDispatchMsgEvents::finishPlayText(*respond));
}

void IMDispatchMsgNode::onUpLoadFileListern(YVSDK::UpLoadFileRespond* respond) {
    cocos2d::log("[IMDispatchMsgNode::onUpLoadFileListern] Up File Finish.");
    deliver(IMDispatchMsgEvents::upLoadFileText(*respond));
}

void IMDispatchMsgNode::onDownLoadFileListern(YVSDK::DownLoadFileRespond* respond) {
    cocos2d::log("[IMDispatchMsgNode::onDownLoadFileListern] DownLoadFile End.");
    deliver(IMDispatchMsgEvents::downLoadFileText(*respond));
}

void IMDispatchMsgNode::onRecordVoiceListern(YVSDK::RecordVoiceNotify* notify) {
    cocos2d::log("[IMDispatchMsgNode::onRecordVoiceListern] Record Voice Change Callback.");
    deliver(IMDispatchMsgEvents::recordVoiceText(*notify));
}

void IMDispatchMsgNode::onFinishSpeechListern(YVSDK::SpeechStopRespond* respond) {
    cocos2d::log("[IMDispatchMsgNode::onFinishSpeechListern] Voice Speech Finish CallBack");
    // A result of 0 puts speech_msg in the text, any other value err_msg; never both.
    deliver(IMDispatchMsgEvents::finishSpeechText(*respond));
}

// addListeners puts the node on no reconnect list, yet the override is needed: the interface's
// operation is pure virtual, and without it the class would be abstract.
void IMDispatchMsgNode::onReConnectListern(YVSDK::ReconnectionNotify* notify) {
    cocos2d::log("[IMDispatchMsgNode::onReConnectListern] ReConnect CallBack.");
    deliver(IMDispatchMsgEvents::reConnectText(*notify));
}

void IMDispatchMsgNode::onDownloadVoiceListern(YVSDK::DownloadVoiceNotify* notify) {
    cocos2d::log("[IMDispatchMsgNode::onDownloadVoiceListern] DownLoad Finish Callback");
    deliver(IMDispatchMsgEvents::downloadVoiceText(*notify));
}
