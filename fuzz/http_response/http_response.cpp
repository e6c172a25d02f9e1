// Fuzz target for the HTTP response parser. The first input byte seeds the
// sizes of the pieces the rest is fed in, as bytes arrive from a socket in
// packets of any size. Checks that the parser never hands on more body than
// its framing and limits allow. A Location header is parsed as a URL the way a
// redirect would.
#include <cstdint>
#include <cstdlib>

#include "net/http_response_parser.h"
#include "net/url.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using vantrel::CHttpResponseParser;
    if (size == 0) return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    size_t left = size - 1;

    CHttpResponseParser::CLimits limits;
    limits.headerLine = 2048;
    limits.header = 8192;
    limits.body = 1 << 20;
    CHttpResponseParser parser;
    parser.start(limits);
    uint64_t bodyBytes = 0;
    auto sink = [&](const char*, size_t length) {
        bodyBytes += length;
        return 0;
    };

    size_t pos = 0;
    int error = 0;
    while (pos < left && error == 0) {
        seed = seed * 1103515245u + 12345u;
        size_t piece = 1 + (seed >> 16) % 97;
        if (piece > left - pos) piece = left - pos;
        size_t offset = 0;
        while (offset < piece && error == 0) {
            size_t used = 0;
            error = parser.feed(bytes + pos + offset, piece - offset, used, sink);
            if (used > piece - offset) std::abort();
            offset += used;
            if (error == 0 && parser.state() == CHttpResponseParser::kHeaderDone) {
                error = parser.beginBody();
            }
            if (error != 0 || parser.state() == CHttpResponseParser::kComplete) break;
            if (used == 0) std::abort();  // a live parser always takes bytes
        }
        if (parser.state() == CHttpResponseParser::kComplete) break;
        pos += piece;
    }

    if (bodyBytes > limits.body || bodyBytes != parser.bodyReceived()) std::abort();
    if (parser.state() == CHttpResponseParser::kKnownLength && bodyBytes > parser.contentLength()) {
        std::abort();
    }
    if (error == 0 && parser.state() == CHttpResponseParser::kComplete &&
        parser.header("content-length") != nullptr && bodyBytes != parser.contentLength()) {
        std::abort();
    }
    if ((parser.finish() == 0) != (parser.state() == CHttpResponseParser::kComplete)) std::abort();

    if (const std::string* location = parser.header("location")) {
        vantrel::CUrl url(*location);
        const std::string& path = url.path();
        if (url.requestTarget() != path + url.query()) std::abort();
        if (!path.empty() && (path[0] != '/' || vantrel::CUrl::normalizePath(path) != path)) {
            std::abort();
        }
    }
    return 0;
}
