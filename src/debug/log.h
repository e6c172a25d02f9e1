#pragma once

#include <cstdarg>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vantrel {

// Writes one log line: two spaces per scenario call-stack entry (at most
// CLogSink::kMaxIndentDepth entries; a deeper stack adds its depth as "(N) "),
// the formatted message and a newline, all within CLogSink::kFormatLimit
// bytes; a longer message is cut at a UTF-8 character boundary. The line goes
// to the debug mode's destination when the mode is not 0 and `level` is not
// above the debug level. Lines of levels 0 and 1 are written in any case: to
// standard error while the mode is 0 or the level filters them, and to the
// copy file.
//   level 0: shown whenever the log is on; 1: errors that drop a command;
//   2: text that did not fit a message layer; 3: notes and the dispatch trace.
void log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void vlog(int level, const char* format, va_list args);

// While one of these lives on a thread, the log calls of that thread are
// kept in it (level and formatted text) instead of being written; `replay`
// writes them later, on the thread that owns the log. A worker thread that
// decodes ahead of need uses it, so that its messages appear when, and only
// if, its work is taken.
class CLogDivert {
  public:
    CLogDivert();
    ~CLogDivert();
    CLogDivert(const CLogDivert&) = delete;
    CLogDivert& operator=(const CLogDivert&) = delete;

    using Lines = std::vector<std::pair<int, std::string>>;
    // The lines kept so far; the divert starts empty again.
    Lines take();
    // Writes kept lines through `log`.
    static void replay(const Lines& lines);

    // The divert of the calling thread (null when there is none).
    static CLogDivert* current();
    void keep(int level, const char* format, va_list args);

  private:
    CLogDivert* m_previous;
    Lines m_lines;
};

// Process-wide destination and filter of the log.
class CLogSink {
  public:
    static constexpr size_t kFormatLimit = 10240;
    static constexpr int kMaxIndentDepth = 32;

    static CLogSink& instance();

    int debugMode() const { return m_mode; }
    int debugLevel() const { return m_level; }
    void setDebugMode(int mode) { m_mode = mode; }
    void setDebugLevel(int level) { m_level = level; }

    // Depth of the scenario call stack, used for indentation; the engine sets it.
    void setDepthProvider(std::function<int()> provider) { m_depth = std::move(provider); }

    // Every written line is also appended to this file ("" turns the copy off).
    // Returns true when the file could not be opened.
    bool setCopyFile(const std::string& path);

    // Mode 2 keeps lines for the debugger channel until they are taken.
    std::string takePending();

    // Lines written since the last call (kept only when capture is on; for tests).
    void setCapture(bool on);
    std::string takeCaptured();

    void write(int level, const char* format, va_list args);

  private:
    CLogSink() = default;
    ~CLogSink();

    int m_mode = 0;
    int m_level = 0;
    std::function<int()> m_depth;
    std::FILE* m_copy = nullptr;
    bool m_capture = false;
    std::string m_captured;
    std::string m_pending;
};

}  // namespace vantrel
