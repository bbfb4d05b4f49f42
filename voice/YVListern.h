// The listener interfaces through which the voice facade hands its answers on: one interface per kind
// of answer, each with one operation that receives the answer, valid only during the call. The voice
// bridge implements them; the facade keeps one list per interface.
#pragma once

namespace YVSDK {

struct CPLoginResponce;
struct ReconnectionNotify;
struct RecordStopNotify;
struct SpeechStopRespond;
struct StartPlayVoiceRespond;
struct UpLoadFileRespond;
struct DownLoadFileRespond;
struct Notify11016;
struct RecordVoiceNotify;
struct GetCPUserInfoRespond;
struct DownloadVoiceNotify;
struct YunvaflowRespond;

namespace YVListern {

// The interfaces have no virtual destructor: nothing deletes a listener through them.
class YVLoginListern {
public:
    virtual void onLoginListern(CPLoginResponce* respond) = 0;
};

class YVReConnectListern {
public:
    virtual void onReConnectListern(ReconnectionNotify* notify) = 0;
};

class YVStopRecordListern {
public:
    virtual void onStopRecordListern(RecordStopNotify* notify) = 0;
};

class YVFinishSpeechListern {
public:
    virtual void onFinishSpeechListern(SpeechStopRespond* respond) = 0;
};

class YVFinishPlayListern {
public:
    virtual void onFinishPlayListern(StartPlayVoiceRespond* respond) = 0;
};

class YVUpLoadFileListern {
public:
    virtual void onUpLoadFileListern(UpLoadFileRespond* respond) = 0;
};

class YVDownLoadFileListern {
public:
    virtual void onDownLoadFileListern(DownLoadFileRespond* respond) = 0;
};

class YVNotify11016Listern {
public:
    virtual void onNotify11016Listern(Notify11016* notify) = 0;
};

class YVRecordVoiceListern {
public:
    virtual void onRecordVoiceListern(RecordVoiceNotify* notify) = 0;
};

class YVCPUserInfoListern {
public:
    virtual void onCPUserInfoListern(GetCPUserInfoRespond* respond) = 0;
};

class YVDownloadVoiceListern {
public:
    virtual void onDownloadVoiceListern(DownloadVoiceNotify* notify) = 0;
};

class YVYunvaflowListern {
public:
    virtual void onYunvaflowListern(YunvaflowRespond* respond) = 0;
};

}  // namespace YVListern
}  // namespace YVSDK
