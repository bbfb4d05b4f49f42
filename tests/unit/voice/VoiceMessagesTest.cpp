// The voice messages against the packet library: every request's fields read back from its parser,
// every response decoded from a parser, and the response factory's creators.
#include <functional>
#include <memory>

#include "tests/unit/voice/VoiceTestSupport.h"
#include "voice/YVRequests.h"
#include "voice/YVRespondFactory.h"

namespace {

using namespace voicetest;
using namespace YVSDK;
using voicesdk::control::takeParser;

// Checks the voice messages in both directions by going through the parser rather than comparing
// internal state. For requests, a table row builds a message, encode() turns it into a parser, and
// takeParser() turns that back into a field list to compare with the row. For responses, a field
// list becomes a parser, the factory picks the object for a command id, and decode() fills the
// members that a callback then inspects. The factory is a singleton shared by these tests, so a
// creator registered in one stays visible to the next. Objects it creates are handed back with
// release(), not delete.
struct RequestCase {
    const char* name;
    // Builds a new request at each call, so the table holds recipes and the loop owns just the
    // message it is working on.
    std::function<std::unique_ptr<YaYaRequestBase>()> make;
    uint32_t moduleType;
    uint32_t cmdId;
    // Expected fields in the order encode() must write them; an empty list means that the request
    // carries no fields at all.
    Fields fields;
};

// The request type has to be named at the call, because it cannot be deduced from a lambda. Naming
// it also fixes the type behind the auto& parameter of the fill lambdas. The returned function
// keeps its own copy of fill, so it stays usable after this call has returned.
template <typename Request>
std::function<std::unique_ptr<YaYaRequestBase>()> filled(std::function<void(Request&)> fill) {
    return [fill] {
        auto request = std::make_unique<Request>();
        fill(*request);
        return std::unique_ptr<YaYaRequestBase>(std::move(request));
    };
}

// For requests that are sent just as constructed; in the table these are the ones expected to
// encode no fields.
template <typename Request>
std::function<std::unique_ptr<YaYaRequestBase>()> empty() {
    return [] { return std::unique_ptr<YaYaRequestBase>(std::make_unique<Request>()); };
}

TEST(VoiceRequests, EachWritesItsFieldsInTagOrder) {
    // Some rows pin down conversions. A number of -2 must arrive as the unsigned 0xFFFFFFFE. The
    // record option is sent as one byte, so 256 becomes 0 and 0x107 becomes 7. The second start
    // record row leaves path and ext unset and still expects tags 1 and 2 with empty strings, so
    // unset text is written rather than left out.
    const RequestCase cases[] = {
        {"login", filled<CPLoginRequest>([](auto& r) { r.loginText = "{\"nickname\":\"a\",\"uid\":\"1\"}"; }), 1,
         0x11002, {Field::str(1, "{\"nickname\":\"a\",\"uid\":\"1\"}")}},
        {"logout", empty<CPLogoutRequest>(), 1, 0x11004, {}},
        {"user info", filled<GetCPUserInfoRequest>([](auto& r) { r.number = -2; r.text = "t"; }), 1, 0x11014,
         {Field::u32(1, 0xFFFFFFFEu), Field::str(2, "t")}},
        {"start record", filled<StartRecordRequest>([](auto& r) { r.path = "/r.amr"; r.ext = "e"; r.option = 256; }),
         9, 0x19000, {Field::str(1, "/r.amr"), Field::str(2, "e"), Field::u8(3, 0)}},
        {"start record 7", filled<StartRecordRequest>([](auto& r) { r.option = 0x107; }), 9, 0x19000,
         {Field::str(1, ""), Field::str(2, ""), Field::u8(3, 7)}},
        {"stop record", empty<StopRecordRequest>(), 9, 0x19001, {}},
        {"start play", filled<StartPlayVoiceRequest>([](auto& r) { r.url = "u"; r.path = "p"; r.ext = "x"; }), 9,
         0x19003, {Field::str(1, "u"), Field::str(2, "p"), Field::str(3, "x")}},
        {"stop play", empty<StopPlayVoiceRequest>(), 9, 0x19005, {}},
        {"speech set", filled<SpeechSetRequest>([](auto& r) { r.type = 3; r.flag = 1; }), 9, 0x19008,
         {Field::u8(1, 3), Field::u8(2, 1)}},
        {"upload", filled<UpLoadFileRequest>([](auto& r) { r.path = "p"; r.ext = "x"; }), 9, 0x19010,
         {Field::str(1, "p"), Field::str(2, "x")}},
        {"download", filled<DownLoadFileRequest>([](auto& r) { r.url = "u"; r.savePath = "s"; r.ext = "x"; }), 9,
         0x19012, {Field::str(1, "u"), Field::str(2, "s"), Field::str(3, "x")}},
        {"set record", filled<SetRecordRequest>([](auto& r) { r.time = 60; r.flag = 1; }), 9, 0x19014,
         {Field::u32(1, 60), Field::u8(2, 1)}},
        {"flow", empty<YunvaflowRequest>(), 9, 0x19021, {}},
    };
    for (const RequestCase& c : cases) {
        // Adds the row's name to failures inside the loop, which would otherwise all point at the
        // same lines.
        SCOPED_TRACE(c.name);
        std::unique_ptr<YaYaRequestBase> request = c.make();
        EXPECT_EQ(request->moduleType, c.moduleType);
        EXPECT_EQ(request->cmdId, c.cmdId);
        YV_PARSER parser = request->encode();
        // A null parser ends the whole test here, so later rows do not run; the expectations above
        // it let the row continue.
        ASSERT_NE(parser, nullptr);
        const Fields fields = takeParser(parser);
        // Comparing the described text covers tag, type, value and order together, and a failure
        // prints something readable: the speech set row gives [1 u8 3][2 u8 1].
        EXPECT_EQ(describe(fields), describe(c.fields));
    }
}

// Decodes fields as the response of the id (through the factory) and checks the members.
template <typename Respond>
void expectDecoded(int32_t cmdId, const Fields& fields, std::function<void(const Respond&)> check) {
    // Creating through the factory, not directly, means the mapping from id to type is tested
    // along with the decoding.
    YaYaRespondBase* respond = YVRespondFactory::getInstance()->create(cmdId);
    // On failure this leaves only the helper; the calling test goes on with its next message.
    ASSERT_NE(respond, nullptr);
    YV_PARSER parser = makeParser(fields);
    respond->decode(parser);
    voicesdk::control::freeParser(parser);
    // The cast is unchecked, so the caller must name the type that the factory makes for this id.
    // The check runs after the parser has been freed, so it sees only what decode() left in the
    // response itself.
    check(*static_cast<Respond*>(respond));
    respond->release();
}

// Tags are not laid out alike across the messages, so each block spells out its own. The result,
// for example, comes from tag 4 in the record stop message, whose tag 1 is the time, but from tag
// 1 in the login and play answers.
TEST(VoiceResponds, DecodeEveryMemberFromItsTag) {
    expectDecoded<CPLoginResponce>(0x11003, {Field::u32(1, 7), Field::str(2, "bad"), Field::u32(3, 9), Field::str(7, "z")},
                                   [](const CPLoginResponce& r) {
                                       EXPECT_EQ(r.result, 7u);
                                       EXPECT_EQ(r.msg, "bad");
                                       EXPECT_EQ(r.field3, 9u);
                                       EXPECT_EQ(r.field7, "z");
                                   });
    // The top bit is set to show that the id stays unsigned and does not turn negative.
    expectDecoded<ReconnectionNotify>(0x11013, {Field::u32(1, 0x80000000u)},
                                      [](const ReconnectionNotify& r) { EXPECT_EQ(r.userid, 0x80000000u); });
    expectDecoded<GetCPUserInfoRespond>(0x11015, {Field::u32(3, 4), Field::str(8, "last")},
                                        [](const GetCPUserInfoRespond& r) {
                                            EXPECT_EQ(r.field3, 4u);
                                            EXPECT_EQ(r.field8, "last");
                                        });
    expectDecoded<RecordStopNotify>(0x19002, {Field::u32(1, 1500), Field::str(2, "/a.amr"), Field::str(3, "e"), Field::u32(4, 0)},
                                    [](const RecordStopNotify& r) {
                                        EXPECT_EQ(r.time, 1500u);
                                        EXPECT_EQ(r.path, "/a.amr");
                                        EXPECT_EQ(r.ext, "e");
                                        EXPECT_EQ(r.result, 0u);
                                    });
    expectDecoded<StartPlayVoiceRespond>(0x19004, {Field::u32(1, 1), Field::str(2, "why"), Field::str(3, "e")},
                                         [](const StartPlayVoiceRespond& r) {
                                             EXPECT_EQ(r.result, 1u);
                                             EXPECT_EQ(r.ext, "e");
                                         });
    expectDecoded<SpeechStopRespond>(0x19009,
                                     {Field::u32(1, 0), Field::str(2, "err"), Field::str(3, "你好"), Field::str(4, "e"),
                                      Field::str(5, "u")},
                                     [](const SpeechStopRespond& r) {
                                         EXPECT_EQ(r.err_msg, "err");
                                         EXPECT_EQ(r.speech_msg, "你好");
                                         EXPECT_EQ(r.ext, "e");
                                         EXPECT_EQ(r.url, "u");
                                     });
    expectDecoded<UpLoadFileRespond>(0x19011,
                                     {Field::u32(1, 0), Field::str(2, "m"), Field::str(3, "e"), Field::str(4, "u"),
                                      Field::u32(5, 100)},
                                     [](const UpLoadFileRespond& r) {
                                         EXPECT_EQ(r.msg, "m");
                                         EXPECT_EQ(r.ext, "e");
                                         EXPECT_EQ(r.url, "u");
                                         EXPECT_EQ(r.percent, 100u);
                                     });
    expectDecoded<DownLoadFileRespond>(0x19013,
                                       {Field::u32(1, 3), Field::str(2, "m"), Field::str(3, "/l"), Field::str(4, "e"),
                                        Field::u32(5, 50)},
                                       [](const DownLoadFileRespond& r) {
                                           EXPECT_EQ(r.result, 3u);
                                           EXPECT_EQ(r.localpath, "/l");
                                           EXPECT_EQ(r.ext, "e");
                                           EXPECT_EQ(r.percent, 50u);
                                       });
    // The volume travels as a single byte under tag 2; 255 is the largest value it can carry and
    // must not be read as -1.
    expectDecoded<RecordVoiceNotify>(0x19015, {Field::str(1, "x"), Field::u8(2, 255)},
                                     [](const RecordVoiceNotify& r) { EXPECT_EQ(r.volume, 255u); });
    // The three counters start at tag 3, and distinct values show that none is swapped with
    // another.
    expectDecoded<YunvaflowRespond>(0x19022, {Field::u32(3, 10), Field::u32(4, 20), Field::u32(5, 30)},
                                    [](const YunvaflowRespond& r) {
                                        EXPECT_EQ(r.upflow, 10u);
                                        EXPECT_EQ(r.downflow, 20u);
                                        EXPECT_EQ(r.allflow, 30u);
                                    });
}

TEST(VoiceResponds, MissingFieldsDecodeAsEmptyAndZero) {
    // Tag 4 is placed before tag 1 on purpose: the result must still be 9, so fields are found by
    // tag and not by position.
    expectDecoded<SpeechStopRespond>(0x19009, {Field::u32(4, 5), Field::u32(1, 9)}, [](const SpeechStopRespond& r) {
        EXPECT_EQ(r.result, 9u);
        EXPECT_EQ(r.err_msg, "");
        EXPECT_EQ(r.speech_msg, "");
        EXPECT_EQ(r.ext, "");  // an integer under a string tag counts as missing
        EXPECT_EQ(r.url, "");
    });
    // A response decoded twice shows that decode sets every member, not only those present.
    DownLoadFileRespond reused;
    // The first decode leaves values other than the defaults behind: result 4, msg "m" and percent
    // 9. Without them the second decode, from a parser with no fields, would prove nothing.
    YV_PARSER full = makeParser({Field::u32(1, 4), Field::str(2, "m"), Field::u32(5, 9)});
    reused.decode(full);
    voicesdk::control::freeParser(full);
    YV_PARSER none = makeParser({});
    reused.decode(none);
    voicesdk::control::freeParser(none);
    // Had decode() skipped absent tags, these would still read 4, "m" and 9.
    EXPECT_EQ(reused.result, 0u);
    EXPECT_EQ(reused.msg, "");
    EXPECT_EQ(reused.percent, 0u);
}

// Returns null so that it can be told apart from the real creator: if it ever took over an id,
// create() would give null.
YaYaRespondBase* otherCreator() { return nullptr; }

// Covers the lookup for known and unknown ids, then a second registration for an id that is
// already taken.
TEST(VoiceRespondFactory, MakesOnlyTheTenTypesAndKeepsTheFirstCreator) {
    YVRespondFactory* factory = YVRespondFactory::getInstance();
    for (int32_t id : {0x11003, 0x11013, 0x11015, 0x19002, 0x19004, 0x19009, 0x19011, 0x19013, 0x19015, 0x19022}) {
        YaYaRespondBase* respond = factory->create(id);
        EXPECT_NE(respond, nullptr) << std::hex << id;
        // The expectation above does not stop the test, so the pointer is checked again before
        // use.
        if (respond != nullptr) respond->release();
    }
    // Includes ids right beside registered ones, such as 0x19023 after 0x19022, and 0x11002, which
    // is the login request and not its response. Zero and a negative id must also give null.
    for (int32_t id : {0x11016, 0x19016, 0, -1, 0x11002, 0x19023}) {
        EXPECT_EQ(factory->create(id), nullptr) << std::hex << id;
    }
    // This entry goes into the shared factory and is not undone. Other tests can still create
    // 0x11003 only because the first creator is kept.
    factory->registerCreator(0x11003, &otherCreator);
    YaYaRespondBase* respond = factory->create(0x11003);
    ASSERT_NE(respond, nullptr);
    respond->release();
}

TEST(VoiceRespondFactory, OneReleaseDeletesTheResponse) {
    // The count is compared with its value beforehand, so objects alive elsewhere do not disturb
    // the result.
    const long before = ARef::liveCount();
    YaYaRespondBase* respond = YVRespondFactory::getInstance()->create(0x19015);
    ASSERT_NE(respond, nullptr);
    // A created response starts with one reference, which belongs to the caller; that is why a
    // single release() is enough.
    EXPECT_EQ(respond->refCount, 1);
    EXPECT_EQ(ARef::liveCount(), before + 1);
    respond->release();
    // The object is gone by now, so its deletion is observed through the count and not through the
    // pointer.
    EXPECT_EQ(ARef::liveCount(), before);
}

}  // namespace
