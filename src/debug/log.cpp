#include "debug/log.h"

#include <cstdio>

namespace vantrel {

CLogSink& CLogSink::instance() {
    static CLogSink sink;
    return sink;
}

CLogSink::~CLogSink() {
    if (m_copy) std::fclose(m_copy);
}

bool CLogSink::setCopyFile(const std::string& path) {
    if (m_copy) {
        std::fclose(m_copy);
        m_copy = nullptr;
    }
    if (path.empty()) return false;
    m_copy = std::fopen(path.c_str(), "ab");
    return m_copy == nullptr;
}

std::string CLogSink::takePending() {
    std::string out;
    out.swap(m_pending);
    return out;
}

void CLogSink::setCapture(bool on) {
    m_capture = on;
    m_captured.clear();
}

std::string CLogSink::takeCaptured() {
    std::string out;
    out.swap(m_captured);
    return out;
}

void CLogSink::write(int level, const char* format, va_list args) {
    // Errors (levels 0 and 1) always reach the author: on standard error
    // when the log is off, and in the -log copy whatever the debug level.
    const bool logged = m_mode != 0 && level <= m_level;
    const bool error = level <= 1;
    if (!logged && !error) return;

    char buffer[kFormatLimit];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) >= sizeof buffer) n = sizeof buffer - 1;

    int depth = m_depth ? m_depth() : 0;
    std::string line;
    line.reserve(static_cast<size_t>(n) + 2 * static_cast<size_t>(depth > 0 ? depth : 0) + 1);
    for (int i = 0; i < depth; ++i) line += "  ";
    line.append(buffer, static_cast<size_t>(n));
    line += '\n';

    if (!logged || m_mode == 1) {
        std::fwrite(line.data(), 1, line.size(), stderr);
    } else if (m_mode == 2) {
        m_pending += line;
    }
    if (m_copy) {
        std::fwrite(line.data(), 1, line.size(), m_copy);
        std::fflush(m_copy);
    }
    if (m_capture) m_captured += line;
}

void vlog(int level, const char* format, va_list args) {
    CLogSink::instance().write(level, format, args);
}

void log(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, format, args);
    va_end(args);
}

}  // namespace vantrel
