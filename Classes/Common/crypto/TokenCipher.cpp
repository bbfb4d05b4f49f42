// Decoding takes the ciphertext as exactly the bytes that the token's characters encode (6 bits each), so
// a token whose enciphered block ends in zero bytes still decodes. Tokens read by the older rule (the
// decoded bytes up to the last non-zero one, which loses such tokens) are still accepted: when the exact
// bytes fail, that reading is tried too, so every token that decoded before still decodes to its text.
#include "Classes/Common/crypto/TokenCipher.h"

#include <vector>

#include "Classes/Common/crypto/Base64.h"
#include "Classes/Common/crypto/Md5.h"
#include "Classes/Common/crypto/Rc4.h"
#include "Classes/Common/util/StringFormat.h"

namespace {

constexpr std::size_t kPrefixLength = 10;
constexpr std::size_t kExpiryLength = 10;
constexpr std::size_t kCheckLength = 16;
constexpr std::size_t kPlainHeaderLength = kExpiryLength + kCheckLength;

struct TokenKeys {
    std::string streamHalf;
    std::string checkHalf;
};

TokenKeys deriveKeys(std::string_view key) {
    const std::string keyDigest = md5Hex(key);
    return TokenKeys{md5Hex(keyDigest.substr(0, 16)), md5Hex(keyDigest.substr(16, 16))};
}

std::string rc4KeyFor(const TokenKeys& keys, std::string_view prefix) {
    return keys.streamHalf + md5Hex(keys.streamHalf + std::string(prefix));
}

std::string checkOf(std::string_view payload, const TokenKeys& keys) {
    return md5Hex(std::string(payload) + keys.checkHalf).substr(0, kCheckLength);
}

void applyRc4(const std::string& rc4Key, std::string& bytes) {
    Rc4(rc4Key.data(), rc4Key.size()).apply(bytes.data(), bytes.size());
}

// The expiry field read as atoi reads it (white space, a sign, digits), limited to its 10 bytes and
// clamped to 32 bits as the original platform's atoi clamps.
std::int32_t readExpiryField(std::string_view field) {
    std::size_t i = 0;
    while (i < field.size() && (field[i] == ' ' || (field[i] >= '\t' && field[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-')) {
        negative = field[i] == '-';
        ++i;
    }
    std::int64_t value = 0;
    for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) {
        value = value * 10 + (field[i] - '0');
    }
    value = negative ? -value : value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<std::int32_t>(value);
}

// Deciphers one candidate ciphertext; true with the text when the block is long enough, unexpired and
// passes its check.
bool openPlainBlock(std::string block, const std::string& rc4Key, const TokenKeys& keys, std::int32_t now,
                    std::string& text) {
    applyRc4(rc4Key, block);
    if (block.size() < kPlainHeaderLength) {
        return false;
    }
    const std::int32_t expiry = readExpiryField(std::string_view(block).substr(0, kExpiryLength));
    if (expiry != 0 && static_cast<std::int32_t>(static_cast<std::uint32_t>(expiry) -
                                                 static_cast<std::uint32_t>(now)) <= 0) {
        return false;
    }
    const std::string_view payload = std::string_view(block).substr(kPlainHeaderLength);
    if (block.compare(kExpiryLength, kCheckLength, checkOf(payload, keys)) != 0) {
        return false;
    }
    text.assign(payload);
    return true;
}

std::string encodeTokenString(std::string_view text, const TokenKeys& keys, std::int32_t expiry,
                              std::int32_t now) {
    const std::string prefix =
        md5Hex(formatString("0.0001 %ld", static_cast<long>(now))).substr(32 - kPrefixLength);
    const std::int32_t expiryField =
        expiry == 0 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int64_t(now) + expiry));
    std::string block = formatString("%010d", expiryField) + checkOf(text, keys) + std::string(text);
    applyRc4(rc4KeyFor(keys, prefix), block);
    std::string base64;
    base64Encode(block.data(), block.size(), base64);
    return prefix + base64.substr(0, base64.find('='));
}

std::string decodeTokenString(std::string_view token, const TokenKeys& keys, std::int32_t now) {
    if (token.size() < kPrefixLength) {
        return std::string();
    }
    const std::string_view prefix = token.substr(0, kPrefixLength);
    std::string characters(token.substr(kPrefixLength));
    const std::size_t encodedBytes = characters.size() * 6 / 8;
    characters.append((4 - characters.size() % 4) % 4, '=');
    std::vector<std::uint8_t> decoded(characters.size() / 4 * 3);
    (void)base64Decode(characters.data(), characters.size(), decoded.data(), decoded.size());

    const std::string rc4Key = rc4KeyFor(keys, prefix);
    std::string text;
    const std::string exact(decoded.begin(), decoded.begin() + encodedBytes);
    if (openPlainBlock(exact, rc4Key, keys, now, text)) {
        return text;
    }
    std::size_t end = decoded.size();
    while (end > 0 && decoded[end - 1] == 0) {
        --end;
    }
    const std::string olderReading(decoded.begin(), decoded.begin() + end);
    if (olderReading != exact && openPlainBlock(olderReading, rc4Key, keys, now, text)) {
        return text;
    }
    return std::string();
}

std::string mapCharacters(std::string text, char from1, char to1, char from2, char to2) {
    for (char& c : text) {
        if (c == from1) {
            c = to1;
        } else if (c == from2) {
            c = to2;
        }
    }
    return text;
}

std::string_view zeroTerminated(const char* text) {
    return text == nullptr ? std::string_view() : std::string_view(text);
}

}  // namespace

std::string cryptTokenString(std::string_view text, std::string_view key, bool encode, std::int32_t expiry,
                             std::int64_t now) {
    const TokenKeys keys = deriveKeys(key);
    const auto now32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(now));
    return encode ? encodeTokenString(text, keys, expiry, now32) : decodeTokenString(text, keys, now32);
}

std::string encodeToken(const char* text, const char* key, std::int32_t expiry, std::int64_t now) {
    return mapCharacters(cryptTokenString(zeroTerminated(text), zeroTerminated(key), true, expiry, now), '/',
                         '-', '+', ',');
}

std::string decodeToken(const char* token, const char* key, std::int64_t now) {
    const std::string standard = mapCharacters(std::string(zeroTerminated(token)), '-', '/', ',', '+');
    return cryptTokenString(standard, zeroTerminated(key), false, 0, now);
}
