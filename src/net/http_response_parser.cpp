/*
 * Parses an HTTP response incrementally from pieces of any size. feed() routes bytes by m_state:
 * first to the header collector, then, after the caller has run beginBody(), to a known-length or
 * chunked body reader that hands body bytes to a sink without buffering them. The header is kept
 * whole until CR LF CR LF arrives, then split into a status and lower-cased header names. feed()
 * stops after the header, so the order of calls is start(), feed() until the header is done,
 * beginBody(), more feed(), and finish() when input ends. The limits given to start() bound header
 * size, line length, chunk-size digits and total body.
 */
#include "net/http_response_parser.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "net/net_errors.h"

namespace vantrel {

namespace {

// Matched one byte at a time in feedHeader(), so the terminator may be split across pieces.
constexpr char kTerminator[] = "\r\n\r\n";
// A chunk-size line may carry extensions after its digits; this bounds them.
constexpr size_t kChunkLineLimit = 1024;

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Only called on characters isHex() accepted, so any letter is a to f in either case.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
}

}  // namespace

void CHttpResponseParser::start(const CLimits& limits) {
    // Clearing first lets one parser object be reused for the next response.
    reset();
    m_limits = limits;
    m_state = kHeader;
}

void CHttpResponseParser::reset() {
    m_state = kNotStarted;
    m_headerText.clear();
    // shrink_to_fit releases the memory of an earlier large header.
    m_headerText.shrink_to_fit();
    m_terminator = 0;
    m_lineLength = 0;
    m_status = 0;
    m_headers.clear();
    m_contentLength = 0;
    m_bodyReceived = 0;
    m_chunkPart = kSizeLine;
    m_chunkRemaining = 0;
    m_line.clear();
    m_trailerBytes = 0;
    m_sawCr = false;
}

// Names are stored lower-cased, so callers must pass a lower-case name; null means the header was
// absent.
const std::string* CHttpResponseParser::header(const std::string& lowerName) const {
    auto it = m_headers.find(lowerName);
    return it == m_headers.end() ? nullptr : &it->second;
}

// used tells how much input was consumed; bytes after the header or after the body's end are left
// for the caller. A non-zero sink result stops parsing and is returned.
int CHttpResponseParser::feed(const char* data, size_t size, size_t& used, const BodySink& sink) {
    used = 0;
    while (used < size) {
        size_t step = 0;
        int error = 0;
        switch (m_state) {
            case kHeader:
                error = feedHeader(data + used, size - used, step);
                used += step;
                if (error != 0) return error;
                if (m_state == kHeaderDone) return 0;
                break;
            case kKnownLength: {
                uint64_t left = m_contentLength - m_bodyReceived;
                // Takes only what the body still lacks: length 10 with 6 received and 8 bytes
                // offered takes 4.
                step = static_cast<size_t>(std::min<uint64_t>(left, size - used));
                // The sink runs before the counters move, so a rejected piece is not counted as
                // used.
                if (int e = sink(data + used, step)) return e;
                used += step;
                m_bodyReceived += step;
                if (m_bodyReceived == m_contentLength) m_state = kComplete;
                break;
            }
            case kChunked:
                error = feedChunked(data + used, size - used, step, sink);
                used += step;
                if (error != 0) return error;
                break;
            default:
                // Complete, paused after the header, or not started: take nothing.
                return 0;
        }
        if (m_state == kComplete) return 0;
    }
    return 0;
}

int CHttpResponseParser::feedHeader(const char* data, size_t size, size_t& used) {
    for (used = 0; used < size;) {
        char c = data[used++];
        m_headerText += c;
        // Every header byte counts against the size limit and every byte of a line against the
        // line limit.
        if (m_headerText.size() > m_limits.header) return net_error::kHeaderTooLarge;
        if (c == '\n') {
            m_lineLength = 0;
        } else if (++m_lineLength > m_limits.headerLine) {
            return net_error::kHeaderLineTooLong;
        }
        // Each matching byte advances the match; a mismatching '\r' restarts it at 1 because it
        // may begin a new terminator, so "\r\n\r\r\n\r\n" still ends the header.
        if (c == kTerminator[m_terminator]) {
            if (++m_terminator == 4) {
                m_state = kHeaderDone;
                return parseHeader();
            }
        } else {
            m_terminator = c == '\r' ? 1 : 0;
        }
    }
    return 0;
}

int CHttpResponseParser::parseHeader() {
    const std::string& text = m_headerText;
    // The status is the digits after the first space of the first line: "HTTP/1.1 204 No Content"
    // gives 204.
    size_t lineEnd = text.find("\r\n");
    if (lineEnd == std::string::npos) return net_error::kBadStatusLine;
    size_t space = text.find(' ');
    if (space == std::string::npos || space >= lineEnd || space + 1 >= lineEnd ||
        !std::isdigit(static_cast<unsigned char>(text[space + 1]))) {
        return net_error::kBadStatusLine;
    }
    m_status = 0;
    // The bound stops a long digit run before the status can overflow.
    for (size_t i = space + 1;
         i < lineEnd && std::isdigit(static_cast<unsigned char>(text[i])) && m_status < 100000;
         ++i) {
        m_status = m_status * 10 + (text[i] - '0');
    }

    // Points at the value of the previous header so folded lines can be appended to it.
    std::string* last = nullptr;
    size_t pos = lineEnd + 2;
    while (pos < text.size()) {
        size_t end = text.find("\r\n", pos);
        if (end == std::string::npos) return net_error::kHeaderLineEnd;
        std::string_view line(text.data() + pos, end - pos);
        pos = end + 2;
        if (line.empty()) break;  // the empty line that ends the header
        // A lone CR or LF inside a line is rejected.
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            return net_error::kHeaderLineEnd;
        }
        if (line[0] == ' ' || line[0] == '\t') {
            // A folded line continues the value of the header before it.
            size_t start = line.find_first_not_of(" \t");
            if (last != nullptr && start != std::string_view::npos) {
                last->append(line.substr(start));
            }
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string_view::npos || colon == 0) return net_error::kEmptyHeaderName;
        std::string name(line.substr(0, colon));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        size_t valueStart = colon + 1;
        while (valueStart < line.size() && line[valueStart] == ' ') ++valueStart;
        // For a repeated name operator[] returns the existing value and the new text is appended
        // to it directly.
        last = &m_headers[name];
        last->append(line.substr(valueStart));
    }
    return 0;
}

