#include "text/installed_fonts.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>

#include "base/text_encoding.h"
#include "debug/log.h"

namespace vantrel {

namespace {

constexpr int kShiftJisCharset = 128;

// The fontconfig configuration, loaded once and kept for the run.
FcConfig* config() {
    // A function-local static is initialised on first call only, even when several threads call at
    // once. If loading fails it stays null, and every caller then finds nothing.
    static FcConfig* const loaded = FcInitLoadConfigAndFonts();
    return loaded;
}

// A face name for comparisons: UTF-8, full-width ASCII folded to ASCII,
// spaces (both widths) dropped, ASCII letters in lower case. So "ＭＳ ゴシック",
// "MS ゴシック" and "msゴシック" compare equal.
std::string normalizedName(const std::string& face) {
    // Shift_JIS input is first turned into UTF-8, so the byte tests below only need to handle
    // UTF-8.
    const std::string utf8 = displayName(face);
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        // U+FF01-U+FF5E (EF BC 81 - EF BD 9E) are the full-width forms of '!' to '~'.
        if (c == 0xEF && i + 2 < utf8.size()) {
            const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
            const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
            // The low six bits of the two trail bytes form the code point, and the lead byte 0xEF
            // supplies 0xF000. For example, "Ａ" is EF BC A1, giving (0x3C << 6 | 0x21) = 0xF21 and
            // then U+FF21. That maps to 0xFF21 - 0xFF01 + 0x21 = 'A', which is lowered to 'a'.
            const int value = (b1 & 0x3F) << 6 | (b2 & 0x3F);
            const int unicode = 0xF000 | value;
            if (unicode >= 0xFF01 && unicode <= 0xFF5E) {
                out += static_cast<char>(std::tolower(unicode - 0xFF01 + 0x21));
                i += 3;
                continue;
            }
        }
        if (c == 0xE3 && i + 2 < utf8.size() && utf8[i + 1] == '\x80' && utf8[i + 2] == '\x80') {
            i += 3;  // U+3000
            continue;
        }
        // Bytes at 0x80 and above are kept unchanged, so non-ASCII characters such as kana and
        // kanji pass through whole.
        if (c != ' ') out += static_cast<char>(c < 0x80 ? std::tolower(c) : c);
        ++i;
    }
    return out;
}

enum class WindowsFamily { kNone, kGothicFixed, kGothic, kMinchoFixed, kMincho };

WindowsFamily windowsFamily(const std::string& normalized) {
    static const std::map<std::string, WindowsFamily> names = {
        {"msゴシック", WindowsFamily::kGothicFixed}, {"msgothic", WindowsFamily::kGothicFixed},
        {"mspゴシック", WindowsFamily::kGothic},     {"mspgothic", WindowsFamily::kGothic},
        {"msuigothic", WindowsFamily::kGothic},      {"メイリオ", WindowsFamily::kGothic},
        {"meiryo", WindowsFamily::kGothic},          {"meiryoui", WindowsFamily::kGothic},
        {"游ゴシック", WindowsFamily::kGothic},      {"yugothic", WindowsFamily::kGothic},
        {"yugothicui", WindowsFamily::kGothic},      {"ms明朝", WindowsFamily::kMinchoFixed},
        {"msmincho", WindowsFamily::kMinchoFixed},   {"msp明朝", WindowsFamily::kMincho},
        {"mspmincho", WindowsFamily::kMincho},       {"游明朝", WindowsFamily::kMincho},
        {"yumincho", WindowsFamily::kMincho},
    };
    // The lookup uses the normalised key, so full-width letters, spaces and case do not matter.
    // Any name missing from the table, including the empty name, is kNone.
    const auto it = names.find(normalized);
    return it == names.end() ? WindowsFamily::kNone : it->second;
}

// Installed families that stand in for a Windows family, best first, ending
// with the generic family that fontconfig resolves for Japanese.
std::vector<const char*> standIns(WindowsFamily family) {
    switch (family) {
        case WindowsFamily::kGothic:
            return {"IPAPGothic", "Noto Sans CJK JP", "TakaoPGothic",
                    "VL PGothic", "IPAGothic",        "sans-serif"};
        case WindowsFamily::kMinchoFixed:
            return {"IPAMincho", "Noto Serif CJK JP", "TakaoMincho", "serif"};
        case WindowsFamily::kMincho:
            return {"IPAPMincho", "Noto Serif CJK JP", "TakaoPMincho", "IPAMincho", "serif"};
        case WindowsFamily::kGothicFixed:
        case WindowsFamily::kNone:
        default:
            // kNone shares the fixed-pitch Gothic list. An unknown or uninstalled face therefore
            // falls back to a Japanese fixed-pitch sans face before the proportional one.
            return {"IPAGothic", "Noto Sans Mono CJK JP", "TakaoGothic",
                    "VL Gothic", "Noto Sans CJK JP",      "sans-serif"};
    }
}

bool isGenericFamily(const std::string& normalized) {
    return normalized == "sans-serif" || normalized == "sans" || normalized == "serif" ||
           normalized == "monospace";
}

// Best installed match for the pattern's families; null when none.
FcPattern* match(const std::vector<std::string>& families, bool japanese, bool bold, bool italic) {
    // Families are added in the order given, so fontconfig treats the earlier ones as preferred.
    // The caller owns the returned pattern and must destroy it.
    FcConfig* const fc = config();
    if (!fc) return nullptr;
    FcPattern* pattern = FcPatternCreate();
    for (const std::string& family : families)
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (japanese) FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Fontconfig requires the config substitutions and then the defaults to be applied before
    // FcFontMatch.
    FcConfigSubstitute(fc, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(fc, pattern, &result);
    FcPatternDestroy(pattern);
    return found;
}

// Collects every FC_FAMILY value in index order until the first miss. The returned strings are
// copies, so they outlive the pattern.
std::vector<std::string> familiesOf(FcPattern* pattern) {
    std::vector<std::string> names;
    FcChar8* name = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        names.emplace_back(reinterpret_cast<const char*>(name));
    return names;
}

// Fails on a null pattern or one without a file. A missing face index counts as 0, and a missing
// family becomes an empty string.
bool describe(FcPattern* found, CInstalledFace& out) {
    FcChar8* file = nullptr;
    if (!found || FcPatternGetString(found, FC_FILE, 0, &file) != FcResultMatch) return false;
    // The string is copied out of the pattern here, because the caller destroys the pattern
    // straight after.
    out.file = reinterpret_cast<const char*>(file);
    int index = 0;
    out.index = FcPatternGetInteger(found, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    const std::vector<std::string> families = familiesOf(found);
    out.family = families.empty() ? std::string() : families.front();
    return true;
}

bool lookUp(const std::string& face, int gdiCharset, bool bold, bool italic, CInstalledFace& out) {
    const std::string normalized = normalizedName(face);
    WindowsFamily family = windowsFamily(normalized);
    // The Japanese language hint is set for Shift_JIS requests and for every known Windows family.
    const bool japanese = gdiCharset == kShiftJisCharset || family != WindowsFamily::kNone;
    if (family == WindowsFamily::kNone && !normalized.empty()) {
        FcPattern* found = match({displayName(face)}, japanese, bold, italic);
        // FcFontMatch returns its closest font even when the family is absent. So the result is
        // accepted only if the name is generic, or if one of the matched font's families
        // normalises to the requested name.
        bool accepted = found && isGenericFamily(normalized);
        if (found && !accepted)
            for (const std::string& name : familiesOf(found))
                if (normalizedName(name) == normalized) accepted = true;
        const bool ok = accepted && describe(found, out);
        if (found) FcPatternDestroy(found);
        if (ok) return true;
        log(3, "フォント %s はインストールされていないため、日本語ゴシック体で代用します。",
            displayName(face).c_str());
    }
    std::vector<std::string> candidates;
    for (const char* name : standIns(family)) candidates.emplace_back(name);
    FcPattern* found = match(candidates, true, bold, italic);
    const bool ok = describe(found, out);
    if (found) FcPatternDestroy(found);
    return ok;
}

}  // namespace

bool findInstalledFont(const std::string& face, int gdiCharset, bool bold, bool italic,
                       CInstalledFace& out) {
    using Key = std::tuple<std::string, bool, bool, bool>;
    // The cache lives for the whole run and keeps successes only. A failed lookup is retried on
    // every call.
    static std::map<Key, CInstalledFace> found;
    // The key keeps the raw face name, so spellings that normalise alike get separate entries. The
    // charset is reduced to "Shift_JIS or not", which is the only way lookUp uses it.
    const Key key{face, gdiCharset == kShiftJisCharset, bold, italic};
    const auto it = found.find(key);
    if (it != found.end()) {
        out = it->second;
        return true;
    }
    if (!lookUp(face, gdiCharset, bold, italic, out)) return false;
    found.emplace(key, out);
    return true;
}

void enumerateFontFaces(std::vector<std::string>& list, bool skipVertical, bool trueTypeOnly,
                        bool fixedPitchOnly, bool shiftJisOnly) {
    FcConfig* const fc = config();
    if (!fc) return;
    FcPattern* pattern = FcPatternCreate();
    // An empty pattern lists every installed font. The object set limits each listed pattern to
    // the properties the filters and naming below read.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FAMILYLANG, FC_OUTLINE, FC_FONTFORMAT,
                                            FC_SPACING, FC_LANG, nullptr);
    FcFontSet* fonts = FcFontList(fc, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    if (!fonts) return;

    std::vector<std::string> names;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        if (trueTypeOnly) {
            FcBool outline = FcFalse;
            FcChar8* format = nullptr;
            if (FcPatternGetBool(font, FC_OUTLINE, 0, &outline) != FcResultMatch || !outline ||
                FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch)
                continue;
            const std::string formatName = reinterpret_cast<const char*>(format);
            if (formatName != "TrueType" && formatName != "CFF") continue;
        }
        if (fixedPitchOnly) {
            int spacing = FC_PROPORTIONAL;
            // If the font has no spacing value, the proportional default stays, and the font is
            // skipped.
            FcPatternGetInteger(font, FC_SPACING, 0, &spacing);
            if (spacing != FC_MONO && spacing != FC_DUAL && spacing != FC_CHARCELL) continue;
        }
        if (shiftJisOnly) {
            FcLangSet* langs = nullptr;
            if (FcPatternGetLangSet(font, FC_LANG, 0, &langs) != FcResultMatch ||
                FcLangSetHasLang(langs, reinterpret_cast<const FcChar8*>("ja")) != FcLangEqual)
                continue;
        }
        const std::vector<std::string> families = familiesOf(font);
        if (families.empty()) continue;
        std::string name = families.front();
        FcChar8* lang = nullptr;
        // FC_FAMILYLANG index k gives the language of FC_FAMILY index k. The first family tagged
        // "ja" replaces the default first family name.
        for (int k = 0; FcPatternGetString(font, FC_FAMILYLANG, k, &lang) == FcResultMatch; ++k) {
            if (std::string(reinterpret_cast<const char*>(lang)) == "ja" &&
                k < static_cast<int>(families.size())) {
                name = families[k];
                break;
            }
        }
        names.push_back(std::move(name));
    }
    FcFontSetDestroy(fonts);

    // Sorting happens before the vertical and duplicate checks, so the appended names come out in
    // byte order of their UTF-8 text.
    std::sort(names.begin(), names.end());
    for (std::string& name : names) {
        if (skipVertical && !name.empty() && name[0] == '@') continue;
        // The duplicate check runs against the growing `list`. It skips names that were there
        // before the call and repeats within it, at a cost linear in the list length for each
        // name.
        if (std::find(list.begin(), list.end(), name) != list.end()) continue;
        list.push_back(std::move(name));
    }
}

}  // namespace vantrel
