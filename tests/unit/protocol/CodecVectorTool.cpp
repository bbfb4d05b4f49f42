// Line-driven front end of the C++ codec for the cross-check with the Python reference codec
// (tests/peers/test_msgproto.py). Reads one request per line on standard input and answers one line:
//   version                      -> the zlib version in use
//   encode KEY HEX               -> "ok HEX" | "refused"          (socket codec, XOR start key KEY)
//   decode STORAGE HEX           -> "ok HEX" | "failed"           (socket codec, HEX padded to STORAGE)
//   pack FLAGS KEY HEX           -> "ok FRAGMENT..." | "failed"   (packet codec, then the fragment writer)
//   reassemble FRAGMENT...       -> "complete HEX" | "none OUTCOME"
// Numbers are decimal; byte strings are lower-case hexadecimal.
#include <zlib.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/Common/protocol/FragmentWriter.h"
#include "Classes/Common/protocol/MsgCodec.h"
#include "Classes/Common/protocol/PacketReassembler.h"

using namespace msgcodec;
using Bytes = std::vector<uint8_t>;

namespace {

// Reads two digits at a time, so "0aff" gives 0x0A, 0xFF; the width in "%2x" stops sscanf from
// taking the rest of the string as one number. An odd length is refused before out is touched,
// while a bad pair leaves the bytes read so far in it.
bool FromHex(const std::string& text, Bytes* out) {
    if (text.size() % 2 != 0) {
        return false;
    }
    out->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) {
            return false;
        }
        out->push_back(static_cast<uint8_t>(value));
    }
    return true;
}

// Takes a pointer and a count so that callers can print just the message at the front of a larger
// buffer.
std::string ToHex(const uint8_t* bytes, size_t n) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(2 * n);
    for (size_t i = 0; i < n; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

const char* OutcomeName(FragmentOutcome outcome) {
    switch (outcome) {
        case FragmentOutcome::kPending:
            return "pending";
        case FragmentOutcome::kComplete:
            return "complete";
        case FragmentOutcome::kDropped:
            return "dropped";
        case FragmentOutcome::kRefused:
            return "refused";
        case FragmentOutcome::kOverLimit:
            return "over-limit";
        case FragmentOutcome::kDecodeFailed:
            return "decode-failed";
    }
    // Reached only by a value outside the enumerators above; without a default label, compilers
    // can warn when a new one is not handled.
    return "?";
}

std::string Encode(std::istringstream& in) {
    unsigned key = 0;
    std::string hex;
    Bytes m;
    // The order matters: the size is checked against the header before MessageLength reads it, and
    // the claimed length against the bytes present before the codec works on them.
    if (!(in >> key >> hex) || !FromHex(hex, &m) || m.size() < kHeaderSize ||
        m.size() < MessageLength(m.data()) || !EncodeWithKey(m.data(), static_cast<uint8_t>(key))) {
        return "refused";
    }
    // The length is read again because encoding happens in place and may change it; bytes behind
    // the message are left out.
    return "ok " + ToHex(m.data(), MessageLength(m.data()));
}

std::string Decode(std::istringstream& in) {
    size_t storage = 0;
    std::string hex;
    Bytes m;
    // Input longer than the storage is refused, since the resize below would otherwise cut it
    // short.
    if (!(in >> storage >> hex) || !FromHex(hex, &m) || m.size() > storage || storage < kHeaderSize) {
        return "failed";
    }
    m.resize(storage);
    // The qualifier is needed: inside this namespace a plain Decode finds the request handler, not
    // the codec's function.
    if (msgcodec::Decode(m.data(), storage) != kDecodeOk) {
        return "failed";
    }
    return "ok " + ToHex(m.data(), MessageLength(m.data()));
}

std::string Pack(std::istringstream& in) {
    unsigned flags = 0, key = 0;
    std::string hex;
    Bytes m;
    if (!(in >> flags >> key >> hex) || !FromHex(hex, &m)) {
        return "failed";
    }
    CMsgPacket packet(static_cast<uint32_t>(m.size()));
    std::vector<Bytes> fragments;
    // Each step works on the result of the one before, and || stops at the first failure, so
    // nothing is cut from a packet that was not filled and encoded.
    if (!packet.Write(m.data(), static_cast<uint32_t>(m.size())) ||
        !packet.EncodeWithKey(static_cast<uint8_t>(flags), static_cast<uint8_t>(key)) ||
        !CutFragments(packet, &fragments)) {
        return "failed";
    }
    std::string answer = "ok";
    for (const Bytes& f : fragments) {
        answer += " " + ToHex(f.data(), f.size());
    }
    return answer;
}

std::string Reassemble(std::istringstream& in) {
    // A new reassembler for each request keeps fragments of an unfinished message from reaching
    // the next line.
    PacketReassembler map;
    // This start value is the answer when the request has no fragments: "none dropped".
    FragmentOutcome outcome = FragmentOutcome::kDropped;
    std::string hex;
    Bytes f;
    while (in >> hex) {
        if (!FromHex(hex, &f)) {
            return "none bad-hex";
        }
        // The first completed message ends the request and later fragments are not read. If none
        // completes, the outcome of the last fragment is reported.
        if (std::unique_ptr<CMsgPacket> packet = map.Add(f.data(), f.size(), &outcome)) {
            return "complete " + ToHex(packet->Buffer(), packet->Length());
        }
    }
    return std::string("none ") + OutcomeName(outcome);
}

}  // namespace

// Every input line gets exactly one answer line, even an empty or unknown command, so a caller can
// pair answers with requests by order.
int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string answer;
        if (command == "version") {
            answer = zlibVersion();
        } else if (command == "encode") {
            answer = Encode(in);
        } else if (command == "decode") {
            answer = Decode(in);
        } else if (command == "pack") {
            answer = Pack(in);
        } else if (command == "reassemble") {
            answer = Reassemble(in);
        } else {
            answer = "unknown";
        }
        // No explicit flush is needed for a caller that waits for each answer: std::cin is tied to
        // std::cout, so the next read flushes it.
        std::cout << answer << '\n';
    }
    return 0;
}
