// Parsing follows the block's own layout: the status is the number after the first blank of the status
// line, the header lines are cut at CR LF outside quotes (splitQuoted), so a line with an odd number of
// quotes runs on into the next one.
#include "Classes/Common/net/HttpHeaderParser.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <vector>

#include "Classes/Common/util/TextUtility.h"

namespace {

constexpr std::string_view kBlockEnd = "\r\n\r\n";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kBlanks = "\t\n\r ";

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(kBlanks);
    return text.substr(first, last - first + 1);
}

// atoi's reading (blanks, a sign, digits) without its overflow: the result saturates at T's limits.
template <class T>
T saturatedNumber(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // The magnitude of T's minimum is its maximum plus one.
    const unsigned long long maximum = static_cast<unsigned long long>(std::numeric_limits<T>::max());
    const unsigned long long limit = negative ? maximum + 1 : maximum;
    unsigned long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + static_cast<unsigned long long>(text[i] - '0');
        if (value >= limit) {
            value = limit;
            break;
        }
    }
    if (!negative) return static_cast<T>(value);
    return value > maximum ? std::numeric_limits<T>::min() : static_cast<T>(-static_cast<T>(value));
}

}  // namespace

long HttpHeaderParser::ParseStatusNumber(std::string_view text) { return saturatedNumber<long>(text); }

int32_t HttpHeaderParser::ParseLength(std::string_view text) { return saturatedNumber<int32_t>(text); }

bool HttpHeaderParser::OpensNewBlock(std::string_view chunk) const {
    if (!_headersComplete) return false;
    if (_transferStarted) return true;
    const std::string_view prefix = chunk.substr(0, 5);
    return prefix.size() == 5 && std::equal(prefix.begin(), prefix.end(), "HTTP/", [](char c, char upper) {
               return std::toupper(static_cast<unsigned char>(c)) == upper;
           });
}

HttpHeaderParser::Result HttpHeaderParser::Feed(std::string_view chunk) {
    const bool opens = OpensNewBlock(chunk);
    _transferStarted = false;
    if (_headersComplete) {
        if (!opens) return Result::kIgnored;
        _text.clear();
        _headersComplete = false;
        _headers.clear();
    }
    if (chunk.size() > _maxBlockBytes - std::min(_maxBlockBytes, _text.size())) {
        _text.clear();
        return Result::kBadBlock;
    }
    _text.append(chunk);
    if (_text.size() <= kBlockEnd.size() || _text.compare(_text.size() - kBlockEnd.size(), kBlockEnd.size(), kBlockEnd) != 0) {
        return Result::kPending;
    }
    return ParseBlock();
}

HttpHeaderParser::Result HttpHeaderParser::ParseBlock() {
    const std::string_view block = _text;
    const size_t lineEnd = block.find(kLineEnd);
    if (lineEnd == std::string_view::npos) return Result::kBadBlock;
    const size_t blank = block.find(' ');
    // The status text runs from after the first blank (the block's start without one) to the first CR LF
    // (the block's end when the blank lies beyond it).
    const size_t from = blank == std::string_view::npos ? 0 : blank + 1;
    const std::string_view status = blank != std::string_view::npos && blank > lineEnd
                                        ? block.substr(from)
                                        : block.substr(from, lineEnd - from);
    _status = ParseStatusNumber(trimmed(status));
    if (_status == 100) {
        _text.clear();
        return Result::kInterim;
    }
    if (blank == std::string_view::npos) {
        _text.clear();
        return Result::kBadBlock;
    }
    _headersComplete = true;
    _headers.clear();
    std::string_view fields = block.substr(lineEnd + kLineEnd.size());
    fields = fields.substr(0, fields.find('\0'));
    std::vector<std::string> lines;
    splitQuoted(fields, &lines, kLineEnd);
    for (const std::string& line : lines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        _headers[line.substr(0, colon)] = std::string(trimmed(std::string_view(line).substr(colon + 1)));
    }
    const auto length = _headers.find("Content-Length");
    if (length != _headers.end()) {
        _size = ParseLength(length->second);
    } else {
        _size = _headers.count("Transfer-Encoding") != 0 ? -1 : 0;
    }
    _text.clear();
    return Result::kBlock;
}
