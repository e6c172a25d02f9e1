#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/charset.h"
#include "base/ini.h"
#include "script/vantrel_parser.h"

namespace vantrel::test {

// Parses `text` with the scenario reader and describes the result on one
// line: blocks as "line:flat text", then labels as "*name=index" (sorted),
// then warnings as "!(line): message", all separated by " | ".
inline std::string describe(const std::string& text, int charset = kShiftJis,
                            const char* tagIni = nullptr) {
    std::shared_ptr<CIni> ini;
    if (tagIni) {
        ini = std::make_shared<CIni>(charset);
        ini->parse(tagIni, std::char_traits<char>::length(tagIni));
    }
    CVantrelParser parser(ini);
    parser.setText(text.c_str(), charset);
    parser.parse();
    std::vector<std::string> parts;
    for (const CScriptBlock& block : parser.blocks())
        parts.push_back(std::to_string(block.line()) + ":" + block.flatText());
    std::map<std::string, int> labels(parser.labels().begin(), parser.labels().end());
    for (const auto& [name, index] : labels)
        parts.push_back("*" + name + "=" + std::to_string(index));
    for (const std::string& warning : parser.warnings()) parts.push_back("!" + warning);
    std::string out;
    for (const std::string& part : parts) out += (out.empty() ? "" : " | ") + part;
    return out;
}

}  // namespace vantrel::test
