/*
 * Tests CHttpResponseParser by feeding raw response bytes through a helper that works like the
 * socket layer: it feeds fixed-size pieces, calls beginBody when the header ends, stops at
 * completion and notes how many bytes were left unread. The cases cover body framing by length and
 * by chunks at every piece size, header collection, malformed input, size caps and a connection
 * closing before the end.
 */
#include <gtest/gtest.h>

#include "net/http_response_parser.h"
#include "net/net_errors.h"

namespace vantrel {
namespace {

// Keeps the parser itself alongside the results, so tests can still ask it for the status code and
// headers and call finish after parse returns.
struct Parsed {
    int error = 0;
    CHttpResponseParser::State state = CHttpResponseParser::kNotStarted;
    std::string body;
    size_t left = 0;  // bytes not taken (they belong to a later response)
    CHttpResponseParser parser;
};

// Feeds `bytes` in pieces of `piece` bytes, choosing the body framing when
// the header is complete, as the socket layer does.
void parse(Parsed& out, const std::string& bytes, size_t piece,
           CHttpResponseParser::CLimits limits = {}) {
    out.parser.start(limits);
    // Appends each delivered body slice and returns 0 on every call.
    auto sink = [&out](const char* data, size_t size) {
        out.body.append(data, size);
        return 0;
    };
    size_t pos = 0;
    while (pos < bytes.size()) {
        size_t size = std::min(piece, bytes.size() - pos);
        size_t offset = 0;
        // A feed may take fewer bytes than it was given, so the rest of the piece is fed again
        // from offset, after beginBody when the header ended inside the piece.
        while (offset < size) {
            size_t used = 0;
            out.error = out.parser.feed(bytes.data() + pos + offset, size - offset, used, sink);
            offset += used;
            if (out.error != 0) return;
            // Checked after every feed, so beginBody runs before any body byte of the same piece
            // is fed.
            if (out.parser.state() == CHttpResponseParser::kHeaderDone) {
                out.error = out.parser.beginBody();
                if (out.error != 0) return;
            }
            if (out.parser.state() == CHttpResponseParser::kComplete) {
                out.state = out.parser.state();
                // Counts what follows the completed response; with Content-Length 2 and body
                // "hello" this is 3, the "llo".
                out.left = bytes.size() - pos - offset;
                return;
            }
            if (used == 0) break;
        }
        pos += size;
    }
    // When the bytes run out first, the state reached is kept, and ACloseBeforeTheEndIsAnError
    // passes that half-read parser to finish.
    out.state = out.parser.state();
}

struct BodyCase {
    const char* name;
    std::string response;
    std::string body;
    size_t left;
};

// Each response is fed in pieces of 1, 2, 3, 7 and 4096 bytes, so header lines, chunk sizes,
// extensions and every CR LF get split at every place and must still give the same body.
TEST(ResponseParser, ReadsBodiesWhateverThePieceSizes) {
    // In the last case both headers are present and Content-Length frames the body, so "xyz" is
    // read as three raw bytes and not as a chunk size line.
    const BodyCase cases[] = {
        {"known length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", "hello", 0},
        {"bytes beyond the length stay", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhello", "he",
         3},
        {"empty known length", "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", "", 0},
        {"five-byte chunk",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n", "abcde",
         0},
        {"empty chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", "", 0},
        {"chunks with extensions and trailers",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "3;name=value\r\nabc\r\nA\r\n0123456789\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n",
         "abc0123456789", 0},
        {"length wins over chunked",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 3\r\n\r\nxyz", "xyz", 0},
    };
    for (const BodyCase& c : cases) {
        for (size_t piece : {size_t(1), size_t(2), size_t(3), size_t(7), size_t(4096)}) {
            SCOPED_TRACE(std::string(c.name) + ", pieces of " + std::to_string(piece));
            Parsed out;
            parse(out, c.response, piece);
            EXPECT_EQ(out.error, 0);
            EXPECT_EQ(out.state, CHttpResponseParser::kComplete);
            EXPECT_EQ(out.body, c.body);
            EXPECT_EQ(out.left, c.left);
            EXPECT_EQ(out.parser.statusCode(), 200);
            EXPECT_EQ(out.parser.finish(), 0);
        }
    }
}

TEST(ResponseParser, CollectsHeaders) {
    Parsed out;
    parse(out,
          "HTTP/1.1 404 Not Found\r\nX-Same: a\r\nContent-LENGTH:   1\r\nx-same: b\r\n"
          "X-Folded: one\r\n\ttwo\r\n\r\n!",
          5);
    ASSERT_EQ(out.error, 0);
    // The status code comes from the digits after the version, whatever the reason text after it.
    EXPECT_EQ(out.parser.statusCode(), 404);
    // Same names are joined without a separator; folded lines continue a value.
    EXPECT_EQ(*out.parser.header("x-same"), "ab");
    EXPECT_EQ(*out.parser.header("x-folded"), "onetwo");
    // Lookup ignores name case, and the spaces after the colon are not part of the value.
    EXPECT_EQ(*out.parser.header("content-length"), "1");
    EXPECT_EQ(out.body, "!");
}

struct ErrorCase {
    const char* name;
    std::string response;
    int error;
};

TEST(ResponseParser, RejectsMalformedResponses) {
    // A line with no colon gets the same error as an empty name, and a response with neither
    // Content-Length nor Transfer-Encoding is refused instead of being read until close.
    const ErrorCase cases[] = {
        {"no status code", "HTTP/1.1\r\nContent-Length: 0\r\n\r\n", net_error::kBadStatusLine},
        {"status without digits", "HTTP/1.1 OK\r\n\r\n", net_error::kBadStatusLine},
        {"empty header name", "HTTP/1.1 200 OK\r\n: x\r\n\r\n", net_error::kEmptyHeaderName},
        {"header without colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", net_error::kEmptyHeaderName},
        {"bare line feed inside a header", "HTTP/1.1 200 OK\r\nA: b\nC: d\r\n\r\n",
         net_error::kHeaderLineEnd},
        {"no length, no encoding", "HTTP/1.1 200 OK\r\nServer: x\r\n\r\n",
         net_error::kNoBodyLength},
        {"other encoding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n",
         net_error::kUnknownTransferEncoding},
        {"chunk size without digits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         net_error::kBadChunkFormat},
        {"chunk data without CR LF",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nabXY",
         net_error::kBadChunkFormat},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed out;
        // Pieces of 3 bytes make every error show up across feed boundaries, whether feed or
        // beginBody reports it.
        parse(out, c.response, 3);
        EXPECT_EQ(out.error, c.error);
    }
}

TEST(ResponseParser, StopsAtItsCaps) {
    CHttpResponseParser::CLimits limits;
    // Only the body cap is set; the header caps keep their defaults, which one 200 KiB line and
    // 5000 lines of about 100 bytes each go past.
    limits.body = 1000;
    const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Chunk size lines are capped by digit count (17 digits fail even for the value 1) and their
    // value by the body cap (16 f digits pass the count but not the cap); two 0x200 chunks make
    // 1024 bytes, past 1000, so the second size line fails; a 30-digit length is refused as too
    // large.
    const ErrorCase cases[] = {
        {"endless header line", "HTTP/1.1 200 OK\r\nX: " + std::string(200 * 1024, 'a'),
         net_error::kHeaderLineTooLong},
        {"endless header lines",
         [] {
             std::string text = "HTTP/1.1 200 OK\r\n";
             for (int i = 0; i < 5000; ++i) text += "X-Line: " + std::string(90, 'b') + "\r\n";
             return text;
         }(),
         net_error::kHeaderTooLarge},
        {"seventeen hex digits", chunked + "00000000000000001\r\n", net_error::kChunkSizeTooLong},
        {"huge chunk size", chunked + "ffffffffffffffff\r\n", net_error::kBodyTooLarge},
        {"endless chunk extension", chunked + "1;" + std::string(5000, 'e'),
         net_error::kChunkSizeTooLong},
        {"chunks adding up past the limit",
         chunked + "200\r\n" + std::string(512, 'x') + "\r\n200\r\n", net_error::kBodyTooLarge},
        {"length past the limit", "HTTP/1.1 200 OK\r\nContent-Length: 1001\r\n\r\n",
         net_error::kBodyTooLarge},
        {"length of 30 digits",
         "HTTP/1.1 200 OK\r\nContent-Length: 999999999999999999999999999999\r\n\r\n",
         net_error::kBodyTooLarge},
        {"endless trailer", chunked + "0\r\nX: " + std::string(200 * 1024, 't'),
         net_error::kHeaderLineTooLong},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        Parsed out;
        parse(out, c.response, 4096, limits);
        EXPECT_EQ(out.error, c.error);
    }
}

TEST(ResponseParser, ACloseBeforeTheEndIsAnError) {
    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nabcd";
    // Every prefix from zero bytes up to three of the four body bytes must make finish report
    // kClosedEarly, whether it stops in the status line, the header or the body.
    for (size_t cut = 0; cut < response.size(); ++cut) {
        Parsed out;
        parse(out, response.substr(0, cut), 2);
        EXPECT_EQ(out.parser.finish(), net_error::kClosedEarly) << cut;
    }
}

}  // namespace
}  // namespace vantrel
