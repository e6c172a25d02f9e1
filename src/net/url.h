#pragma once

#include <string>

#include "file/file_name.h"

namespace vantrel {

// A URL split into scheme ("http://" with its separator), host, port text, path
// and query. The path is kept as the `CFileName` path with `/` as separator.
// A text without a `/` after the host part fills nothing in: such a URL has no
// host, and its users report it as invalid.
class CUrl : public CFileName {
  public:
    CUrl() : CFileName(std::string(), '/') {}
    explicit CUrl(const std::string& text);

    const std::string& scheme() const { return m_scheme; }
    const std::string& host() const { return m_host; }
    const std::string& portText() const { return m_port; }
    // The port text read as a decimal number; 0 when there is none.
    int port() const;
    // The query with its leading `?` (or without it).
    const std::string& query() const { return m_query; }
    std::string queryWithoutMark() const;
    // Path followed by the query: what goes on the request line.
    std::string requestTarget() const { return path() + m_query; }

    // True for a scheme of "https://" (case-insensitive).
    bool isSecure() const;

    // Drops "." segments and lets ".." remove the segment before it; empty
    // segments and a trailing `/` stay.
    static std::string normalizePath(const std::string& path);

  private:
    std::string m_scheme;
    std::string m_host;
    std::string m_port;
    std::string m_query;
};

}  // namespace vantrel
