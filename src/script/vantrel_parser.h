#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ini.h"
#include "script/script_block.h"
#include "script/script_parser.h"

namespace vantrel {

// Blocks of one scenario, in file order. A deque keeps growth cheap for big
// files (no reallocation copies) while indexing stays constant-time.
using ScriptBlockList = std::deque<CScriptBlock>;
// Label name -> index of the block that follows the label.
using LabelIndex = std::unordered_map<std::string, int>;

// Reads one scenario file into blocks and a label index. Scenario syntax:
// "@" is a click wait, "[name key=value ...]" a tag, "*name" at the start of
// a line a label, a line starting with a letter (or "&") a line tag mapped to
// a tag through tag.ini, "//" and ";" start line comments, "/* */" encloses a
// block comment and "\" escapes the next character. Tags whose name starts
// with "&" are directives that change how the rest of the file is read;
// automatic insertions add scenario text at blank lines and around text
// lines. Problems are collected as warnings "(line): message".
class CVantrelParser : public CScriptParser {
  public:
    // `tagIni` is the content of tag.ini; null when there is no such file.
    explicit CVantrelParser(std::shared_ptr<const CIni> tagIni = nullptr);
    ~CVantrelParser() override;

    const ScriptBlockList& blocks() const { return m_blocks; }
    const LabelIndex& labels() const { return m_labels; }
    const std::vector<std::string>& warnings() const { return m_warnings; }
    ScriptBlockList takeBlocks() { return std::move(m_blocks); }
    LabelIndex takeLabels() { return std::move(m_labels); }

    // Warning texts.
    static const char* const kScpSupportModeWarning;
    static const char* const kNoTagIniWarning;
    static const char* const kLineTagSettingWarning;

  protected:
    void onSpecialChar(char c) override;
    void onLineTag(char sign, const std::string& name, const ArgList& args) override;
    void onTag(char open, char close, const std::string& name, const ParamMap& params) override;
    void onTextLineBegin() override;
    void onText(const std::string& text) override;
    void onTextLineEnd(const std::string& lastChar) override;
    void onBlankLine() override;
    void readText() override;

  private:
    void warn(const std::string& message);
    void directive(const std::string& name, const ParamMap& params);
    void lineTagDirective(const ParamMap& params);
    void scpSupportDirective(const ParamMap& params);
    void autoInsertDirective(const ParamMap& params);
    // Raw text from the position up to the next "[/lua]" (or the end), which
    // is consumed with it.
    std::string captureLuaScript();
    void insert(const std::string& command);

    ScriptBlockList m_blocks;
    LabelIndex m_labels;
    std::vector<std::string> m_warnings;
    std::shared_ptr<const CIni> m_tagIni;
    std::string m_blankLineCommand;
    std::string m_lineHeadCommand;
    std::string m_lineEndCommand;
    // Last character of a text line (its bytes; "" = any other) -> commands.
    std::map<std::string, std::string> m_lineEndTable;
    const char* m_textStart = nullptr;
};

}  // namespace vantrel