int CHttpResponseParser::beginBody() {
    // Only acts once the header is complete; calls at any other point do nothing.
    if (m_state != kHeaderDone) return 0;
    // The header text is no longer needed; free it before the body arrives.
    m_headerText.clear();
    m_headerText.shrink_to_fit();
    // Content-Length is checked before Transfer-Encoding, so a response with both is read by
    // length.
    if (const std::string* length = header("content-length")) {
        size_t i = 0;
        while (i < length->size() && (*length)[i] == ' ') ++i;
        uint64_t value = 0;
        for (; i < length->size() && std::isdigit(static_cast<unsigned char>((*length)[i])); ++i) {
            value = value * 10 + static_cast<uint64_t>((*length)[i] - '0');
            // Checked after every digit, so a huge value stops at the limit before it can
            // overflow.
            if (value > m_limits.body) return net_error::kBodyTooLarge;
        }
        m_contentLength = value;
        // Parsing stops at the first non-digit; a value with no digits gives 0 and an empty,
        // complete body.
        m_state = value == 0 ? kComplete : kKnownLength;
        return 0;
    }
    const std::string* encoding = header("transfer-encoding");
    // A response with neither header is rejected rather than read until the connection closes.
    if (encoding == nullptr) return net_error::kNoBodyLength;
    // An exact comparison, so "Chunked" or a list such as "gzip, chunked" is refused.
    if (*encoding != "chunked") return net_error::kUnknownTransferEncoding;
    m_state = kChunked;
    m_chunkPart = kSizeLine;
    return 0;
}

int CHttpResponseParser::feedChunked(const char* data, size_t size, size_t& used,
                                     const BodySink& sink) {
    used = 0;
    while (used < size && m_state == kChunked) {
        switch (m_chunkPart) {
            case kSizeLine: {
                char c = data[used++];
                if (c == '\n') {
                    if (int e = endSizeLine()) return e;
                    break;
                }
                // CR is dropped so the stored line holds only the size and any extension.
                if (c != '\r') m_line += c;
                // Count the leading hex digits; anything after them is an extension.
                size_t digits = 0;
                while (digits < m_line.size() && isHex(m_line[digits])) ++digits;
                if (digits > m_limits.chunkSizeDigits) return net_error::kChunkSizeTooLong;
                if (m_line.size() > kChunkLineLimit) return net_error::kChunkSizeTooLong;
                break;
            }
            case kData: {
                size_t step =
                    static_cast<size_t>(std::min<uint64_t>(m_chunkRemaining, size - used));
                if (int e = sink(data + used, step)) return e;
                used += step;
                m_chunkRemaining -= step;
                m_bodyReceived += step;
                if (m_chunkRemaining == 0) {
                    m_chunkPart = kDataEnd;
                    m_sawCr = false;
                }
                break;
            }
            case kDataEnd: {
                // The CR LF after a chunk's data, possibly in a later piece.
                char c = data[used++];
                // One CR is allowed before the LF; a second CR or any other byte is a format
                // error.
                if (c == '\r' && !m_sawCr) {
                    m_sawCr = true;
                } else if (c == '\n') {
                    m_chunkPart = kSizeLine;
                    m_line.clear();
                } else {
                    return net_error::kBadChunkFormat;
                }
                break;
            }
            case kTrailer: {
                // Trailer lines are read and dropped up to the empty line.
                char c = data[used++];
                // Trailer bytes count against the header size limit.
                if (++m_trailerBytes > m_limits.header) return net_error::kHeaderTooLarge;
                if (c == '\n') {
                    // The CR was dropped, so an empty m_line means the blank line that ends the
                    // message.
                    if (m_line.empty()) {
                        m_state = kComplete;
                        return 0;
                    }
                    m_line.clear();
                } else if (c != '\r') {
                    if (m_line.size() >= m_limits.headerLine) return net_error::kHeaderLineTooLong;
                    m_line += c;
                }
                break;
            }
        }
    }
    return 0;
}

int CHttpResponseParser::endSizeLine() {
    size_t digits = 0;
    uint64_t value = 0;
    // Reads the leading hex digits: "1a;ext" gives 26 and the extension is ignored.
    while (digits < m_line.size() && isHex(m_line[digits])) {
        value = (value << 4) | static_cast<uint64_t>(hexValue(m_line[digits]));
        ++digits;
    }
    m_line.clear();
    if (digits == 0) return net_error::kBadChunkFormat;
    // A zero-size chunk ends the data; trailer lines follow.
    if (value == 0) {
        m_chunkPart = kTrailer;
        m_trailerBytes = 0;
        return 0;
    }
    // The running body total plus this chunk must stay within the body limit.
    if (value > m_limits.body || m_bodyReceived + value > m_limits.body) {
        return net_error::kBodyTooLarge;
    }
    m_chunkRemaining = value;
    m_chunkPart = kData;
    return 0;
}

int CHttpResponseParser::finish() const {
    // Called when input ends: anything short of a complete body means the response was cut off.
    return m_state == kComplete ? 0 : net_error::kClosedEarly;
}

}  // namespace vantrel
