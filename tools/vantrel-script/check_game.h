#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "check_files.h"
#include "check_report.h"
#include "script/scenario_loader.h"
#include "variable/compute.h"

namespace vantrel {

// `vantrel-script check GAME`: reads every scenario of the game folder (on
// disk and in its archives) the way the engine reads them, and reports what
// would fail when the game runs: unknown tags, macros and parameters, jump
// and handler targets, missing files and names that match only in another
// letter case, unclosed pairs and quotes, `$` expressions that do not parse,
// line tags that tag.ini does not define.
class CGameCheck {
  public:
    // Call from the game folder (the current folder), after the root archive
    // and system.ini have been read.
    CGameCheck();
    ~CGameCheck();

    // Runs every check; the findings are sorted.
    void run();
    const CCheckReport& report() const { return m_report; }

  private:
    // The expression evaluator with every variable set to 1: only the form
    // of an expression can fail, not a division by an unset variable.
    class CSyntaxCompute : public CCompute {
      public:
        CVariant* findVariable(std::string_view) override;

      private:
        CVariant m_one;
    };

    void loadScenarios();
    void collectMacros();
    void checkBoot();
    void checkFile(const std::string& name);
    void checkBlock(const std::string& file, const CScriptBlock& block);
    void checkParameter(const std::string& file, const CScriptBlock& block, std::string_view key,
                        std::string_view value);
    void checkRightClick(const std::string& file, const CScriptBlock& block);
    void checkPairs(const std::string& file, const ScriptBlockList& blocks);
    void checkTarget(const std::string& file, const CScriptBlock& block, const char* fileKey,
                     const char* labelKey);
    // Resolves a named game file; reports a missing one. True when it is
    // found; `actual` then receives the name it was found under when that
    // differs in letter case.
    bool checkFileName(const std::string& file, int line, const std::string& what,
                       const std::string& name, TagValueKind kind, std::string* actual = nullptr);
    void readerWarning(const std::string& name, int line, const std::string& message);
    bool isTagOrMacro(std::string_view name) const;

    std::string shown(std::string_view scenarioText) const;
    void add(const std::string& file, int line, const std::string& message);

    int m_charset;
    CCheckReport m_report;
    CGameFiles m_files;
    CScenarioLoader m_loader;
    CSyntaxCompute m_compute;
    std::unordered_set<std::string> m_tags;
    std::unordered_set<std::string> m_macros;
    // Scenario files as listed, and the name each is cached under.
    std::vector<std::pair<std::string, std::string>> m_scenarios;
    // Files read again for the text of the lines that warnings stand on.
    std::unordered_map<std::string, std::string> m_contents;
    // The content of the file being loaded, read once for the text scan.
    std::string m_handedName;
    std::string m_handedContent;
    std::unordered_map<std::string, std::vector<size_t>> m_lineStarts;
    // Per scenario, the line spans of faulty tags and quotes found in its
    // text; the blocks the reader made of them are not checked again.
    std::unordered_map<std::string, std::vector<std::pair<int, int>>> m_faultSpans;
};

// The `check` command: GAME is the game folder. Prints the findings (as text
// or JSON) to standard output; returns 0 when there are none, 1 when there
// are, 2 when GAME is no folder.
int runCheckCommand(const std::string& game, bool json);

}  // namespace vantrel
