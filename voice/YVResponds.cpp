// Decoding of the voice answers from the packet library's tagged fields (index 0 of each tag).
#include "voice/YVResponds.h"

namespace YVSDK {

namespace {
// The parser yields null for a string it does not hold; the member then stays empty.
void readString(ParserHandle parser, uint8_t tag, std::string& out) {
    const char* text = parserGetString(parser, tag);
    if (text != nullptr) {
        // Copies the text into the member, so the response no longer depends on the parser's
        // memory when dispatchMsg hands it out later.
        out.assign(text);
    } else {
        // Clearing matters when a response object is decoded again: the text of the earlier answer
        // must not survive.
        out.clear();
    }
}
}  // namespace

// Response types that do not override this keep their default member values.
void YaYaRespondBase::decode(ParserHandle) {}

void CPLoginResponce::decode(ParserHandle parser) {
    // onCPLoginResponce branches on this value and prints msg only when it is not 0.
    result = parserGetUint32(parser, 1);
    readString(parser, 2, msg);
    field3 = parserGetUint32(parser, 3);
    readString(parser, 4, field4);
    readString(parser, 5, field5);
    readString(parser, 6, field6);
    readString(parser, 7, field7);
}

void ReconnectionNotify::decode(ParserHandle parser) { userid = parserGetUint32(parser, 1); }

void GetCPUserInfoRespond::decode(ParserHandle parser) {
    field1 = parserGetUint32(parser, 1);
    readString(parser, 2, field2);
    field3 = parserGetUint32(parser, 3);
    readString(parser, 4, field4);
    readString(parser, 5, field5);
    readString(parser, 6, field6);
    readString(parser, 7, field7);
    readString(parser, 8, field8);
}

void RecordStopNotify::decode(ParserHandle parser) {
    time = parserGetUint32(parser, 1);
    readString(parser, 2, path);
    readString(parser, 3, ext);
    // The result is the last field here, under tag 4; the other answers that carry a result have
    // it under tag 1.
    result = parserGetUint32(parser, 4);
}

void StartPlayVoiceRespond::decode(ParserHandle parser) {
    result = parserGetUint32(parser, 1);
    readString(parser, 2, field2);
    readString(parser, 3, ext);
}

void SpeechStopRespond::decode(ParserHandle parser) {
    result = parserGetUint32(parser, 1);
    readString(parser, 2, err_msg);
    readString(parser, 3, speech_msg);
    readString(parser, 4, ext);
    readString(parser, 5, url);
}

void UpLoadFileRespond::decode(ParserHandle parser) {
    result = parserGetUint32(parser, 1);
    readString(parser, 2, msg);
    // Here ext comes before url, while DownLoadFileRespond has its path under tag 3 and ext under
    // tag 4. All are strings, so a swapped tag would compile and simply fill the wrong member.
    readString(parser, 3, ext);
    readString(parser, 4, url);
    percent = parserGetUint32(parser, 5);
}

void DownLoadFileRespond::decode(ParserHandle parser) {
    result = parserGetUint32(parser, 1);
    readString(parser, 2, msg);
    readString(parser, 3, localpath);
    readString(parser, 4, ext);
    percent = parserGetUint32(parser, 5);
}

void RecordVoiceNotify::decode(ParserHandle parser) {
    // Read with the one-byte getter and widened to 32 bits. Reading tag 2 before tag 1 makes no
    // difference, since each read names its tag.
    volume = parserGetUint8(parser, 2);
    readString(parser, 1, field1);
}

void YunvaflowRespond::decode(ParserHandle parser) {
    field1 = parserGetUint32(parser, 1);
    readString(parser, 2, field2);
    // The three counters take tags 3 to 5 in the order up, down, total; onYunvaflowRespond prints
    // them in the same order.
    upflow = parserGetUint32(parser, 3);
    downflow = parserGetUint32(parser, 4);
    allflow = parserGetUint32(parser, 5);
}

}  // namespace YVSDK
