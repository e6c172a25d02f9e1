#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace vantrel {

// Reads an HTTP/1.1 response from bytes that arrive in pieces of any size.
// It holds no more than its limits allow: the header text up to the header
// caps, one chunk-size or trailer line, and nothing of the body (body bytes go
// straight to the sink as they arrive).
class CHttpResponseParser {
  public:
    // Response states as users see them, plus the pause after the header.
    enum State {
        kNotStarted = 0,
        kHeader = 1,
        kKnownLength = 2,
        kChunked = 3,
        kComplete = 4,
        kHeaderDone = 5,  // header read; beginBody() picks the body framing
    };

    class CLimits {
      public:
        size_t headerLine = 100 * 1024;
        size_t header = 300 * 1024;
        size_t chunkSizeDigits = 16;
        uint64_t body = 64ull * 1024 * 1024;
    };

    // Takes body bytes; returns 0, or an error code that stops the parse.
    using BodySink = std::function<int(const char* data, size_t size)>;

    void start(const CLimits& limits);
    void reset();
    // The response was handed on: the state returns to kNotStarted while the
    // status code and headers stay readable.
    void endResponse() { m_state = kNotStarted; }

    // Parses bytes from `data`; `used` tells how many were taken. Stops early
    // when the header is complete (state kHeaderDone) and when the body is
    // complete (kComplete; later bytes belong to the next response). Returns 0
    // or an error code.
    int feed(const char* data, size_t size, size_t& used, const BodySink& sink);

    // After kHeaderDone: chooses between a body of known length, a chunked
    // body and an empty one. Returns 0 or an error code.
    int beginBody();

    // The peer closed the connection: 0 when the response is complete,
    // otherwise the error for a response cut short.
    int finish() const;

    State state() const { return m_state; }
    int statusCode() const { return m_status; }
    // Response headers by lower-case name.
    const std::map<std::string, std::string>& headers() const { return m_headers; }
    const std::string* header(const std::string& lowerName) const;
    uint64_t contentLength() const { return m_contentLength; }
    uint64_t bodyReceived() const { return m_bodyReceived; }

  private:
    enum ChunkPart { kSizeLine, kData, kDataEnd, kTrailer };

    int feedHeader(const char* data, size_t size, size_t& used);
    int parseHeader();
    int feedChunked(const char* data, size_t size, size_t& used, const BodySink& sink);
    int endSizeLine();

    CLimits m_limits;
    State m_state = kNotStarted;
    std::string m_headerText;
    int m_terminator = 0;  // bytes of CR LF CR LF matched so far
    size_t m_lineLength = 0;
    int m_status = 0;
    std::map<std::string, std::string> m_headers;
    uint64_t m_contentLength = 0;
    uint64_t m_bodyReceived = 0;

    ChunkPart m_chunkPart = kSizeLine;
    uint64_t m_chunkRemaining = 0;
    std::string m_line;  // chunk-size line or trailer line being collected
    size_t m_trailerBytes = 0;
    bool m_sawCr = false;
};

}  // namespace vantrel
