/*
 * Converts font-tag parameters between script blocks, the text property record and font tag text.
 * Parsing works key by key and only for keys present, so a block changes just what it names. The
 * word tables and style words are shared by the parser and by fontPropertyText, which writes every
 * property back in tag form with scales turned back into percent. Unknown layer-mode or alignment
 * words leave the property as it was.
 */
#include "text/message/font_parameters.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "graphics/layer/vantrel_layer.h"  // PercentToScale

namespace vantrel {

namespace {

// Position i is style bit 1 << i, matching FontStyleBit. Both styleBitsOf and fontPropertyText
// index this table by bit.
const char* const kStyleWords[] = {"single", "shadow",    "outline",  "bold",
                                   "italic", "underline", "strikeout"};

struct WordValue {
    const char* word;
    int value;
};
// Values are not in table order (screen is 4, multiply is 2), so lookups always go by word or by
// value, never by position.
const WordValue kLayerModes[] = {{"normal", 0}, {"add", 1}, {"screen", 4}, {"multiply", 2}};
const WordValue kAligns[] = {{"left", 0}, {"center", 1}, {"right", 2}, {"equalize", 3}};

// Base 16 the way `strtoul` reads it (blanks, sign and "0x" accepted), kept
// to 32 bits.
uint32_t hexValue(std::string_view text) {
    // strtoul needs a terminated string, hence the copy. Text with no hex digits gives 0.
    const std::string copy(text);
    return static_cast<uint32_t>(std::strtoul(copy.c_str(), nullptr, 16));
}

// This is a linear search in which the first matching word wins. `out` is left untouched when
// nothing matches.
bool wordValue(std::string_view word, const WordValue* table, size_t count, int& out) {
    for (size_t i = 0; i < count; ++i) {
        if (word == table[i].word) {
            out = table[i].value;
            return true;
        }
    }
    return false;
}

// For example, "bold,outline_shadow" gives 8 | 2 | 4 = 14. Empty words from ",," or a trailing
// comma match nothing.
int styleBitsOf(std::string_view list) {
    int bits = 0;
    size_t start = 0;
    for (;;) {
        const size_t comma = list.find(',', start);
        // For the last word, `comma` is npos, so `comma - start` is huge and substr takes the rest
        // of the text.
        const std::string_view word = list.substr(start, comma - start);
        for (int i = 0; i < 7; ++i)
            if (word == kStyleWords[i]) bits |= 1 << i;
        if (word == "outline_shadow") bits |= kStyleShadow | kStyleOutline;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return bits;
}

template <typename T>
void readDecimal(const CScriptBlock& block, const char* key, T& target) {
    // A missing key leaves `target` untouched. The cast narrows the value to the field's own type.
    if (block.has(key)) target = static_cast<T>(block.getInt(key));
}

template <typename T>
void readPercent(const CScriptBlock& block, const char* key, T& target) {
    if (block.has(key)) target = static_cast<T>(PercentToScale(block.getInt(key)));
}

template <typename T>
void readHex(const CScriptBlock& block, const char* key, T& target) {
    if (block.has(key)) target = static_cast<T>(hexValue(block.get(key)));
}

void readFlag(const CScriptBlock& block, const char* key, bool& target) {
    // Any non-zero decimal counts as true.
    if (block.has(key)) target = block.getInt(key) != 0;
}

// Tag text escapes commas inside values.
std::string escapeCommas(std::string_view text) {
    // For example, "A,B" becomes "A\,B", so the tag reader keeps it as one value.
    std::string out;
    for (char c : text) {
        if (c == ',') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

int ScaleToPercent(int scale) {
    // The product is widened to long long so that scale * 100 cannot overflow int.
    const long long scaled = static_cast<long long>(scale) * 100;
    // The magnitude is rounded and then the sign is restored, so -0x18000 gives -150 just as
    // 0x18000 gives 150.
    return static_cast<int>(scaled >= 0 ? (scaled + 32768) / 65536 : -((-scaled + 32768) / 65536));
}

void applyFontParameters(const CScriptBlock& block, CProperty& p) {
    readDecimal(block, "left", p.left);
    readDecimal(block, "top", p.top);
    readDecimal(block, "width", p.width);
    readDecimal(block, "height", p.height);
    readDecimal(block, "entirealpha", p.entirealpha);
    readDecimal(block, "entireanchorx", p.entireanchorx);
    readDecimal(block, "entireanchory", p.entireanchory);
    readDecimal(block, "entirerotate", p.entirerotate);
    readDecimal(block, "alpha", p.alpha);
    readDecimal(block, "rotate", p.rotate);
    readDecimal(block, "size", p.size);
    readDecimal(block, "rubysize", p.rubysize);
    readDecimal(block, "spacetop", p.spacetop);
    readDecimal(block, "spacemiddle", p.spacemiddle);
    readDecimal(block, "spacebottom", p.spacebottom);
    readDecimal(block, "kerning", p.kerning);
    readDecimal(block, "rubykerning", p.rubykerning);
    readPercent(block, "entirexscale", p.entirexscale);
    readPercent(block, "entireyscale", p.entireyscale);
    readPercent(block, "xscale", p.xscale);
    readPercent(block, "yscale", p.yscale);
    readHex(block, "color", p.color);
    readHex(block, "shadowcolor", p.shadowcolor);
    readHex(block, "outlinecolor", p.outlinecolor);
    if (block.has("face")) p.face = std::string(block.get("face"));
    if (block.has("rubyface")) p.rubyface = std::string(block.get("rubyface"));
    readFlag(block, "anchorcenter", p.anchorcenter);
    readFlag(block, "visible", p.visible);
    readFlag(block, "vertical", p.vertical);
    readFlag(block, "hung", p.hung);
    // `word` is shared by both lookups and is only used after wordValue returned true.
    int word;
    if (block.has("layermode") &&
        wordValue(block.get("layermode"), kLayerModes, std::size(kLayerModes), word))
        p.layermode = word;
    if (block.has("align") && wordValue(block.get("align"), kAligns, std::size(kAligns), word))
        p.align = word;
    // Style bits are ORed into the existing ones, so a block can add styles but never clear them;
    // every other key replaces its field.
    if (block.has("style"))
        p.style = static_cast<decltype(p.style)>(p.style | styleBitsOf(block.get("style")));
}

// Every property is written whether or not it was ever set, so the text fully restates `p`.
std::string fontPropertyText(const CProperty& p) {
    std::string text = "font";
    auto add = [&text](const char* name, long long value) {
        text += ',';
        text += name;
        text += ',';
        text += std::to_string(value);
    };
    auto addHex = [&text](const char* name, uint32_t value) {
        char buffer[24];
        // With "%lX" the value prints as unpadded upper-case hex, for example 0xFF0000 for
        // 16711680. hexValue reads this back because base-16 strtoul accepts the prefix.
        std::snprintf(buffer, sizeof buffer, "0x%lX", static_cast<unsigned long>(value));
        text += ',';
        text += name;
        text += ',';
        text += buffer;
    };
    auto addText = [&text](const char* name, std::string_view value) {
        text += ',';
        text += name;
        text += ',';
        text += escapeCommas(value);
    };
    add("left", p.left);
    add("top", p.top);
    add("width", p.width);
    add("height", p.height);
    add("entirealpha", p.entirealpha);
    add("entireanchorx", p.entireanchorx);
    add("entireanchory", p.entireanchory);
    add("entirerotate", p.entirerotate);
    add("alpha", p.alpha);
    add("rotate", p.rotate);
    add("size", p.size);
    add("rubysize", p.rubysize);
    add("spacetop", p.spacetop);
    add("spacemiddle", p.spacemiddle);
    add("spacebottom", p.spacebottom);
    add("kerning", p.kerning);
    add("rubykerning", p.rubykerning);
    add("entirexscale", ScaleToPercent(p.entirexscale));
    add("entireyscale", ScaleToPercent(p.entireyscale));
    add("xscale", ScaleToPercent(p.xscale));
    add("yscale", ScaleToPercent(p.yscale));
    addHex("color", static_cast<uint32_t>(p.color));
    addHex("shadowcolor", static_cast<uint32_t>(p.shadowcolor));
    addHex("outlinecolor", static_cast<uint32_t>(p.outlinecolor));
    addText("face", p.face);
    addText("rubyface", p.rubyface);
    add("anchorcenter", p.anchorcenter ? 1 : 0);
    add("visible", p.visible ? 1 : 0);
    add("vertical", p.vertical ? 1 : 0);
    add("hung", p.hung ? 1 : 0);
    // A layer mode missing from the table is written as "normal", and an unmatched alignment is
    // written as "left".
    const char* mode = "normal";
    for (const WordValue& m : kLayerModes)
        if (m.value == p.layermode) mode = m.word;
    addText("layermode", mode);
    const char* align = "left";
    for (const WordValue& a : kAligns)
        if (a.value == p.align) align = a.word;
    addText("align", align);
    // With no style bits set, the value stays empty. Shadow plus outline comes out as two words,
    // never as "outline_shadow".
    text += ",style,";
    bool first = true;
    // Only bits 0 to 6 have words, so any higher bit is not written.
    for (int i = 0; i < 7; ++i) {
        if (!(static_cast<int>(p.style) & (1 << i))) continue;
        if (!first) text += "\\,";
        text += kStyleWords[i];
        first = false;
    }
    return text;
}

}  // namespace vantrel
