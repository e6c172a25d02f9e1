/*
 * Carries out the updater's dialogs on plain streams: the question is answered from one terminal
 * line, and messages go to the output stream.
 */
#include "updater/updater_dialogs.h"

#include <unistd.h>

namespace vantrel {

bool isYesAnswer(const std::string& line) {
    std::string answer;
    for (char c : line) {
        // Blanks anywhere are dropped and ASCII letters lowered, so " Y e s\r" counts as yes; "はい"
        // is matched byte for byte.
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') continue;
        answer += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return answer == "y" || answer == "yes" || answer == "はい";
}

bool CTerminalDialogs::askYesNo(const std::string&, const std::string& text) {
    // When input is not a terminal, the question is printed with a newline and answered No without
    // reading.
    bool terminal = m_in != nullptr && ::isatty(::fileno(m_in)) == 1;
    std::fprintf(m_out, "%s%s", text.c_str(), terminal ? " [y/N] " : "\n");
    std::fflush(m_out);
    if (!terminal) return false;
    std::string line;
    int c;
    while ((c = std::fgetc(m_in)) != EOF && c != '\n') line += static_cast<char>(c);
    return isYesAnswer(line);
}

void CTerminalDialogs::showMessage(const std::string&, const std::string& text) {
    std::fprintf(m_out, "%s\n", text.c_str());
    std::fflush(m_out);
}

}  // namespace vantrel
