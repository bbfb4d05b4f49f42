// Text helpers of the utility module: the quote-aware splitter and the key=value reader built on it,
// search and replace, hexadecimal in both directions, a byte search, and XML entity escaping.
// All take byte strings and keep no state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

// Cuts `text` at every `delimiter` that lies outside quotes and returns the number of pieces; appends
// the pieces, trimmed of tabs, line feeds, carriage returns and spaces, to `pieces` when it is given.
// A delimiter is inside quotes when the double quotes or the apostrophes counted since the last cut are
// odd. An empty text gives 0; a text without the delimiter, or an empty delimiter, gives 1 piece.
int splitQuoted(std::string_view text, std::vector<std::string>* pieces, std::string_view delimiter);

// Reads the pieces of splitQuoted as key=value pairs into `values` (a later key replaces an earlier one):
// the key is the text before the first '=' (pieces with an empty key are skipped); a value of two or more
// characters enclosed in one kind of quote loses the quotes; a piece without '=' is a key with an empty
// value. Returns the piece count.
int parseKeyValues(std::string_view text, std::map<std::string, std::string>& values,
                   std::string_view delimiter);

// A copy of `text` with each occurrence of `search`, left to right, replaced; an empty search changes
// nothing.
std::string replaceAll(std::string_view text, std::string_view search, std::string_view replacement);

// Two hexadecimal digits per byte, high nibble first. False (output untouched) when length is below 1.
bool bytesToHex(const void* data, int length, std::string& out, bool upperCase);

// Decodes hexadecimal digit pairs, after a leading "0x"/"0X" when the text is longer than 2. `count` gives
// the capacity of `out` and receives the decoded size (0 for a null or odd-length text). False for a null
// or odd-length text, a capacity below the decoded size (count then says what is needed), or a character
// that is no hexadecimal digit.
bool hexToBytes(const char* text, std::uint8_t* out, std::size_t& count);

// The first index at or after `start` where `pattern` occurs in `data`, or -1. A pattern length of 0
// means the pattern is a zero-terminated text.
long findBytes(const void* data, std::size_t length, const void* pattern, std::size_t patternLength,
               std::size_t start);

// Replaces ", ', &, <, >, CR, LF and tab by their entities (in place).
void xmlEscape(std::string& text);
// Replaces &#<decimal>; and the entities quot, amp, lt, gt, apos and nbsp (in place); others stay.
void xmlUnescape(std::string& text);
