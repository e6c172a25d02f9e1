#pragma once

#include <cstdint>

namespace vantrel {

// One display tween of a message layer's tween lists: which property of each
// shown character (or of each block, for entire entries) moves, by how much,
// how fast and how late after the previous character. Save data stores the
// fields under the numbers given beside them.
struct CTweenInfo {
    // Values of `param`.
    enum : int32_t {
        PARAM_LEFT = 0,
        PARAM_TOP = 1,
        PARAM_ALPHA = 2,
        PARAM_XSCALE = 3,
        PARAM_YSCALE = 4,
        PARAM_ROTATE = 5,
        PARAM_NONE = 6,
    };
    // `ease` when no easing name matched; runs linear like 0.
    static constexpr int32_t kNoEasing = 31;

    // Save-data field numbers.
    static constexpr int kFieldHiding = 1;
    static constexpr int kFieldTurn = 2;
    static constexpr int kFieldDiff = 3;
    static constexpr int kFieldEase = 4;
    static constexpr int kFieldParam = 5;
    static constexpr int kFieldDelay = 6;
    static constexpr int kFieldMsec = 7;
    static constexpr int kFieldEntire = 8;
    static constexpr int kFieldRandomDelay = 9;

    int32_t param = PARAM_NONE;
    // Moves whole blocks instead of single characters.
    bool entire = false;
    int32_t ease = kNoEasing;
    // Offset from the shown value; 16.16 fixed point for the scales.
    int32_t diff = 0;
    int32_t msec = 0;
    // Milliseconds per character number.
    int32_t delay = 0;
    // The character numbers are shuffled for this entry.
    bool randomdelay = false;
    // Back-and-forth count of each tween.
    int32_t turn = 0;
    // Runs from the shown value to shown + diff (hiding); otherwise the value
    // jumps to shown + diff and runs back.
    bool hiding = false;

    bool operator==(const CTweenInfo&) const = default;
};

}  // namespace vantrel
