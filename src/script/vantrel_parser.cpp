/*
 * Turns scenario text into an ordered list of blocks plus a label index by overriding the base
 * tokenizer's callbacks. Text runs become "print" blocks, "@" a click-wait block, and tags become
 * blocks; a "lua" tag also swallows the raw text up to "[/lua]". Line tags are either labels,
 * which record the index of the next block, or names mapped to tag parameters through tag.ini
 * before taking the tag path. Tags named "&..." are directives: they change which line tags are
 * recognised and set the commands that the text-line and blank-line callbacks feed back through
 * parseInserted.
 */
#include "script/vantrel_parser.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "base/text_encoding.h"

namespace vantrel {
namespace {

const char kLuaEnd[] = "[/lua]";

// Base-10 value clamped to the int range; text that is not a number gives 0, so "allow=abc" counts
// as off.
int decimal(const std::string& text) {
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// The pointer lives only as long as `params`; it is null when the key is missing.
const std::string* find(const CScriptParser::ParamMap& params, const char* key) {
    auto it = params.find(key);
    return it == params.end() ? nullptr : &it->second;
}

}  // namespace

const char* const CVantrelParser::kScpSupportModeWarning = "&scpsupport modeパラメータが不正です。";
const char* const CVantrelParser::kNoTagIniWarning =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、無視されます。";
const char* const CVantrelParser::kLineTagSettingWarning =
    "スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が見つからないか、"
    "不足しているため、無視されます。";

// Default syntax; "&linetag" can later change the line-tag signs and letter line tags while the
// file is read.
CVantrelParser::CVantrelParser(std::shared_ptr<const CIni> tagIni) : m_tagIni(std::move(tagIni)) {
    setSpecialChars("@");
    setLineTagSigns("*");
    setBracket('[', ']');
    addLineComment("//");
    addLineComment(";");
    addBlockComment("/*", "*/");
    setEscapeChar('\\');
    setLetterLineTags(true);
}

CVantrelParser::~CVantrelParser() = default;

void CVantrelParser::warn(const std::string& message) {
    m_warnings.push_back("(" + std::to_string(currentLine()) + "): " + message);
}

// Keeps the raw start because the text handed to onText has its escape characters already removed.
void CVantrelParser::readText() {
    m_textStart = m_pos;
    CScriptParser::readText();
}

void CVantrelParser::onText(const std::string& text) {
    size_t spaces = 0;
    while (spaces < text.size() && text[spaces] == ' ') ++spaces;
    if (spaces == text.size()) return;  // nothing but spaces (or nothing)
    size_t from = spaces;
    if (spaces > 0 && m_textStart) {
        // "  \ text": the escaped space after the leading spaces survives.
        const char* raw = m_textStart;
        size_t rawSpaces = 0;
        while (raw + rawSpaces < m_end && raw[rawSpaces] == ' ') ++rawSpaces;
        const char* after = raw + rawSpaces;
        if (after + 1 < m_end &&
            static_cast<unsigned char>(after[0]) == static_cast<unsigned char>(escapeChar()) &&
            after[1] == ' ' && rawSpaces < text.size())
            from = rawSpaces;
    }
    m_blocks.emplace_back("print", "data", std::string_view(text).substr(from), currentLine());
}

void CVantrelParser::onSpecialChar(char c) {
    // Only "@" makes a block; any other special character is dropped.
    if (c == '@') m_blocks.emplace_back("@", currentLine());
}

void CVantrelParser::onTag(char, char, const std::string& name, const ParamMap& params) {
    if (!name.empty() && name[0] == '&') {
        directive(name, params);
        return;
    }
    if (name == "lua") {
        // The line is taken first because captureLuaScript advances the line counter past the
        // script's newlines.
        const int line = currentLine();
        ParamMap withScript = params;
        // The captured script replaces any "script" parameter written in the tag itself.
        withScript["script"] = captureLuaScript();
        m_blocks.emplace_back(name, withScript, line);
        return;
    }
    m_blocks.emplace_back(name, params, currentLine());
}

std::string CVantrelParser::captureLuaScript() {
    const size_t endLength = sizeof kLuaEnd - 1;
    const char* start = m_pos;
    // Steps one whole character at a time, so a trail byte is never matched as "[" and each
    // newline still counts toward the line number.
    while (m_pos < m_end) {
        if (*m_pos == '[' && static_cast<size_t>(m_end - m_pos) >= endLength &&
            std::memcmp(m_pos, kLuaEnd, endLength) == 0) {
            std::string script(start, m_pos);
            m_pos += endLength;
            // The marker contains no newline, so the position after it is not at line start.
            m_lineStart = 0;
            return script;
        }
        consumeChar();
    }
    // No closing "[/lua]": the rest of the text is the script.
    return std::string(start, m_end);
}

void CVantrelParser::onLineTag(char sign, const std::string& name, const ArgList& args) {
    if (sign == '*') {
        // The index is that of the next block to be added; a repeated label overwrites the earlier
        // index.
        m_labels[name] = static_cast<int>(m_blocks.size());
        return;
    }
    ParamMap params;
    if (!args.empty()) {
        if (!m_tagIni) {
            warn(kNoTagIniWarning);
            return;
        }
        // Argument i is named by the key "i" in the section named after the tag. For example, if
        // getString(name, "0") returns "type", the first argument becomes type=value. A missing
        // key drops the whole line tag after the warning.
        for (size_t i = 0; i < args.size(); ++i) {
            const std::string key = m_tagIni->getString(name, std::to_string(i));
            if (key.empty()) {
                warn(kLineTagSettingWarning);
                return;
            }
            params[key] = args[i];
        }
    }
    // Going through onTag lets a line tag also act as a directive or a lua tag.
    onTag('[', ']', name, params);
}

void CVantrelParser::directive(const std::string& name, const ParamMap& params) {
    if (name == "&linetag") {
        lineTagDirective(params);
    } else if (name == "&scpsupport") {
        scpSupportDirective(params);
    } else if (name == "&autoinsert") {
        autoInsertDirective(params);
    } else {
        warn("未知のプリプロセッサ " + scenarioTextToUtf8(name, charset()) +
             " が見つかりました。無視されます。");
    }
}

void CVantrelParser::lineTagDirective(const ParamMap& params) {
    const std::string* allow = find(params, "allow");
    const std::string* prefix = find(params, "prefix");
    if (allow && decimal(*allow) != 0) {
        // Only the first byte of the prefix is added, and the existing signs, "*" included, stay.
        if (prefix && !prefix->empty()) {
            addLineTagSign((*prefix)[0]);
            setLetterLineTags(false);
        } else {
            setLineTagSigns("*");
            setLetterLineTags(true);
        }
    } else {
        // A missing or zero allow keeps labels but turns off every other kind of line tag.
        setLineTagSigns("*");
        setLetterLineTags(false);
    }
}

void CVantrelParser::scpSupportDirective(const ParamMap& params) {
    if (params.empty()) {
        m_lineEndTable.clear();
        return;
    }
    const std::string* mode = find(params, "mode");
    if (!mode) {
        warn(kScpSupportModeWarning);
    } else if (*mode == "init") {
        m_lineEndTable.clear();
    } else if (*mode == "add" || *mode == "addsp") {
        const std::string* command = find(params, "command");
        std::string text;
        // A command starting with "@" is stored as just "@"; any other is wrapped in brackets, so
        // two adds with commands "l" and "r" for one char give "[l][r]".
        if (command && !command->empty() && (*command)[0] == '@') {
            text = "@";
        } else {
            text = "[" + (command ? *command : std::string()) + "]";
        }
        const std::string* character = find(params, "char");
        // Without a char the commands go to the "" entry, which onTextLineEnd uses as the
        // fallback.
        m_lineEndTable[character ? *character : std::string()] += text;
    } else {
        warn(kScpSupportModeWarning);
    }
}

void CVantrelParser::autoInsertDirective(const ParamMap& params) {
    const std::string* target = find(params, "target");
    if (!target) return;
    const std::string* command = find(params, "command");
    // A missing command stores "", and insert ignores an empty command, so this clears that
    // insertion.
    std::string text = command ? *command : std::string();
    if (*target == "blankline") {
        m_blankLineCommand = std::move(text);
    } else if (*target == "linehead") {
        m_lineHeadCommand = std::move(text);
    } else if (*target == "lineend") {
        m_lineEndCommand = std::move(text);
    }
}

void CVantrelParser::insert(const std::string& command) {
    if (command.empty() || inserting()) return;
    // The command may be replaced by a directive inside it, and the text
    // start points into the outer text: keep both safe across the insertion.
    const std::string text = command;
    const char* textStart = m_textStart;
    parseInserted(text.c_str());
    m_textStart = textStart;
}

void CVantrelParser::onTextLineBegin() {
    insert(m_lineHeadCommand);
}

void CVantrelParser::onTextLineEnd(const std::string& lastChar) {
    auto entry = m_lineEndTable.find(lastChar);
    // Commands for the exact last character win; the "" entry is used only when there are none.
    if (entry == m_lineEndTable.end()) entry = m_lineEndTable.find(std::string());
    if (entry != m_lineEndTable.end()) insert(entry->second);
    // The general line-end command is inserted after the table's commands.
    insert(m_lineEndCommand);
}

void CVantrelParser::onBlankLine() {
    insert(m_blankLineCommand);
}

}  // namespace vantrel
