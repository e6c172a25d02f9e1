/*
 * Implements the layered variable store: reads go to the top local frame and then the own table,
 * while every write lands in the own table. A write that changes a "g." or "s." variable raises a
 * flag, which the save code takes and clears. Frames are whole CVantrelVariables objects owned by
 * m_frames, each with its own table and evaluator. The export functions turn the own table into
 * name-to-text maps, and setVariables feeds such maps back through setString.
 */
#include "variable/vantrel_variables.h"

#include <utility>

namespace vantrel {

CVantrelVariables::CVantrelVariables(int characterSetCode) {
    setCharacterSet(characterSetCode);
}

CVantrelVariables::~CVantrelVariables() = default;

// Only the top frame is searched, so a label called from another label does not see its caller's
// locals.
CVariant* CVantrelVariables::findVariable(std::string_view name) {
    if (!m_frames.empty()) {
        if (CVariant* local = m_frames.back()->findOwn(name)) return local;
    }
    return findOwn(name);
}

int32_t CVantrelVariables::getNumber(std::string_view name) {
    const CVariant* value = findVariable(name);
    return value ? value->getNumber() : 0;
}

std::string CVantrelVariables::getString(std::string_view name) {
    const CVariant* value = findVariable(name);
    return value ? value->getString() : std::string();
}

void CVantrelVariables::noteChange(std::string_view name) {
    if (startsWith(name, "g.")) m_globalChanged = true;
    if (startsWith(name, "s.")) m_systemChanged = true;
}

void CVantrelVariables::setNumber(std::string_view name, int32_t n) {
    CVariant* existing = findOwn(name);
    // An existing variable whose number already equals n is kept as it is, type included, and no
    // flag is raised.
    if (existing && existing->getNumber() == n) return;
    noteChange(name);
    (existing ? *existing : ownVariable(name)).setNumber(n);
}

void CVantrelVariables::setString(std::string_view name, std::string_view s) {
    CVariant* existing = findOwn(name);
    if (existing && existing->text() == s) return;
    noteChange(name);
    (existing ? *existing : ownVariable(name)).setString(s);
}

void CVantrelVariables::takeString(std::string_view name, std::string&& s) {
    CVariant* existing = findOwn(name);
    // The comparison comes before the move, so `s` is only taken over when the text differs.
    if (existing && existing->text() == s) return;
    noteChange(name);
    (existing ? *existing : ownVariable(name)).takeString(std::move(s));
}

void CVantrelVariables::pushLocalFrame() {
    // A new frame gets the store's character set, so evaluations on it step over multi-byte
    // characters the same way.
    m_frames.push_back(std::make_unique<CVantrelVariables>(characterSet()));
}

bool CVantrelVariables::popLocalFrame() {
    if (m_frames.empty()) return false;
    // The frame's unique_ptr destroys it together with all its variables.
    m_frames.pop_back();
    return true;
}

CVantrelVariables* CVantrelVariables::topLocalFrame() {
    return m_frames.empty() ? nullptr : m_frames.back().get();
}

void CVantrelVariables::appendLocalFrame(std::unique_ptr<CVantrelVariables> frame) {
    if (frame) m_frames.push_back(std::move(frame));
}

bool CVantrelVariables::takeGlobalChanged() {
    const bool changed = m_globalChanged;
    // Reads and clears in one step, so each change is reported only once.
    m_globalChanged = false;
    return changed;
}

bool CVantrelVariables::takeSystemChanged() {
    const bool changed = m_systemChanged;
    m_systemChanged = false;
    return changed;
}

void CVantrelVariables::exportVariables(std::map<std::string, std::string>& out) const {
    // Keys already in `out` are overwritten; its other keys stay.
    for (const auto& [name, value] : variables()) out[name] = value.text();
}

CVantrelVariables::StringMap CVantrelVariables::prefixedVariables(std::string_view prefix) const {
    StringMap out;
    for (const auto& [name, value] : variables()) {
        if (startsWith(name, prefix)) out.emplace(name, value.text());
    }
    return out;
}

CVantrelVariables::StringMap CVantrelVariables::gameVariables() const {
    StringMap out;
    for (const auto& [name, value] : variables()) {
        if (!startsWith(name, "g.") && !startsWith(name, "s.") && !startsWith(name, "t.")) {
            out.emplace(name, value.text());
        }
    }
    return out;
}

void CVantrelVariables::setVariables(const StringMap& values) {
    // Going through setString means unchanged values are skipped and restored "g." or "s." names
    // raise their flags.
    for (const auto& [name, text] : values) setString(name, text);
}

void CVantrelVariables::setSystemDefaults() {
    setNumber("s.bgmvol", 1000);
    setNumber("s.sevol", 1000);
    setNumber("s.voicevol", 1000);
    setNumber("s.automodewait", 1000);
}

void CVantrelVariables::setSystemVariables(std::string_view dataPath, std::string_view savePath) {
    setNumber("s.opengles2capable", 0);
    setNumber("s.engineversion", kEngineVersion);
    setNumber("s.minimumsupportversion", kMinimumSupportVersion);
    setNumber("s.savedataversion", kSaveDataVersion);
    setString("s.datapath", dataPath);
    setString("s.savepath", savePath);
    setString("s.copyright", kCopyright);
    setNumber("s.status.automode", 0);
    setNumber("s.status.commandskip", 0);
    setNumber("s.status.controlskip", 0);
    setString("s.builddate", kBuildDate);
}

}  // namespace vantrel
