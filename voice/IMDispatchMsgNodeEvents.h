// The voice event texts that the bridge node hands to its delegate: one JSON object on one line per
// event, in the exact byte form the scripts expect (member order, the stray spaces after some commas).
// `%d` items are the record's 32-bit member read as signed; the speech result alone is written unsigned.
// Strings are escaped as a JSON string requires and otherwise passed byte for byte, so a text is valid
// JSON whenever its strings are valid UTF-8. Texts have no length limit.
#pragma once

#include <string>

#include "voice/YVResponds.h"

namespace IMDispatchMsgEvents {

std::string loginText(const YVSDK::CPLoginResponce& respond);             // YVSDK_LOGIN_COMPLETED
std::string stopRecordText(const YVSDK::RecordStopNotify& notify);        // YVSDK_STOP_RECORD
std::string finishPlayText(const YVSDK::StartPlayVoiceRespond& respond);  // YVSDK_PLAY_COMPLETED
std::string upLoadFileText(const YVSDK::UpLoadFileRespond& respond);      // YVSDK_UPLOAD_COMPLETED
std::string downLoadFileText(const YVSDK::DownLoadFileRespond& respond);  // YVSDK_DOWNLOAD
std::string recordVoiceText(const YVSDK::RecordVoiceNotify& notify);      // YVSDK_VOICE_CHANGE
std::string finishSpeechText(const YVSDK::SpeechStopRespond& respond);    // YVSDK_SPEECH_FINISH
std::string reConnectText(const YVSDK::ReconnectionNotify& notify);       // YVSDK_SDK_RECONNECT
std::string downloadVoiceText(const YVSDK::DownloadVoiceNotify& notify);  // YVSDK_VOICE_DOWNLOAD

}  // namespace IMDispatchMsgEvents
