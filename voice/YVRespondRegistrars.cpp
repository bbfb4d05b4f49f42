// The creators of the ten response types and their static registrars, which fill the response factory
// before main runs. The factory references linkRespondRegistrars() so a static link keeps this file.
#include <new>

#include "voice/YVRespondFactory.h"
#include "voice/YVResponds.h"

namespace YVSDK {

namespace {

template <typename Respond>
YaYaRespondBase* createRespond() {
    return new (std::nothrow) Respond();
}

const YVRespondRegistrar g_registrars[] = {
    {0x11003, &createRespond<CPLoginResponce>},
    {0x11013, &createRespond<ReconnectionNotify>},
    {0x11015, &createRespond<GetCPUserInfoRespond>},
    {0x19002, &createRespond<RecordStopNotify>},
    {0x19004, &createRespond<StartPlayVoiceRespond>},
    {0x19009, &createRespond<SpeechStopRespond>},
    {0x19011, &createRespond<UpLoadFileRespond>},
    {0x19013, &createRespond<DownLoadFileRespond>},
    {0x19015, &createRespond<RecordVoiceNotify>},
    {0x19022, &createRespond<YunvaflowRespond>},
};

}  // namespace

void linkRespondRegistrars() {}

}  // namespace YVSDK
