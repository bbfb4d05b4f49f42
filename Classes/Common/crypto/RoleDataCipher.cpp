// Layout of the encoded text: 24 characters for the enciphered pad, 12 for the enciphered length block
// (8 bytes, little-endian), then 672 characters for every full 504-byte piece and fewer for the last.
// The decoder refuses a length that the characters cannot hold before it allocates anything for it, so
// its memory follows the size of its input, not the number a damaged text deciphers to.
#include "Classes/Common/crypto/RoleDataCipher.h"

#include <algorithm>
#include <vector>

#include "Classes/Common/crypto/Base64.h"
#include "Classes/Common/crypto/BlockCipher.h"
#include "Classes/Common/crypto/DeviceCode.h"

namespace {

// Turns a text into base64 under a key, and back. Encoding masks the whole text with the pad, then
// passes pad, length and masked pieces through one BlockCipher in that order. Decoding reads them
// in the same order: the length sizes the buffer, and the pad unmasks the joined pieces at the
// end. A block the cipher refuses ends in an empty string, never a partial text. The last
// functions supply the device code as key and a pad seeded from the time.
constexpr std::size_t kPadCharacters = 24;
constexpr std::size_t kLengthCharacters = 12;
constexpr std::size_t kHeaderCharacters = kPadCharacters + kLengthCharacters;
// The 36 header characters plus one base64 group of 4.
constexpr std::size_t kMinimumEncodedLength = 40;
// A multiple of 3, so a full piece needs no base64 padding: 504 / 3 * 4 = 672 characters. The
// decoder relies on this to cut the text at fixed positions.
constexpr std::size_t kPieceBytes = 504;
constexpr std::size_t kPieceCharacters = 672;
constexpr std::size_t kMaskCycle = 15;  // pad byte 15 is stored but never used
constexpr std::uint64_t kMaximumLength = 0x7FFFFFFF;

// XOR undoes itself, so the same call masks and unmasks, provided bytes starts at the text's first
// byte. Byte 15 takes pad[0] again.
void applyMask(std::uint8_t* bytes, std::size_t length, const RoleDataPad& pad) {
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] ^= pad[i % kMaskCycle];
    }
}

// Enciphers and appends the base64 of the result; false when the cipher refuses.
bool appendEnciphered(BlockCipher& cipher, const void* data, std::size_t length, const RoleDataKey& key,
                      std::string& out) {
    const std::uint8_t* enciphered = cipher.encrypt(data, static_cast<std::uint32_t>(length), key.data(),
                                                    static_cast<std::uint32_t>(key.size()));
    if (enciphered == nullptr) {
        return false;
    }
    std::string base64;
    base64Encode(enciphered, cipher.outputLength(), base64);
    out += base64;
    return true;
}

// Decodes `characters` (a multiple of 4, at most 672) and deciphers the decoded count taken down to a
// multiple of 4; null when either refuses. `decodedCount` receives 3 bytes per 4 characters.
const std::uint8_t* decipherPiece(BlockCipher& cipher, std::string_view characters, const RoleDataKey& key,
                                  std::size_t& decodedCount) {
    std::uint8_t decoded[kPieceBytes + 3];
    if (characters.size() > kPieceCharacters ||
        !base64Decode(characters.data(), characters.size(), decoded, sizeof decoded)) {
        return nullptr;
    }
    // Base64 padding is counted as data here: 12 characters give 9, and the cipher then gets 8.
    decodedCount = characters.size() / 4 * 3;
    return cipher.decrypt(decoded, static_cast<std::uint32_t>(decodedCount & ~std::size_t(3)), key.data(),
                          static_cast<std::uint32_t>(key.size()));
}

}  // namespace

RoleDataPad makeRoleDataPad(std::uint32_t seed) {
    RoleDataPad pad;
    std::uint32_t state = seed;
    for (std::uint8_t& byte : pad) {
        // Relies on unsigned arithmetic wrapping modulo 2^32. Seed 0 gives the results 38 and 7719
        // first, so the pad begins with 38 and 39 (7719 is 0x1E27).
        state = state * 214013u + 2531011u;
        byte = static_cast<std::uint8_t>((state >> 16) & 0x7FFF);
    }
    return pad;
}

