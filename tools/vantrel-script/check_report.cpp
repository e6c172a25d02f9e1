/*
 * Collects findings as file, line and message, then sorts them and drops exact repeats before
 * writing them as text lines or one JSON object; jsonString escapes each string for the JSON form.
 */
#include "check_report.h"

#include <algorithm>
#include <tuple>

namespace vantrel {

void CCheckReport::add(std::string file, int line, std::string message) {
    m_findings.push_back({std::move(file), line, std::move(message)});
}

void CCheckReport::sort() {
    auto key = [](const CCheckFinding& f) { return std::tie(f.file, f.line, f.message); };
    std::stable_sort(
        m_findings.begin(), m_findings.end(),
        [&key](const CCheckFinding& a, const CCheckFinding& b) { return key(a) < key(b); });
    m_findings.erase(std::unique(m_findings.begin(), m_findings.end(),
                                 [&key](const CCheckFinding& a, const CCheckFinding& b) {
                                     return key(a) == key(b);
                                 }),
                     m_findings.end());
}

void CCheckReport::writeText(std::FILE* out) const {
    for (const CCheckFinding& f : m_findings)
        std::fprintf(out, "%s(%d): %s\n", f.file.c_str(), f.line, f.message.c_str());
}

void CCheckReport::writeJson(std::FILE* out) const {
    std::fprintf(out, "{\"errors\": %zu, \"findings\": [", m_findings.size());
    // Each finding after the first is preceded by a comma and starts on its own line; with none
    // the output is {"errors": 0, "findings": []}.
    for (size_t i = 0; i < m_findings.size(); ++i) {
        const CCheckFinding& f = m_findings[i];
        std::fprintf(out, "%s\n  {\"file\": %s, \"line\": %d, \"message\": %s}", i ? "," : "",
                     jsonString(f.file).c_str(), f.line, jsonString(f.message).c_str());
    }
    std::fprintf(out, "%s]}\n", m_findings.empty() ? "" : "\n");
}

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buffer[8];
                    std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
                    out += buffer;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

}  // namespace vantrel
