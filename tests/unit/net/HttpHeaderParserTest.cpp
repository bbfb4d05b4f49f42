// The response-header reader fed as libcurl feeds it (one line per chunk): blocks, interim 100 blocks,
// blocks after a body, trailers, the status and size rules, odd quotes, and the size limit.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "Classes/Common/net/HttpHeaderParser.h"

namespace {

using Result = HttpHeaderParser::Result;

// Feeds the text line by line (each line with its CR LF); returns the last result.
Result FeedLines(HttpHeaderParser& parser, const std::string& text) {
    // Also the answer for an empty text, for which the loop never runs.
    Result last = Result::kPending;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        // The CR LF stays with its line, because the parser finds the end of a block by it. Text
        // after the last break is fed as it is.
        end = end == std::string::npos ? text.size() : end + 2;
        last = parser.Feed(std::string_view(text).substr(start, end - start));
        start = end;
    }
    // Results of earlier lines are dropped, so a caller sees what the final line, usually the
    // blank one, led to.
    return last;
}

// One header block and what the parser must make of it. The name becomes part of the test's name,
// so it may hold only letters, digits and underscores.
struct BlockCase {
    const char* name;
    const char* block;
    Result result;
    long status;
    int32_t size;
};

class BlockTest : public ::testing::TestWithParam<BlockCase> {};

TEST_P(BlockTest, ParsesStatusAndSize) {
    const BlockCase& row = GetParam();
    HttpHeaderParser parser(1 << 16);
    EXPECT_EQ(FeedLines(parser, row.block), row.result);
    EXPECT_EQ(parser.status(), row.status);
    // An announced size has a meaning only for a finished block; in the other rows the size column
    // is not compared.
    if (row.result == Result::kBlock) {
        EXPECT_EQ(parser.announcedSize(), row.size);
    }
}

