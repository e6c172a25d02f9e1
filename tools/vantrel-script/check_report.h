#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace vantrel {

// One mistake found by `vantrel-script check`: the scenario file (as the
// engine names it, UTF-8), the line and an English message.
struct CCheckFinding {
    std::string file;
    int line = 0;
    std::string message;
};

// The findings of one check, printed sorted by file and line.
class CCheckReport {
  public:
    void add(std::string file, int line, std::string message);
    size_t size() const { return m_findings.size(); }
    const std::vector<CCheckFinding>& findings() const { return m_findings; }

    // Sorts by file, then line, and drops repeats of the same finding.
    void sort();
    // One line per finding: FILE(LINE): message.
    void writeText(std::FILE* out) const;
    // {"errors": N, "findings": [{"file": ..., "line": ..., "message": ...}, ...]}
    void writeJson(std::FILE* out) const;

  private:
    std::vector<CCheckFinding> m_findings;
};

// `text` as a JSON string literal (quotes included).
std::string jsonString(const std::string& text);

}  // namespace vantrel
