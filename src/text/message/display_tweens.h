#pragma once

#include <string_view>
#include <vector>

#include "file/serializable.h"
#include "script/script_block.h"
#include "text/layout/tween_info.h"

namespace vantrel {

using TweenInfoList = std::vector<CTweenInfo>;

// The display-tween lists a `scetween` type names: the four of every message
// layer, then the four of the backlog's page turns.
enum TweenListType : int {
    kTweenIn = 0,
    kTweenOut,
    kTweenShow,
    kTweenHide,
    kTweenBacklogDownIn,
    kTweenBacklogDownOut,
    kTweenBacklogUpIn,
    kTweenBacklogUpOut,
    kTweenListTypeCount,
};

// The list type of a `scetween` type word; -1 for other words.
int tweenListType(std::string_view type);

// The display tween described by the parameters of a `scetween` block that
// adds to a list of `listType`: param (left ... rotate per character,
// entireleft ... entirerotate per block; other words leave no tween), ease
// (0 "none", 1-30 the easing names, 31 when nothing matched), diff (percent
// for the scales), msec, delay, randomdelay (present and not "0"). Tweens of
// every list but in, show, backlog_down_in and backlog_up_in hide.
CTweenInfo tweenInfoFromBlock(const CScriptBlock& block, int listType);

// Save data of one display tween (fields 5, 8, 4, 3, 7, 6, 9, 2, 1 in that
// order; a missing field keeps the value).
void writeTweenInfo(IFieldWriter& out, const CTweenInfo& info);
void readTweenInfo(IFieldReader& in, CTweenInfo& info);

}  // namespace vantrel