std::string encodeRoleData(std::string_view text, const RoleDataKey& key, const RoleDataPad& pad) {
    if (text.empty() || text.size() > kMaximumLength) {
        return std::string();
    }
    BlockCipher cipher;
    std::string out;
    if (!appendEnciphered(cipher, pad.data(), pad.size(), key, out)) {
        return std::string();
    }
    std::uint8_t lengthBlock[8] = {};
    for (int i = 0; i < 4; ++i) {
        // Four bytes are enough because the size was checked against kMaximumLength; the upper
        // four stay zero. A size of 1000 is stored as E8 03 and six zero bytes.
        lengthBlock[i] = static_cast<std::uint8_t>(text.size() >> (8 * i));
    }
    if (!appendEnciphered(cipher, lengthBlock, sizeof lengthBlock, key, out)) {
        return std::string();
    }

    std::vector<std::uint8_t> masked(text.begin(), text.end());
    // Masking comes before the cut into pieces, so the 15-byte cycle runs on across piece borders
    // instead of restarting.
    applyMask(masked.data(), masked.size(), pad);
    for (std::size_t offset = 0; offset < masked.size(); offset += kPieceBytes) {
        if (!appendEnciphered(cipher, masked.data() + offset, std::min(kPieceBytes, masked.size() - offset),
                              key, out)) {
            return std::string();
        }
    }
    return out;
}

std::string decodeRoleData(std::string_view encoded, const RoleDataKey& key) {
    if (encoded.size() < kMinimumEncodedLength) {
        return std::string();
    }
    BlockCipher cipher;
    const std::uint32_t keyLength = static_cast<std::uint32_t>(key.size());
    // 24 characters decode to 18 bytes; the enciphered pad is the first 16.
    std::uint8_t decoded[18];
    (void)base64Decode(encoded.data(), kPadCharacters, decoded, sizeof decoded);
    const std::uint8_t* padBlock = cipher.decrypt(decoded, 16, key.data(), keyLength);
    if (padBlock == nullptr) {
        return std::string();
    }
    RoleDataPad pad;
    // Copied out because the cipher is used again for the length and the pieces before the pad is
    // needed.
    std::copy_n(padBlock, pad.size(), pad.begin());

    (void)base64Decode(encoded.data() + kPadCharacters, kLengthCharacters, decoded, 9);
    const std::uint8_t* lengthBlock = cipher.decrypt(decoded, 8, key.data(), keyLength);
    if (lengthBlock == nullptr) {
        return std::string();
    }
    std::uint64_t length = 0;
    for (int i = 7; i >= 0; --i) {
        length = length << 8 | lengthBlock[i];
    }
    const std::size_t pieceCharacters = encoded.size() - kHeaderCharacters;
    // With 48 characters in all, 12 are left for pieces and hold at most 9 bytes, so a length of
    // 10 is refused. All eight length bytes were read, so nonzero upper bytes from a wrong key
    // fail here too.
    if (length < 1 || length > kMaximumLength || length > pieceCharacters / 4 * 3) {
        return std::string();
    }

    // The loop copies whole deciphered pieces, so the last one may run past length; the extra room
    // takes that overrun.
    std::vector<std::uint8_t> buffer(length + BlockCipher::kMaxDataLength, 0);
    std::size_t offset = 0;
    for (std::size_t position = kHeaderCharacters; position < encoded.size() && offset < length;) {
        const std::size_t take = std::min(kPieceCharacters, encoded.size() - position);
        std::size_t decodedCount = 0;
        const std::uint8_t* piece = decipherPiece(cipher, encoded.substr(position, take), key, decodedCount);
        if (piece == nullptr) {
            return std::string();
        }
        std::copy_n(piece, decodedCount & ~std::size_t(3), buffer.begin() + offset);
        offset += decodedCount;
        position += take;
    }
    applyMask(buffer.data(), length, pad);
    const auto end = std::find(buffer.begin(), buffer.begin() + length, 0);
    return std::string(buffer.begin(), end);
}

RoleDataKey deviceRoleDataKey() {
    // Zeroed first, so bytes that computeDeviceCode leaves unwritten have a fixed value and the
    // key stays repeatable.
    RoleDataKey key{};
    (void)computeDeviceCode(key.data());
    return key;
}

std::string roleDataEncode(std::string_view text, std::int64_t now) {
    return encodeRoleData(text, deviceRoleDataKey(), makeRoleDataPad(static_cast<std::uint32_t>(now)));
}

std::string roleDataDecode(std::string_view encoded) { return decodeRoleData(encoded, deviceRoleDataKey()); }
