#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "script/vantrel_parser.h"

namespace vantrel {

// Finds scenario files, parses each once and keeps the blocks and labels by
// name. Owned by the engine object; the debug reload empties it.
class CScenarioLoader {
  public:
    // Reads a whole file; returns true when it failed.
    using FileReader = std::function<bool(const std::string& name, std::string& out)>;
    // Runs one `lua` block's script; returns true on failure with Lua's message.
    using LuaRunner = std::function<bool(const std::string& script, std::string& error)>;
    // Receives one reader warning of the file `name`: its line and message.
    using WarningSink =
        std::function<void(const std::string& name, int line, const std::string& message)>;

    // Scenario files and tag.ini are read through the game's files (folder
    // and pack archives).
    CScenarioLoader();
    // Scenario files through `scenarioReader`, tag.ini through `tagIniReader`.
    CScenarioLoader(FileReader scenarioReader, FileReader tagIniReader);

    // Loads the scenario `name` unless it is cached; a name that does not
    // open is tried with ".iet" added. On success `name` becomes the name the
    // scenario is cached under. Returns true when no such file exists; the
    // caller chooses the message. Parser warnings are logged at level 1.
    bool load(std::string& name);

    // The cached blocks and labels of a loaded name; null when not loaded.
    std::shared_ptr<const ScriptBlockList> blocks(const std::string& name) const;
    std::shared_ptr<const LabelIndex> labels(const std::string& name) const;
    // Index of the block after the label, -1 when the file or label is unknown.
    int labelIndex(const std::string& name, const std::string& label) const;

    // Forgets every loaded scenario.
    void clear();

    // Until a runner is installed the `script` text of `lua` blocks stays in
    // the blocks; with one, every script runs once at load and is emptied.
    void setLuaRunner(LuaRunner runner) { m_luaRunner = std::move(runner); }

    // With a sink, reader warnings go to it instead of the log.
    void setWarningSink(WarningSink sink) { m_warningSink = std::move(sink); }

    // Extra warning (beyond the parser's) for a NUL byte inside a file.
    static const char* const kNulWarning;

  private:
    bool parseFile(const std::string& name, const std::string& content);

    FileReader m_scenarioReader;
    FileReader m_tagIniReader;
    LuaRunner m_luaRunner;
    WarningSink m_warningSink;
    std::unordered_map<std::string, std::shared_ptr<const ScriptBlockList>> m_scenarios;
    std::unordered_map<std::string, std::shared_ptr<const LabelIndex>> m_labels;
};

}  // namespace vantrel
