/*
 * Keeps parsed scenarios in two maps keyed by file name: one holds the block list and the other
 * its label index. load checks the cache under the given name and under the name with ".iet", then
 * reads the file through the scenario reader. parseFile parses the text with the current tag.ini,
 * runs any lua blocks, stores both results and reports warnings to the sink or the log. blocks,
 * labels and labelIndex only read the maps, and clear empties both.
 */
#include "script/scenario_loader.h"

#include <cstdlib>

#include "base/charset.h"
#include "base/dynamic_variables.h"
#include "base/text_encoding.h"
#include "debug/log.h"
#include "file/read_game_file.h"
#include "script/pair_check.h"

namespace vantrel {

const char* const CScenarioLoader::kNulWarning =
    "NUL文字が見つかりました。ここから後は読み込まれません。";

CScenarioLoader::CScenarioLoader() : CScenarioLoader(readGameFile, readGameFile) {}

CScenarioLoader::CScenarioLoader(FileReader scenarioReader, FileReader tagIniReader)
    : m_scenarioReader(std::move(scenarioReader)), m_tagIniReader(std::move(tagIniReader)) {}

bool CScenarioLoader::load(std::string& name) {
    // A name already cached as given, or with ".iet" added, is not read again; in the second case
    // the caller gets the cached name back.
    if (m_scenarios.count(name)) return false;
    if (m_scenarios.count(name + ".iet")) {
        name += ".iet";
        return false;
    }

    std::string content;
    if (m_scenarioReader(name, content)) {
        std::string withExtension = name + ".iet";
        // The second read starts from an empty buffer.
        content.clear();
        if (m_scenarioReader(withExtension, content)) return true;
        name = withExtension;
    }
    // parseFile returns false, so a file that was read always counts as loaded.
    return parseFile(name, content);
}

bool CScenarioLoader::parseFile(const std::string& name, const std::string& content) {
    // The charset is looked up on every load, so a changed "ini.Charset" applies to the next file
    // parsed.
    const int charset = scenarioCharsetCode(CDynamicVariables::instance().getString("ini.Charset"));

    // tag.ini is read anew for every file, so edits show on the next load.
    std::shared_ptr<const CIni> tagIni;
    std::string iniText;
    // When tag.ini cannot be read, the parser gets a null tag.ini.
    if (!m_tagIniReader("tag.ini", iniText)) {
        auto ini = std::make_shared<CIni>(charset);
        ini->parse(iniText);
        tagIni = std::move(ini);
    }

    // The parser reads up to a NUL: a std::string keeps one past its end, so
    // the file's text is parsed where it was read, without a copy.
    CVantrelParser parser(tagIni);
    parser.setText(content.c_str(), charset);
    parser.parse();

    auto blocks = std::make_shared<ScriptBlockList>(parser.takeBlocks());
    const std::string logName = scenarioTextToUtf8(name, charset);
    if (m_luaRunner) {
        for (CScriptBlock& block : *blocks) {
            if (block.name() != "lua") continue;
            std::string error;
            // Each script runs once, in block order. Its text is emptied whether it failed or not.
            if (m_luaRunner(std::string(block.get("script")), error))
                log(1, "%s(%d): [Lua] %s", logName.c_str(), block.line(), error.c_str());
            block.set("script", "");
        }
    }
    // Pair warnings are taken before the list is moved into the map.
    const std::vector<std::string> pairWarnings = unclosedPairWarnings(*blocks);
    m_scenarios[name] = std::move(blocks);
    m_labels[name] = std::make_shared<LabelIndex>(parser.takeLabels());

    // Entries read "(LINE): message".
    auto report = [&](const std::string& warning) {
        if (!m_warningSink) {
            log(1, "%s%s", logName.c_str(), warning.c_str());
            return;
        }
        const size_t close = warning.find("): ");
        const int line = std::atoi(warning.c_str() + 1);
        m_warningSink(name, line, close == std::string::npos ? warning : warning.substr(close + 3));
    };
    for (const std::string& warning : parser.warnings()) report(warning);
    for (const std::string& warning : pairWarnings) report(warning);
    // A NUL byte ends the text early; say so instead of losing the rest silently.
    size_t nul = content.find('\0');
    if (nul != std::string::npos) {
        int line = 1;
        // The line is one plus the number of line feeds before the NUL.
        for (size_t i = 0; i < nul; ++i) line += content[i] == '\n';
        if (m_warningSink)
            m_warningSink(name, line, kNulWarning);
        else
            log(1, "%s(%d): %s", logName.c_str(), line, kNulWarning);
    }
    return false;
}

std::shared_ptr<const ScriptBlockList> CScenarioLoader::blocks(const std::string& name) const {
    auto it = m_scenarios.find(name);
    return it == m_scenarios.end() ? nullptr : it->second;
}

std::shared_ptr<const LabelIndex> CScenarioLoader::labels(const std::string& name) const {
    auto it = m_labels.find(name);
    return it == m_labels.end() ? nullptr : it->second;
}

int CScenarioLoader::labelIndex(const std::string& name, const std::string& label) const {
    auto index = labels(name);
    if (!index) return -1;
    auto it = index->find(label);
    return it == index->end() ? -1 : it->second;
}

void CScenarioLoader::clear() {
    m_scenarios.clear();
    m_labels.clear();
}

}  // namespace vantrel
