#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "variable/compute.h"

namespace vantrel {

// The engine's variable store, which is also its expression evaluator.
//
// Name prefixes decide where a variable lives: "s." system variables (kept in
// system.dat), "g." global variables (kept in saveg.dat), "t." temporaries
// (never saved); any other name is a game variable kept in each save slot.
// Writes that change an "s." or "g." variable raise the matching change flag.
//
// Calls into a label push a local frame; reads look at the top frame first
// (never at lower frames), writes always go to the store's own table.
//
// Save data: the save container writes and reads this store (the quote
// characters, the game variables and the local frames), the "g." and "s."
// groups for saveg.dat and system.dat, and reads such groups back. It does
// so through `quoteCharacters`, `gameVariables`, `prefixedVariables`,
// `localFrames`, `appendLocalFrame` and `setVariables` below.
class CVantrelVariables : public CCompute {
  public:
    using StringMap = std::unordered_map<std::string, std::string>;

    static constexpr int32_t kEngineVersion = 1551;
    static constexpr int32_t kMinimumSupportVersion = 1103;
    static constexpr int32_t kSaveDataVersion = 1000;
    static constexpr const char* kBuildDate = "Tue Dec 25 04:36:13 2012";
    static constexpr const char* kCopyright =
        "Vantrel (c) 2026 The Vantrel developers. This engine uses zlib, libpng, "
        "libjpeg-turbo, libogg, libvorbis, FreeType, fontconfig, Lua 5.1, SDL2 and OpenSSL, "
        "each under its own licence.";

    explicit CVantrelVariables(int characterSetCode = kShiftJis);
    ~CVantrelVariables() override;

    // Top local frame first, then the own table.
    CVariant* findVariable(std::string_view name) override;
    int32_t getNumber(std::string_view name) override;
    std::string getString(std::string_view name) override;
    // Always the own table. Setting the value a variable already has changes
    // nothing (not even its type) and raises no flag.
    void setNumber(std::string_view name, int32_t n) override;
    void setString(std::string_view name, std::string_view s) override;
    // setString taking over the buffer of `s`: a text of megabytes (a
    // downloaded body) lands in the variable without a copy, whose fresh
    // pages would cost a frame.
    void takeString(std::string_view name, std::string&& s);

    // Local frames: a new empty frame on top / destroy the top frame (false
    // when there is none) / the top frame or null.
    void pushLocalFrame();
    bool popLocalFrame();
    CVantrelVariables* topLocalFrame();
    const std::vector<std::unique_ptr<CVantrelVariables>>& localFrames() const { return m_frames; }
    void appendLocalFrame(std::unique_ptr<CVantrelVariables> frame);

    // The change flags of the "g." and "s." groups; taking one clears it.
    bool takeGlobalChanged();
    bool takeSystemChanged();

    // Every variable of the own table with its text, keyed by name.
    void exportVariables(std::map<std::string, std::string>& out) const;
    // The own table's variables whose names start with `prefix`, as texts.
    StringMap prefixedVariables(std::string_view prefix) const;
    // The own table's game variables (no "s.", "g." or "t." prefix), as texts.
    StringMap gameVariables() const;
    // Sets every entry with setString, removing nothing.
    void setVariables(const StringMap& values);

    // Sound volumes and the auto-mode wait before system.dat is read.
    void setSystemDefaults();
    // The start-up system variables: this engine's version numbers, paths,
    // notice and status flags. Set after system.dat and after a save slot is
    // restored, so they always hold this engine's values.
    void setSystemVariables(std::string_view dataPath, std::string_view savePath);

    // A name starts with a prefix when the prefix occurs first at position 0.
    static bool startsWith(std::string_view name, std::string_view prefix) {
        return name.find(prefix) == 0;
    }

  private:
    void noteChange(std::string_view name);

    std::vector<std::unique_ptr<CVantrelVariables>> m_frames;
    bool m_globalChanged = false;
    bool m_systemChanged = false;
};

}  // namespace vantrel
