// The substitution tables of the message codec and the tables derived from them, all fixed at compile time.
// The table values live in MsgCodecTables.inc, which the Python reference codec reads as well, so both
// ends of the protocol use one copy. The rule the pair must keep (decode undoes encode under the
// complement) is checked here by static_assert, so a damaged table file does not build.
#pragma once

#include <cstdint>

namespace msgcodec {

struct SubstitutionTables {
    uint8_t encode[256];
    uint8_t decode[256];
};

inline constexpr SubstitutionTables kSubstitutionTables = {
#include "Classes/Common/protocol/MsgCodecTables.inc"
};

constexpr bool IsPermutation(const uint8_t (&table)[256]) {
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i) {
        if (seen[table[i]]) {
            return false;
        }
        seen[table[i]] = true;
    }
    return true;
}

constexpr bool DecodeUndoesEncode(const SubstitutionTables& t) {
    for (int b = 0; b < 256; ++b) {
        if (static_cast<uint8_t>(~t.decode[t.encode[b]]) != b) {
            return false;
        }
    }
    return true;
}

static_assert(IsPermutation(kSubstitutionTables.encode), "the encode table must be a permutation of 0..255");
static_assert(DecodeUndoesEncode(kSubstitutionTables),
              "the decode table must satisfy NOT decode[encode[b]] == b for every byte b");

struct ByteTable {
    uint8_t at[256];
};

// The decoder's substitution with the complement folded in: restore[b] == NOT decode[b].
constexpr ByteTable MakeRestoreTable() {
    ByteTable t{};
    for (int b = 0; b < 256; ++b) {
        t.at[b] = static_cast<uint8_t>(~kSubstitutionTables.decode[b]);
    }
    return t;
}
inline constexpr ByteTable kRestoreTable = MakeRestoreTable();

// prefixXor[r] == 0 ^ 1 ^ ... ^ (r - 1). The rolling key at payload position i is the start key XOR
// prefixXor[i % 256] (a full run of 256 indices XORs to 0), which turns the key walk into a lookup.
constexpr ByteTable MakePrefixXorTable() {
    ByteTable t{};
    uint8_t acc = 0;
    for (int r = 0; r < 256; ++r) {
        t.at[r] = acc;
        acc = static_cast<uint8_t>(acc ^ r);
    }
    return t;
}
inline constexpr ByteTable kPrefixXorTable = MakePrefixXorTable();

}  // namespace msgcodec
