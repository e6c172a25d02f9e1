#include "debug/log.h"

#include <algorithm>
#include <cstdio>

#include "debug/log_errors.h"

namespace vantrel {

namespace {
uint64_t g_errors = 0;
}  // namespace

uint64_t logErrorCount() {
    return g_errors;
}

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

namespace {

// Cuts [text, text + end) back so that it does not end inside a UTF-8
// sequence: a trailing lead byte whose continuation bytes were cut off goes
// with them.
size_t utf8Boundary(const char* text, size_t end) {
    size_t start = end;
    size_t continuation = 0;
    while (start > 0 && continuation < 3 &&
           (static_cast<unsigned char>(text[start - 1]) & 0xC0) == 0x80) {
        --start;
        ++continuation;
    }
    if (start == 0) return end;
    const unsigned char lead = static_cast<unsigned char>(text[start - 1]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return continuation + 1 < length ? start - 1 : end;
}

}  // namespace

void CLogSink::write(int level, const char* format, va_list args) {
    // Errors (levels 0 and 1) always reach the author: on standard error
    // when the log is off, and in the -log copy whatever the debug level.
    const bool logged = m_mode != 0 && level <= m_level;
    const bool error = level <= 1;
    if (error) ++g_errors;
    if (!logged && !error) return;

    char buffer[kFormatLimit];
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (n < 0) n = 0;
    size_t length = static_cast<size_t>(n);
    bool cut = false;
    if (length >= sizeof buffer) {
        length = sizeof buffer - 1;
        cut = true;
    }

    // Two spaces per call depth up to kMaxIndentDepth; deeper calls show
    // their depth as a number after that indentation.
    const int depth = m_depth ? m_depth() : 0;
    std::string line;
    // Only what this line needs: the indentation, a depth number and the text.
    line.reserve(std::min<size_t>(kFormatLimit, 2 * kMaxIndentDepth + 16 + length));
    line.append(2 * static_cast<size_t>(std::clamp(depth, 0, kMaxIndentDepth)), ' ');
    if (depth > kMaxIndentDepth) {
        line += '(';
        line += std::to_string(depth);
        line += ") ";
    }
    // The whole line, newline included, stays within kFormatLimit bytes.
    const size_t room = kFormatLimit - 1 - line.size();
    if (length > room) {
        length = room;
        cut = true;
    }
    line.append(buffer, cut ? utf8Boundary(buffer, length) : length);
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

namespace {
thread_local CLogDivert* t_divert = nullptr;
}  // namespace

CLogDivert::CLogDivert() : m_previous(t_divert) {
    t_divert = this;
}

CLogDivert::~CLogDivert() {
    t_divert = m_previous;
}

CLogDivert* CLogDivert::current() {
    return t_divert;
}

CLogDivert::Lines CLogDivert::take() {
    Lines lines;
    lines.swap(m_lines);
    return lines;
}

void CLogDivert::keep(int level, const char* format, va_list args) {
    char buffer[CLogSink::kFormatLimit];
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    m_lines.emplace_back(level, n < 0 ? std::string() : std::string(buffer));
}

void CLogDivert::replay(const Lines& lines) {
    for (const auto& [level, text] : lines) log(level, "%s", text.c_str());
}

void vlog(int level, const char* format, va_list args) {
    if (CLogDivert* divert = t_divert) {
        divert->keep(level, format, args);
        return;
    }
    CLogSink::instance().write(level, format, args);
}

void log(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vlog(level, format, args);
    va_end(args);
}

}  // namespace vantrel
