#include "script/pair_check.h"

#include <string_view>

namespace vantrel {

namespace {
const char* const kPairs[] = {"if", "loop", "link", "ruby", "font"};

// The pair a block opens or closes ("/if" closes "if"); null for others.
const char* pairOf(std::string_view name, bool& closes) {
    closes = !name.empty() && name[0] == '/';
    if (closes) name.remove_prefix(1);
    for (const char* pair : kPairs)
        if (name == pair) return pair;
    return nullptr;
}
}  // namespace

std::vector<std::string> unclosedPairWarnings(const ScriptBlockList& blocks) {
    struct Open {
        const char* pair;
        int line;
    };
    std::vector<Open> open;
    for (const CScriptBlock& block : blocks) {
        bool closes = false;
        const char* pair = pairOf(block.name(), closes);
        if (!pair) continue;
        if (!closes) {
            // `font stack=0` changes the font in place and opens nothing.
            if (std::string_view(pair) == "font" && block.get("stack") == "0") continue;
            open.push_back({pair, block.line()});
            continue;
        }
        // A closing tag ends the innermost open tag of its pair; a stray one
        // is the engine's business when it runs.
        for (size_t i = open.size(); i-- > 0;) {
            if (open[i].pair != pair) continue;
            open.erase(open.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    std::vector<std::string> warnings;
    for (const Open& o : open)
        warnings.push_back("(" + std::to_string(o.line) + "): [" + o.pair + "] に対応する [/" +
                           o.pair + "] がないままファイルが終わります。");
    return warnings;
}

}  // namespace vantrel
