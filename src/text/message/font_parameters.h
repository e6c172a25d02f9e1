#pragma once

#include <string>

#include "script/script_block.h"
#include "text/layout/property.h"

namespace vantrel {

// Style bits of the text properties, in the order of the style words.
enum FontStyleBit : int {
    kStyleSingle = 1 << 0,
    kStyleShadow = 1 << 1,
    kStyleOutline = 1 << 2,
    kStyleBold = 1 << 3,
    kStyleItalic = 1 << 4,
    kStyleUnderline = 1 << 5,
    kStyleStrikeout = 1 << 6,
};

// Writes the font-tag parameters present in `block` into `property` (used by
// font, fontdefault and the backlog's page layout):
//  - left, top, width, height, entirealpha, entireanchorx, entireanchory,
//    entirerotate, alpha, rotate, size, rubysize, spacetop, spacemiddle,
//    spacebottom, kerning, rubykerning: decimal;
//  - entirexscale, entireyscale, xscale, yscale: percent, as 16.16 fixed point;
//  - color, shadowcolor, outlinecolor: hexadecimal, "0x" optional;
//  - face, rubyface: text; anchorcenter, visible, vertical, hung: non-zero;
//  - layermode: normal, add, screen, multiply; align: left, center, right,
//    equalize (other words change nothing);
//  - style: comma-separated words whose bits are added to those set.
void applyFontParameters(const CScriptBlock& block, CProperty& property);

// The properties as one text: "font", then ",name,value" for every property
// (scales as percent, colours as "0x%lX", flags "0"/"1"), then the layer mode
// and alignment words and ",style," with the set style words joined by "\,".
std::string fontPropertyText(const CProperty& property);

// The percentage of a 16.16 scale, rounded to the nearest: 0x18000 -> 150.
int ScaleToPercent(int scale);

}  // namespace vantrel
