#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// The layout properties of one text renderer (the record a message layer's
// font state saves). Scales are 16.16 fixed point, colours 0xRRGGBB, angles
// whole degrees, alphas 0-255.
struct CProperty {
    // Bits of `style`.
    enum : int {
        STYLE_SINGLE = 1 << 0,
        STYLE_SHADOW = 1 << 1,
        STYLE_OUTLINE = 1 << 2,
        STYLE_BOLD = 1 << 3,
        STYLE_ITALIC = 1 << 4,
        STYLE_UNDERLINE = 1 << 5,
        STYLE_STRIKEOUT = 1 << 6,
    };
    // Values of `align`.
    enum : int { ALIGN_LEFT = 0, ALIGN_CENTER = 1, ALIGN_RIGHT = 2, ALIGN_EQUALIZE = 3 };
    // Values of `layermode`.
    enum : int {
        LAYERMODE_NORMAL = 0,
        LAYERMODE_ADD = 1,
        LAYERMODE_MULTIPLY = 2,
        LAYERMODE_SCREEN = 4
    };

    static constexpr int32_t kScaleOne = 0x10000;
    // The face of a new renderer, for both base and ruby text.
    static constexpr const char* kDefaultFace = "ＭＳ ゴシック";

    // Text area inside the layer: lines wrap at `width`, text overflows past
    // `height`.
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 640;
    int32_t height = 480;
    // The point the whole text scales and rotates about, relative to the text
    // area; recomputed at every layout while `anchorcenter` is on.
    int32_t entireanchorx = 0;
    int32_t entireanchory = 0;
    bool anchorcenter = true;
    // Alpha, scale and rotation of the whole text (taken by each block when it
    // is made).
    int32_t entirealpha = 255;
    int32_t entirexscale = kScaleOne;
    int32_t entireyscale = kScaleOne;
    int32_t entirerotate = 0;
    // Blend of every glyph: 0 normal, 1 add, 2 multiply, 4 screen.
    int32_t layermode = LAYERMODE_NORMAL;
    bool visible = true;
    // Alpha, scale and rotation given to each new character.
    int32_t alpha = 255;
    int32_t xscale = kScaleOne;
    int32_t yscale = kScaleOne;
    int32_t rotate = 0;
    std::string face = kDefaultFace;
    std::string rubyface = kDefaultFace;
    // Pixel sizes; 0 leaves that kind of character out.
    uint8_t size = 24;
    uint8_t rubysize = 8;
    // Space above the ruby, between ruby and base, below the base.
    int32_t spacetop = 0;
    int32_t spacemiddle = 0;
    int32_t spacebottom = 0;
    // Extra advance after every base / ruby character.
    int32_t kerning = 0;
    int32_t rubykerning = 0;
    uint32_t color = 0xFFFFFF;
    uint32_t shadowcolor = 0;
    uint32_t outlinecolor = 0;
    int32_t style = 0;
    int32_t align = ALIGN_LEFT;
    bool vertical = false;
    // Line-start prohibited characters may hang past the right edge.
    bool hung = true;

    bool operator==(const CProperty&) const = default;
};

}  // namespace vantrel
