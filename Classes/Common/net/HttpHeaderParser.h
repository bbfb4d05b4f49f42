// The response-header reader of an HTTP transfer, without a libcurl handle: it is fed the header
// callback's chunks (one header line each, as libcurl delivers them), gathers one response block up to
// its empty line and parses it into the status, the headers (keys exactly as received, a later duplicate
// replacing an earlier one) and the announced size.
//
// Rules that are easy to get wrong: a "100" block is dropped and its successor parsed in its place; data
// that arrives after a parsed block opens a new block only when it is a status line ("HTTP/..." in any
// case, as libcurl takes it) or the first data of a new transfer, so chunked trailers never throw the
// parsed block away; a block longer than the limit is an error.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

class HttpHeaderParser {
public:
    enum class Result {
        kPending,   // the chunk was taken; the block is not complete yet
        kInterim,   // a complete 100 block, dropped
        kBlock,     // a block was parsed: status(), headers() and announcedSize() describe it
        kIgnored,   // data after a parsed block that is no status line (trailers)
        kBadBlock,  // a complete block without a status line, or one beyond the size limit ("error data")
    };

    explicit HttpHeaderParser(size_t maxBlockBytes) : _maxBlockBytes(maxBlockBytes) {}

    // Forgets a half-gathered block (a new transfer starts; its first data opens a new block). The last
    // parsed block stays readable until then.
    void StartTransfer() {
        _text.clear();
        _transferStarted = true;
    }
    // True when the chunk ends the body phase of a parsed block and opens the next block: the caller then
    // drops what it kept of the previous block's body.
    bool OpensNewBlock(std::string_view chunk) const;
    // The transfer failed: no body follows the parsed block (whose values stay readable).
    void ForgetBody() { _headersComplete = false; }
    Result Feed(std::string_view chunk);

    // A block was parsed and its body may follow (survives the end of a transfer, as do the values below).
    bool headersComplete() const { return _headersComplete; }
    long status() const { return _status; }
    const std::map<std::string, std::string>& headers() const { return _headers; }
    // Content-Length (saturated to 32 bits), -1 with Transfer-Encoding and no Content-Length, else 0.
    int32_t announcedSize() const { return _size; }

    // The parts of a block, public for the fuzzer and tests: the number at the start of text after
    // leading blanks, saturated to the range of T (no digits: 0).
    static long ParseStatusNumber(std::string_view text);
    static int32_t ParseLength(std::string_view text);

private:
    Result ParseBlock();

    size_t _maxBlockBytes;
    std::string _text;
    bool _headersComplete = false;
    bool _transferStarted = false;  // no data of the current transfer has arrived yet
    long _status = 0;
    std::map<std::string, std::string> _headers;
    int32_t _size = 0;
};
