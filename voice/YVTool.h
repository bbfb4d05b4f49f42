// The voice facade: the one object through which the host drives the voice SDK. It initialises and
// releases the SDK, turns each voice operation into one request and sends it, refuses a second
// recording or playback while one runs, and once per frame (dispatchMsg, from the pump node) delivers
// one queued answer to the handlers registered for its command id, which update the recording and
// playback state, log, and pass the answer to the listeners of their list.
//
// Everything here runs on the main thread. Handlers and listeners may change the registries while an
// answer is delivered (remove listeners, release or initialise the SDK again): what is removed is
// never called or touched afterwards, what is added waits for the next answer.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "voice/YVCallBack.h"
#include "voice/YVListern.h"
#include "voice/YVListernList.h"

namespace YVSDK {

struct YaYaRequestBase;

class YVTool {
public:
    using Handler = void (YVTool::*)(YaYaRespondBase*);

    // The process-wide facade, made on first use.
    static YVTool* getInstance();
    // Process exit, after the main loop has returned and before static teardown: releases the SDK
    // (joining its thread) when a facade exists and the SDK is initialised. Makes no facade. The first
    // successful initSDK also registers it with atexit, for processes that end through exit().
    static void releaseAtExit();

    YVTool();
    // Releases the SDK when initialised, frees the handler registry and forgets the process-wide facade.
    virtual ~YVTool();

    YVTool(const YVTool&) = delete;
    YVTool& operator=(const YVTool&) = delete;

    // SDK life. A second initSDK while initialised (or initialising) does nothing; after releaseSDK it
    // initialises again. releaseSDK keeps the recording and playback states.
    void initSDK(int appId, std::string path, bool firstFlag, bool secondFlag);
    void releaseSDK();

    void cpLogin(std::string nickname, std::string uid);
    void cpLogout();
    void getCPUserInfo(int number, std::string text);
    void setRecord(int time, bool flag);
    // False while recording, before initialisation, or when the SDK refuses the command.
    bool startRecord(std::string path, int option, std::string ext);
    // False when sending fails; that also clears the playback state.
    bool stopRecord();
    // False while playing, before initialisation, or when the SDK refuses the command.
    bool playRecord(std::string url, std::string path, std::string ext);
    // True while playing (nothing sent); otherwise whether the command was accepted.
    bool playFromUrl(std::string url, std::string ext);
    // Sends only while playing; the state stays until the play-finished answer.
    void stopPlay();
    void speechSet(int type, int flag);
    bool upLoadFile(std::string path, std::string ext);
    bool downLoadFile(std::string url, std::string savePath, std::string ext);
    void queryFlow();
    // Encodes and sends one request; false before initialisation or when the SDK refuses it.
    bool sendCmd(YaYaRequestBase& request);

    // Delivers at most one queued answer (the frame time is not used).
    void dispatchMsg(float dt);

    void addCallBack(int32_t cmdId, YVTool* obj, Handler func);
    void removeCallBack(int32_t cmdId, YVTool* obj);
    void registerHandlers();
    void removeHandlers();

    void addLoginListern(YVListern::YVLoginListern* listener);
    void delLoginListern(YVListern::YVLoginListern* listener);
    void addStopRecordListern(YVListern::YVStopRecordListern* listener);
    void delStopRecordListern(YVListern::YVStopRecordListern* listener);
    void addFinishSpeechListern(YVListern::YVFinishSpeechListern* listener);
    void delFinishSpeechListern(YVListern::YVFinishSpeechListern* listener);
    void addFinishPlayListern(YVListern::YVFinishPlayListern* listener);
    void delFinishPlayListern(YVListern::YVFinishPlayListern* listener);
    void addUpLoadFileListern(YVListern::YVUpLoadFileListern* listener);
    void delUpLoadFileListern(YVListern::YVUpLoadFileListern* listener);
    void addDownLoadFileListern(YVListern::YVDownLoadFileListern* listener);
    void delDownLoadFileListern(YVListern::YVDownLoadFileListern* listener);
    void addRecordVoiceListern(YVListern::YVRecordVoiceListern* listener);
    void delRecordVoiceListern(YVListern::YVRecordVoiceListern* listener);
    void addDownloadVoiceListern(YVListern::YVDownloadVoiceListern* listener);
    void delDownloadVoiceListern(YVListern::YVDownloadVoiceListern* listener);

    // Handlers, registered for their command ids by registerHandlers.
    void onCPLoginResponce(YaYaRespondBase* respond);
    void onReconnectionNotify(YaYaRespondBase* respond);
    void onRecordStopNotify(YaYaRespondBase* respond);
    void onStartPlayVoiceRespond(YaYaRespondBase* respond);
    void onSpeechStopRespond(YaYaRespondBase* respond);
    void onUpLoadFileRespond(YaYaRespondBase* respond);
    void onDownLoadFileRespond(YaYaRespondBase* respond);
    void onNotify11016(YaYaRespondBase* respond);
    void onRecordVoiceNotify(YaYaRespondBase* respond);
    void onGetCPUserInfoRespond(YaYaRespondBase* respond);
    void onDownloadVoiceNotify(YaYaRespondBase* respond);
    void onYunvaflowRespond(YaYaRespondBase* respond);

    bool isInit() const { return m_isInit; }
    bool isRecording() const { return m_isRecording; }
    bool isPlaying() const { return m_isPlaying; }

private:
    // Slots removed while an answer is delivered are parked here and deleted when the delivery ends.
    bool isRetired(const YAYACallBackObj* slot) const;
    void deleteRetiredSlots();

    YVListernList<YVListern::YVLoginListern> m_loginListerns;
    YVListernList<YVListern::YVReConnectListern> m_reConnectListerns;
    YVListernList<YVListern::YVStopRecordListern> m_stopRecordListerns;
    YVListernList<YVListern::YVFinishSpeechListern> m_finishSpeechListerns;
    YVListernList<YVListern::YVFinishPlayListern> m_finishPlayListerns;
    YVListernList<YVListern::YVUpLoadFileListern> m_upLoadFileListerns;
    YVListernList<YVListern::YVDownLoadFileListern> m_downLoadFileListerns;
    YVListernList<YVListern::YVNotify11016Listern> m_notify11016Listerns;
    YVListernList<YVListern::YVRecordVoiceListern> m_recordVoiceListerns;
    YVListernList<YVListern::YVCPUserInfoListern> m_cpUserInfoListerns;
    YVListernList<YVListern::YVDownloadVoiceListern> m_downloadVoiceListerns;
    YVListernList<YVListern::YVYunvaflowListern> m_yunvaflowListerns;

    bool m_isInit = false;
    bool m_isRecording = false;
    bool m_isPlaying = false;
    bool m_isIniting = false;
    std::mutex m_recordMutex;
    std::mutex m_playMutex;

    int m_dispatchDepth = 0;
    std::vector<YAYACallBackObj*> m_retiredSlots;
};

}  // namespace YVSDK
