// The role-data cipher: a text becomes a printable base64 text that only a machine with the same device
// code turns back into the text. The text is masked with a 16-byte random pad (pad bytes 0-14 in turn),
// and the pad, the text's length and the masked text (in 504-byte pieces) are enciphered with the block
// cipher under the device code and written in base64. There is no check value: a wrong key shows only as
// a length that makes no sense.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

using RoleDataKey = std::array<std::uint8_t, 42>;  // the device code buffer
using RoleDataPad = std::array<std::uint8_t, 16>;

// The pad drawn as the original platform's C run time draws it after srand(seed): 16 calls of its rand()
// (state = state * 214013 + 2531011, result (state >> 16) & 0x7fff), the low byte of each. The process-wide
// generator is not touched.
RoleDataPad makeRoleDataPad(std::uint32_t seed);

// The encoded form of the text's bytes; "" for an empty text or one longer than 2^31 - 1 bytes, and
// "" whenever the block cipher gives no output (it cannot for these sizes; every result is checked).
// The key and pad are the caller's, so tests and fuzzers run it without the machine's device code.
std::string encodeRoleData(std::string_view text, const RoleDataKey& key, const RoleDataPad& pad);
// The text, up to its first zero byte; "" for a text of fewer than 40 characters, a length outside
// 1 to 2^31 - 1 or beyond what the characters can hold, or any block (pad, length, piece) that the
// base64 decoder or the cipher refuses.
std::string decodeRoleData(std::string_view encoded, const RoleDataKey& key);

// This machine's key: the device code (whatever computeDeviceCode leaves, also when it fails).
RoleDataKey deviceRoleDataKey();
// The scripts' forms: this machine's key, and for encoding the pad seeded with the low 32 bits of `now`
// (calendar seconds), so that two encodings within one second are equal.
std::string roleDataEncode(std::string_view text, std::int64_t now);
std::string roleDataDecode(std::string_view encoded);
