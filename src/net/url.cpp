/*
 * Parses URL text by plain searches: the scheme up to "://", the host and optional port up to the
 * next `/`, the path up to `?`, and the query from `?` on. The path is normalized and stored
 * through setPath, and the port stays text until port() reads it.
 */
#include "net/url.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace vantrel {

CUrl::CUrl(const std::string& text) : CFileName(std::string(), '/') {
    size_t hostStart = 0;
    size_t mark = text.find("://");
    if (mark != std::string::npos) {
        m_scheme = text.substr(0, mark + 3);
        hostStart = mark + 3;
    }
    size_t slash = text.find('/', hostStart);
    if (slash == std::string::npos) return;

    std::string hostPart = text.substr(hostStart, slash - hostStart);
    size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        m_host = hostPart.substr(0, colon);
        m_port = hostPart.substr(colon + 1);
    } else {
        m_host = hostPart;
    }

    size_t question = text.find('?', slash);
    if (question == std::string::npos) {
        setPath(normalizePath(text.substr(slash)));
    } else {
        setPath(normalizePath(text.substr(slash, question - slash)));
        m_query = text.substr(question);
    }
}

int CUrl::port() const {
    // atoi yields 0 for empty text and 8443 for "8443".
    return std::atoi(m_port.c_str());
}

std::string CUrl::queryWithoutMark() const {
    if (!m_query.empty() && m_query[0] == '?') return m_query.substr(1);
    return m_query;
}

bool CUrl::isSecure() const {
    if (m_scheme.size() != 8) return false;
    static const char kHttps[] = "https://";
    for (size_t i = 0; i < 8; ++i) {
        if (std::tolower(static_cast<unsigned char>(m_scheme[i])) != kHttps[i]) return false;
    }
    return true;
}

// Splitting byte by byte is safe for every supported character set: `/` is
// never a trail byte in Shift_JIS, EUC-JP or UTF-8.
std::string CUrl::normalizePath(const std::string& path) {
    std::vector<std::string> segments;
    size_t start = 0;
    while (true) {
        size_t slash = path.find('/', start);
        std::string segment =
            path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (segment == "..") {
            // The empty first segment of an absolute path is its root: keep it.
            if (!segments.empty() && !(segments.size() == 1 && segments[0].empty())) {
                segments.pop_back();
            }
        } else if (segment != ".") {
            segments.push_back(segment);
        }
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    bool trailing = !path.empty() && path.back() == '/';
    std::string result;
    for (size_t i = 0; i < segments.size(); ++i) {
        if (i > 0) result += '/';
        result += segments[i];
    }
    // A dropped last segment ("." or "..") still leaves the path ending in `/`.
    if (!path.empty()) {
        bool endsInDot = false;
        size_t lastSlash = path.rfind('/');
        std::string last = path.substr(lastSlash == std::string::npos ? 0 : lastSlash + 1);
        endsInDot = last == "." || last == "..";
        // For example, "/a/." leaves the segments "" and "a", which give "/a", and the dropped dot
        // adds the slash back for "/a/".
        if ((trailing || endsInDot) && (result.empty() || result.back() != '/')) result += '/';
    }
    return result;
}

}  // namespace vantrel
