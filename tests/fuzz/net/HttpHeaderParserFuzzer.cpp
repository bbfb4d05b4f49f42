// Fuzz target of the response-header reader, fed the way libcurl's header callback feeds it: the input is
// cut after every LF into chunks (header lines, possibly several blocks, trailers and junk); the first
// byte chooses the block-size limit. Checks the reader's own promises on every chunk.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "Classes/Common/net/HttpHeaderParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    HttpHeaderParser parser(16 + static_cast<size_t>(data[0]) * 16);
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        const std::string_view chunk = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
        rest.remove_prefix(chunk.size());
        const bool opens = parser.OpensNewBlock(chunk);
        const HttpHeaderParser::Result result = parser.Feed(chunk);
        // A chunk after a parsed block either opens the next block or is ignored, never mixed into it.
        if (result == HttpHeaderParser::Result::kIgnored && opens) abort();
        if (result == HttpHeaderParser::Result::kBlock && !parser.headersComplete()) abort();
        if (result == HttpHeaderParser::Result::kInterim && parser.status() != 100) abort();
        // The size is that of the last parsed block; the headers of a block still being gathered are empty.
        if (result == HttpHeaderParser::Result::kBlock && parser.announcedSize() < -1 &&
            parser.headers().count("Content-Length") == 0) {
            abort();
        }
    }
    return 0;
}
