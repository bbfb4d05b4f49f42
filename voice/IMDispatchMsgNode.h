// The voice bridge node: what the scripts use for voice chat. It forwards their requests to the voice
// facade, refusing each with a log line while its own SDK flag is not set, and it listens to the facade's
// voice events, turning each into one JSON text for its delegate.
//
// Easy to get wrong: every node listens from init on, whatever its flag, and `destroy` on any node logs
// out and releases the SDK shared by all of them. A node that is deleted takes itself off the facade's
// lists first, so the facade never calls a deleted node.
#pragma once

#include <string>

#include "platform/engine/Node.h"
#include "voice/YVListern.h"

class IMDispatchMsgNode : public cocos2d::Node,
                          public YVSDK::YVListern::YVLoginListern,
                          public YVSDK::YVListern::YVDownLoadFileListern,
                          public YVSDK::YVListern::YVUpLoadFileListern,
                          public YVSDK::YVListern::YVFinishPlayListern,
                          public YVSDK::YVListern::YVFinishSpeechListern,
                          public YVSDK::YVListern::YVStopRecordListern,
                          public YVSDK::YVListern::YVRecordVoiceListern,
                          public YVSDK::YVListern::YVDownloadVoiceListern,
                          public YVSDK::YVListern::YVReConnectListern {
  public:
    // Receives the event texts (UTF-8) of the nodes it is given to; not owned by them.
    class Delegate {
      public:
        virtual ~Delegate() = default;
        virtual void onMessage(IMDispatchMsgNode* node, const std::string& text) = 0;
    };

    IMDispatchMsgNode();
    ~IMDispatchMsgNode() override;

    // Stores the delegate and puts the node's interfaces on the facade's lists (all but reconnect).
    using cocos2d::Node::init;
    bool init(Delegate* delegate);

    // Once per node: sets the flag and starts the facade with the data directory. The flag stays set
    // whatever the facade's start gives.
    void initSDK(int appId, bool flag);
    // Clears the flag, takes the interfaces off the lists, logs out and releases the SDK; in any state.
    void destroy();

    void cpLogin(const std::string& nickname, const std::string& uid);
    bool startRecord(int option, const std::string& ext);
    void stopRecord();
    void setRecord(int time, bool flag);
    bool playLocalRecord(const std::string& path, const std::string& ext);
    bool playUrlRecord(const std::string& url, const std::string& ext);
    void stopPlay();
    void upLoadFile(const std::string& path, const std::string& ext);
    void downLoadFile(const std::string& url, const std::string& savePath, const std::string& ext);
    void setSpeechType(int type, int flag);

    void onLoginListern(YVSDK::CPLoginResponce* respond) override;
    void onStopRecordListern(YVSDK::RecordStopNotify* notify) override;
    void onFinishPlayListern(YVSDK::StartPlayVoiceRespond* respond) override;
    void onUpLoadFileListern(YVSDK::UpLoadFileRespond* respond) override;
    void onDownLoadFileListern(YVSDK::DownLoadFileRespond* respond) override;
    void onRecordVoiceListern(YVSDK::RecordVoiceNotify* notify) override;
    void onFinishSpeechListern(YVSDK::SpeechStopRespond* respond) override;
    void onReConnectListern(YVSDK::ReconnectionNotify* notify) override;
    void onDownloadVoiceListern(YVSDK::DownloadVoiceNotify* notify) override;

    // The voice data directory (under the writable path, ending in '/') and the record file in it.
    static std::string dataDirectory();
    static std::string recordFile();

    bool isSdkInited() const { return _sdk_inited; }

  private:
    void addListeners();
    void removeListeners();
    void deliver(const std::string& text);

    bool _sdk_inited = false;
    Delegate* _delegate = nullptr;
    // How many times the interfaces stand on the facade's lists (init adds, destroy removes one set).
    int _listening = 0;
};