// Without a length the size is 0, or -1 when Transfer-Encoding is present; a Content-Length wins
// over both. The name is matched by exact case, so "content-length: 42" still gives 0. Lengths
// outside 32 bits stop at the nearest limit: -99999999999 becomes -2147483648. A first line
// without a space has no status and makes the block bad, while blank lines alone leave the parser
// waiting.
INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockTest,
    ::testing::Values(
        BlockCase{"Length", "HTTP/1.1 200 OK\r\nContent-Length: 42\r\n\r\n", Result::kBlock, 200, 42},
        BlockCase{"Chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", Result::kBlock, 200, -1},
        BlockCase{"LowerCaseLength", "HTTP/1.1 200 OK\r\ncontent-length: 42\r\n\r\n", Result::kBlock, 200, 0},
        BlockCase{"LengthWinsOverChunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: x\r\nContent-Length: 7\r\n\r\n",
                  Result::kBlock, 200, 7},
        BlockCase{"HugeLength", "HTTP/1.1 200 OK\r\nContent-Length: 123456789012345678901234\r\n\r\n",
                  Result::kBlock, 200, 2147483647},
        BlockCase{"NegativeLength", "HTTP/1.1 200 OK\r\nContent-Length: -99999999999\r\n\r\n", Result::kBlock, 200,
                  -2147483647 - 1},
        BlockCase{"NoReason", "HTTP/1.1 404\r\n\r\n", Result::kBlock, 404, 0},
        BlockCase{"Interim", "HTTP/1.1 100 Continue\r\n\r\n", Result::kInterim, 100, 0},
        BlockCase{"NoBlank", "HTTP/1.1\r\nX:1\r\n\r\n", Result::kBadBlock, 0, 0},
        BlockCase{"JustTheEnd", "\r\n\r\n", Result::kPending, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A status too long for the type stops at its largest value instead of wrapping to a number that
// could pass for a real status.
TEST(HttpHeaderParserTest, HugeStatusSaturates) {
    HttpHeaderParser parser(1 << 16);
    FeedLines(parser, "HTTP/1.1 99999999999999999999999 X\r\n\r\n");
    EXPECT_EQ(parser.status(), std::numeric_limits<long>::max());
}

TEST(HttpHeaderParserTest, HeadersKeepTheirCaseAndTheLaterDuplicateWins) {
    HttpHeaderParser parser(1 << 16);
    ASSERT_EQ(FeedLines(parser, "HTTP/1.1 200 OK\r\nX-A:  one \r\nx-a: lower\r\nX-A: two\r\nNoColon\r\n"
                                "Empty:\r\nColon: a:b\r\n\r\n"),
              Result::kBlock);
    // Blanks around a value are removed, the name ends at the first colon (so "a:b" stays whole),
    // and a line without a colon is dropped. Names that differ in case are separate entries; the
    // same name again replaces the value.
    const std::map<std::string, std::string> expected = {
        {"X-A", "two"}, {"x-a", "lower"}, {"Empty", ""}, {"Colon", "a:b"}};
    EXPECT_EQ(parser.headers(), expected);
}

TEST(HttpHeaderParserTest, OddQuotesJoinLinesUpToTheNextUnquotedBreak) {
    HttpHeaderParser parser(1 << 16);
    ASSERT_EQ(FeedLines(parser, "HTTP/1.1 200 OK\r\nX-Q: \"a\r\nX-B: b\"\r\nX-C: it's\r\nX-D: 'd\r\n\r\n"),
              Result::kBlock);
    // A line break between quotes does not end a header. The double quote opened in X-Q closes
    // after "b", so X-B becomes part of that value. The apostrophe in "it's" opens a quote that
    // ends at the one before "d", which swallows X-D in the same way. The quote characters stay in
    // the value.
    const std::map<std::string, std::string> expected = {{"X-Q", "\"a\r\nX-B: b\""},
                                                         {"X-C", "it's\r\nX-D: 'd"}};
    EXPECT_EQ(parser.headers(), expected);
}

TEST(HttpHeaderParserTest, InterimBlockGivesWayToTheFinalOne) {
    HttpHeaderParser parser(1 << 16);
    EXPECT_EQ(FeedLines(parser, "HTTP/1.1 100 Continue\r\n\r\n"), Result::kInterim);
    // An interim block does not count as the response's headers, so the next block is read with no
    // call in between.
    EXPECT_FALSE(parser.headersComplete());
    EXPECT_EQ(FeedLines(parser, "HTTP/1.1 201 Created\r\nA: 1\r\n\r\n"), Result::kBlock);
    EXPECT_EQ(parser.status(), 201);
    EXPECT_TRUE(parser.headersComplete());
}

TEST(HttpHeaderParserTest, OnlyAStatusLineOpensTheNextBlock) {
    HttpHeaderParser parser(1 << 16);
    // Transfer-Encoding serves as the marker below: it must survive the trailers and be gone after
    // the redirect's block.
    ASSERT_EQ(FeedLines(parser, "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"), Result::kBlock);
    // Trailers after the chunked body leave the parsed block alone.
    EXPECT_FALSE(parser.OpensNewBlock("X-Trailer: done\r\n"));
    // Ignored up to and including the blank line, which must not be taken for the end of another
    // block.
    EXPECT_EQ(FeedLines(parser, "X-Trailer: done\r\n\r\n"), Result::kIgnored);
    EXPECT_EQ(parser.headers().count("Transfer-Encoding"), 1u);
    EXPECT_EQ(parser.status(), 200);
    // A redirect's block followed by the next response.
    EXPECT_TRUE(parser.OpensNewBlock("HTTP/1.1 302 Found\r\n"));
    EXPECT_EQ(FeedLines(parser, "HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\n"), Result::kBlock);
    EXPECT_EQ(parser.headers().count("Transfer-Encoding"), 0u) << "the new block replaces the old headers";
    EXPECT_EQ(parser.status(), 302);
    // libcurl takes the status line's protocol name in any case.
    EXPECT_TRUE(parser.OpensNewBlock("http/1.1 200 OK\r\n"));
    EXPECT_EQ(FeedLines(parser, "http/1.1 200 OK\r\nNew: 1\r\n\r\n"), Result::kBlock);
    EXPECT_EQ(parser.status(), 200);
}

TEST(HttpHeaderParserTest, FirstDataOfANewTransferOpensANewBlock) {
    HttpHeaderParser parser(1 << 16);
    ASSERT_EQ(FeedLines(parser, "HTTP/1.1 200 OK\r\nOld: 1\r\n\r\n"), Result::kBlock);
    // Starting a transfer erases nothing by itself; the old headers go when the first chunk of the
    // new response is fed.
    parser.StartTransfer();
    EXPECT_EQ(parser.headers().count("Old"), 1u) << "readable until the next transfer's data";
    EXPECT_TRUE(parser.OpensNewBlock("HtTp/1.1 404 Not Found\r\n"));
    EXPECT_EQ(FeedLines(parser, "HtTp/1.1 404 Not Found\r\n\r\n"), Result::kBlock);
    EXPECT_EQ(parser.headers().count("Old"), 0u);
    EXPECT_EQ(parser.status(), 404);
    // Only the first chunk of the transfer counts as its start.
    EXPECT_FALSE(parser.OpensNewBlock("X-Trailer: 1\r\n"));
}

TEST(HttpHeaderParserTest, FailedTransferStartsTheNextBlockAfresh) {
    HttpHeaderParser parser(1 << 16);
    FeedLines(parser, "HTTP/1.1 200 OK\r\nOld: 1\r\n\r\n");
    // After a failed transfer, the new block must hold its own headers and none of the earlier
    // ones, even though both have the same status line.
    parser.ForgetBody();
    parser.StartTransfer();
    FeedLines(parser, "HTTP/1.1 200 OK\r\nNew: 1\r\n\r\n");
    EXPECT_EQ(parser.headers().count("Old"), 0u);
    EXPECT_EQ(parser.headers().count("New"), 1u);
}

TEST(HttpHeaderParserTest, BlockBeyondTheLimitIsBad) {
    HttpHeaderParser parser(64);
    EXPECT_EQ(parser.Feed("HTTP/1.1 200 OK\r\n"), Result::kPending);
    EXPECT_EQ(parser.Feed("X-Long: " + std::string(60, 'a') + "\r\n"), Result::kBadBlock);
    EXPECT_FALSE(parser.headersComplete());
}

TEST(HttpHeaderParserTest, TextAfterANulIsIgnored) {
    HttpHeaderParser parser(1 << 16);
    // The length is given because the constructor would otherwise stop at the NUL: 17 + 6 + 7 + 2
    // = 32 bytes. The whole block goes in as one chunk.
    const std::string block("HTTP/1.1 200 OK\r\nA: 1\r\nB\0: 2\r\n\r\n", 32);
    // The blank line lies behind the NUL and still completes the block, so the end is looked for
    // in all the bytes, while the headers are read only up to the NUL and just A remains.
    ASSERT_EQ(parser.Feed(block), Result::kBlock);
    EXPECT_EQ(parser.headers().size(), 1u);
}

}  // namespace
