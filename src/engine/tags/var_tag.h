#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"

namespace vantrel {

class CVantrel;
class CVantrelLayer;
class CVantrelVariables;

// One run of the `var` tag. With `data` the tag stores that text in the
// variable `name`; otherwise `system` names one of the built-in functions,
// which computes something and stores the result under `name` (an array as
// name.0, name.1, ... with the count in name.size). An unknown function, or a
// tag with neither `data` nor `system`, does nothing.
//
// Only substr and convert_encoding report errors; on an error the target
// variable is left as it was.
class CVarTag {
  public:
    CVarTag(CVantrel& engine, const CScriptBlock& block);
    void run();

  private:
    using Function = void (CVarTag::*)();
    struct CEntry {
        const char* name;
        Function function;
    };
    static const CEntry kFunctions[];

    // Parameters: absent reads as "" (or `fallback`); numbers as atoi reads
    // them; flags are set when present and not "0".
    std::string text(std::string_view key, std::string_view fallback = {}) const;
    int number(std::string_view key) const;
    bool flag(std::string_view key) const;
    // name + suffix.
    std::string target(std::string_view suffix) const;
    void storeArray(const std::vector<std::string>& items);
    // name + prefix + ".left" ... ".visible" of the layer.
    void storeLayer(const std::string& prefix, const CVantrelLayer& layer);
    // "file(line): message" at level 1.
    void error(const char* message) const;
    int charset() const;

    // Variables and strings.
    void varExist();
    void erase();
    void array();
    void random();
    void length();
    void find();
    void substr();
    void implode();
    void explode();
    // Character sets and encodings.
    void convertEncoding();
    void toUtf8();
    void toSjis();
    void characterReferenceToUtf8();
    void urlEncode();
    void urlDecode();
    void base64Encode();
    void hmacSha1Base64();
    // Clock and system.
    void date();
    void unixTime();
    void os();
    void screenWidth();
    void screenHeight();
    void fullScreen();
    // Engine state.
    void messageLayerWidth();
    void messageLayerHeight();
    void messageTags();
    void backlogSize();
    void backlogTags();
    void layerInfo();
    void soundInfo();
    // Files and fonts.
    void fileExist();
    void fileUpdateTime();
    void fileCrc();
    void font();

    CVantrel& m_engine;
    CVantrelVariables& m_variables;
    const CScriptBlock& m_block;
    const std::string m_name;
};

}  // namespace vantrel
