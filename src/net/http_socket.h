#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "net/client_socket.h"
#include "net/http_response_parser.h"

namespace vantrel {

// HTTP/1.1 GET and POST over a `CClientSocket`, keeping the connection open
// between requests. Responses are read by calling pollResponse() until it
// reports completion; the body is kept in memory or written to a download
// file. Redirects after a GET are followed (at most kMaxRedirects in a row,
// never from https to http).
class CHttpSocket : public CClientSocket {
  public:
    static constexpr const char* kUserAgent = "CHttpSocket/1.0 (Linux) Vantrel Framework";
    static constexpr int kMaxRedirects = 10;
    static constexpr uint64_t kDefaultMemoryLimit = 64ull * 1024 * 1024;
    static constexpr uint64_t kDefaultFileLimit = 1024ull * 1024 * 1024;

    // A port of 0 means the scheme's port: 80, or 443 with `tls`.
    CHttpSocket(std::string host, uint16_t port, bool tls = false);
    ~CHttpSocket() override;

    void setExtraHeaders(std::map<std::string, std::string> headers) {
        m_extraHeaders = std::move(headers);
    }
    // When not empty, the next response bodies go to this file (created when
    // the body begins) instead of memory.
    void setDownloadFile(std::string name) { m_downloadName = std::move(name); }
    // Largest body accepted; 0 restores the default (64 MiB in memory, 1 GiB
    // for a download file).
    void setBodyLimit(uint64_t bytes) { m_bodyLimit = bytes; }
    uint64_t bodyLimit() const;

    bool sendRequestGet(const std::string& target);
    bool sendRequestPost(const std::string& target, const void* body, size_t size);

    // Reads what has arrived. When the response is complete, `complete`
    // becomes true, `body` holds it and `size` is its length; with a download
    // file `body` stays empty, `size` is the file's length and the file is
    // closed. Returns true when failed (errorCode() tells why).
    bool pollResponse(std::string& body, uint64_t& size, bool& complete);

    // 0 not started, 1 reading the header, 2 body of known length, 3 chunked
    // body, 4 complete.
    int responseState() const;
    int statusCode() const { return m_parser.statusCode(); }
    const std::map<std::string, std::string>& responseHeaders() const { return m_parser.headers(); }
    const std::string& userAgent() const { return m_userAgent; }
    int redirectCount() const { return m_redirects; }

  private:
    bool sendRequest(const std::string& method, const std::string& target, const void* body,
                     size_t size);
    bool failResponse(int code, int systemError = 0);
    int storeBody(const char* data, size_t size);
    // Returns true when failed; sets `redirected` when a new request went out.
    bool afterHeader(bool& redirected);
    bool redirect(const std::string& location);
    bool deliver(std::string& body, uint64_t& size, bool& complete);
    void closeDownload();

    std::map<std::string, std::string> m_extraHeaders;
    std::string m_userAgent = kUserAgent;
    CHttpResponseParser m_parser;
    std::vector<char> m_received;  // receive buffer; its first m_unparsedEnd bytes hold data
    size_t m_unparsedEnd = 0;
    size_t m_unparsedPos = 0;
    std::string m_downloadName;
    std::FILE* m_file = nullptr;
    uint64_t m_fileSize = 0;
    std::string m_memoryBody;
    bool m_lastPost = false;
    int m_redirects = 0;
    uint64_t m_bodyLimit = 0;
};

}  // namespace vantrel
