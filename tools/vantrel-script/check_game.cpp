/*
 * Checks a whole game folder the way the engine reads it. It lists every scenario, scans each text
 * for faulty tags and quotes, loads it through the engine's scenario loader, gathers macro names,
 * checks the boot scenario and then each loaded file, and sorts the findings. The loader gets the
 * text already read for the scan through m_handedName and m_handedContent. Reader warnings come
 * back through readerWarning, which turns them into English findings. runCheckCommand enters the
 * folder and reads the configuration first, since the constructor reads the charset and lists the
 * current folder.
 */
#include "check_game.h"

#include <filesystem>

#include "app/startup.h"
#include "base/charset.h"
#include "base/dynamic_variables.h"
#include "base/text_encoding.h"
#include "check_text.h"
#include "engine/vantrel.h"
#include "file/read_game_file.h"
#include "script/vantrel_parser.h"

namespace vantrel {

namespace {

// Reads ini.Charset, so readConfiguration must have run, as runCheckCommand ensures.
int gameCharset() {
    return scenarioCharsetCode(CDynamicVariables::instance().getString("ini.Charset"));
}

// The first word of line `line` of `content` (a line tag's name, after its
// sign); `lineStarts` holds the offsets of the lines, filled on first use.
std::string wordOfLine(const std::string& content, int line, std::vector<size_t>& lineStarts) {
    if (lineStarts.empty()) {
        lineStarts.push_back(0);
        for (size_t i = 0; i < content.size(); ++i)
            if (content[i] == '\n') lineStarts.push_back(i + 1);
    }
    // Lines count from 1; a line outside the table yields an empty word.
    if (line < 1 || static_cast<size_t>(line) > lineStarts.size()) return "";
    size_t pos = lineStarts[static_cast<size_t>(line) - 1];
    while (pos < content.size() && (content[pos] == ' ' || content[pos] == '\t')) ++pos;
    const size_t end = content.find_first_of(" \t\r\n", pos);
    return content.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
}

}  // namespace

CVariant* CGameCheck::CSyntaxCompute::findVariable(std::string_view) {
    m_one.setNumber(1);
    return &m_one;
}

// m_charset is initialized before m_files only because it is declared first; m_files lists the
// folder with it, so that declaration order must stay.
CGameCheck::CGameCheck()
    : m_charset(gameCharset()),
      m_files(m_charset),
      m_loader(
          [this](const std::string& name, std::string& out) {
              // The file just scanned is handed over instead of read again.
              if (name == m_handedName) {
                  // Moving the text out and clearing the name uses the handed text for one load
                  // only; a later load of that name reads the file. False reports success, as from
                  // readGameFile.
                  out = std::move(m_handedContent);
                  m_handedName.clear();
                  return false;
              }
              return readGameFile(name, out);
          },
          readGameFile) {
    m_compute.setCharacterSet(m_charset);
    m_compute.addQuoteCharacter('\'');
    // The tag names come from the engine's own table.
    CVantrel engine(nullptr);
    for (const std::string& name : engine.tagTable().names()) m_tags.insert(name);
    m_loader.setWarningSink([this](const std::string& name, int line, const std::string& message) {
        readerWarning(name, line, message);
    });
}

CGameCheck::~CGameCheck() = default;

std::string CGameCheck::shown(std::string_view scenarioText) const {
    return scenarioTextToUtf8(scenarioText, m_charset);
}

void CGameCheck::add(const std::string& file, int line, const std::string& message) {
    m_report.add(displayName(file), line, message);
}

// Macros come from the blocks loadScenarios loaded, and are gathered before any file is checked.
void CGameCheck::run() {
    loadScenarios();
    collectMacros();
    checkBoot();
    for (const auto& [listed, cached] : m_scenarios) checkFile(cached);
    m_report.sort();
}

void CGameCheck::checkBoot() {
    // Without its boot scenario the engine does not start.
    const std::string boot = CDynamicVariables::instance().getString("ini.Boot");
    // Only an exact find counts; a boot name matching only in another letter case is reported as
    // not found too.
    if (m_files.resolve(boot, TagValueKind::kScenarioFile).match == CGameFiles::Match::kFound)
        return;
    add("system.ini", 0,
        "boot scenario \"" + shown(boot) +
            "\" not found (BOOT= of system.ini, main.iet when not set); the engine does not start");
}

void CGameCheck::loadScenarios() {
    for (const std::string& listed : m_files.scenarioFiles()) {
        std::string content;
        // readGameFile returns true on failure; an unreadable file is reported and not loaded.
        if (readGameFile(listed, content)) {
            add(listed, 0, "the scenario file cannot be read");
            continue;
        }
        scanScenarioText(content, m_charset,
                         [this, &listed](int line, int lastLine, const std::string& message) {
                             add(listed, line, message);
                             m_faultSpans[listed].emplace_back(line, lastLine);
                         });
        std::string name = listed;
        m_handedName = listed;
        m_handedContent = std::move(content);
        // load may change name to the name the file is cached under, kept beside the listed name;
        // a failed load leaves the file out of every later check.
        if (m_loader.load(name)) continue;
        m_scenarios.emplace_back(listed, name);
    }
}

void CGameCheck::collectMacros() {
    // Macros are labels of the macro files: "macro.iet" and every file a
    // `macroadd` names. A file named by an expression could be any of them.
    std::vector<std::string> macroFiles = {CVantrel::kDefaultMacroFile};
    bool anyFile = false;
    for (const auto& [listed, cached] : m_scenarios) {
        for (const CScriptBlock& block : *m_loader.blocks(cached)) {
            if (block.name() != "macroadd") continue;
            const std::string_view file = block.get("file");
            if (file.starts_with("$"))
                anyFile = true;
            else
                macroFiles.emplace_back(file);
        }
    }
    // With an expression among the files, the list becomes every loaded scenario, which holds the
    // default macro file when it loaded.
    if (anyFile) {
        macroFiles.clear();
        for (const auto& [listed, cached] : m_scenarios) macroFiles.push_back(cached);
    }
    for (std::string file : macroFiles) {
        // A macro file that does not load adds no labels and no finding here.
        if (m_loader.load(file)) continue;
        for (const auto& [label, index] : *m_loader.labels(file)) m_macros.insert(label);
    }
}

bool CGameCheck::isTagOrMacro(std::string_view name) const {
    const std::string key(name);
    return m_tags.count(key) || m_macros.count(key);
}

void CGameCheck::readerWarning(const std::string& name, int line, const std::string& message) {
    // The file is read again for the line's text (warnings are rare).
    auto content = m_contents.find(name);
    if (content == m_contents.end()) {
        std::string text;
        readGameFile(name, text);
        content = m_contents.emplace(name, std::move(text)).first;
    }
    const std::string word = shown(wordOfLine(content->second, line, m_lineStarts[name]));
    if (message == CVantrelParser::kNoTagIniWarning) {
        add(name, line,
            "line tag \"" + word +
                "\" is ignored: the game has no tag.ini (a text line that "
                "begins with a letter is read as a line tag; write \\ in front of it for text)");
    } else if (message == CVantrelParser::kLineTagSettingWarning) {
        add(name, line,
            "line tag \"" + word + "\" is ignored: tag.ini has no section [" + word +
                "] naming a parameter for each of its arguments");
    } else if (message == CVantrelParser::kScpSupportModeWarning) {
        add(name, line, "[&scpsupport] needs mode=init, mode=add or mode=addsp");
    } else if (message == CScenarioLoader::kNulWarning) {
        add(name, line, "NUL byte: the engine does not read the file past it");
    } else if (message == CVantrelParser::kUnclosedTagWarning ||
               message == CVantrelParser::kUnclosedQuoteWarning ||
               message == CVantrelParser::kTagBeforeNextTagWarning ||
               message.ends_with("がないままファイルが終わります。")) {
        // Open tags, quotes and pairs: the checker's own scan of the text
        // reports them in its words.
    } else if (message.starts_with("未知のプリプロセッサ ")) {
        // "未知のプリプロセッサ NAME が見つかりました。無視されます。"
        std::string directive = message.substr(std::string("未知のプリプロセッサ ").size());
        // Cuts at the last " が", so the name itself may contain one; with none, rfind gives npos
        // and the whole rest is kept.
        directive = directive.substr(0, directive.rfind(" が"));
        add(name, line,
            "unknown directive \"" + directive + "\" (known: &linetag, &scpsupport, &autoinsert)");
    } else {
        // Any other warning is passed on in the reader's own words.
        add(name, line, "the scenario reader warns: " + message);
    }
}

int runCheckCommand(const std::string& game, bool json) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(game, ec)) {
        std::fprintf(stderr, "vantrel-script: %s is not a game folder\n", game.c_str());
        return 2;
    }
    const fs::path folder = fs::absolute(game, ec);
    // The process's current folder becomes the game folder, because CGameFiles lists the current
    // folder.
    fs::current_path(folder, ec);
    if (ec) {
        std::fprintf(stderr, "vantrel-script: cannot enter %s\n", game.c_str());
        return 2;
    }
    auto& dv = CDynamicVariables::instance();
    dv.setString("GameDataPath", folder.string());
    // The root archive and system.ini as the engine finds them in the folder.
    chooseRootArchive((folder / "vantrel").string(), folder.string());
    readConfiguration();

    CGameCheck check;
    check.run();
    if (json)
        check.report().writeJson(stdout);
    else
        check.report().writeText(stdout);
    std::fflush(stdout);
    // Any finding, of any kind, makes the exit code 1.
    return check.report().size() == 0 ? 0 : 1;
}

}  // namespace vantrel
