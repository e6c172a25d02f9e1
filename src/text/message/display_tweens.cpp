/*
 * Builds display tweens from `scetween` script blocks and moves them through save data. A
 * list-type word is looked up by its position in the name table, and that index later decides
 * whether a parsed tween hides. The read side only overwrites the fields the reader finds.
 */
#include "text/message/display_tweens.h"

#include "graphics/layer/vantrel_layer.h"  // PercentToScale
#include "graphics/tween/easing.h"

namespace vantrel {

namespace {
// The order must match TweenListType, because the index found here is used as that enum.
const char* const kListTypes[kTweenListTypeCount] = {"in",
                                                     "out",
                                                     "show",
                                                     "hide",
                                                     "backlog_down_in",
                                                     "backlog_down_out",
                                                     "backlog_up_in",
                                                     "backlog_up_out"};
// The index equals the PARAM_ value, from left 0 through rotate 5.
const char* const kParams[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};

// Easing 0 is matched by the word "none" rather than by EasingName(0). Names are tried from 1 up
// to kEasingCount - 1, and the first match wins.
int easeOf(std::string_view name) {
    if (name == "none") return 0;
    for (int type = 1; type < kEasingCount; ++type)
        if (name == EasingName(type)) return type;
    return CTweenInfo::kNoEasing;
}
}  // namespace

// This is an exact, case-sensitive match; for example, "hide" gives 3.
int tweenListType(std::string_view type) {
    for (int i = 0; i < kTweenListTypeCount; ++i)
        if (type == kListTypes[i]) return i;
    return -1;
}

CTweenInfo tweenInfoFromBlock(const CScriptBlock& block, int listType) {
    CTweenInfo info;
    std::string_view param = block.get("param");
    if (param.starts_with("entire")) {
        info.entire = true;
        // Dropping the six characters of "entire" turns "entirexscale" into "xscale", which then
        // matches index 3.
        param.remove_prefix(6);
    }
    for (int i = 0; i < 6; ++i)
        if (param == kParams[i]) info.param = i;
    // A bare "entire" or an unknown word leaves PARAM_NONE, so the entire flag is cleared again.
    if (info.param == CTweenInfo::PARAM_NONE) info.entire = false;
    info.ease = easeOf(block.get("ease"));
    info.diff = block.getInt("diff");
    // Scale tweens work in 16.16 fixed point, so the percent given in the block goes through
    // PercentToScale.
    if (info.param == CTweenInfo::PARAM_XSCALE || info.param == CTweenInfo::PARAM_YSCALE)
        info.diff = PercentToScale(info.diff);
    info.msec = block.getInt("msec");
    info.delay = block.getInt("delay");
    // Only the exact text "0" turns this off; "00" or "no" still count as on.
    info.randomdelay = block.has("randomdelay") && block.get("randomdelay") != "0";
    // `turn` is not taken from the block and stays 0. An unknown list type such as -1 also ends up
    // hiding.
    info.hiding = listType != kTweenIn && listType != kTweenShow &&
                  listType != kTweenBacklogDownIn && listType != kTweenBacklogUpIn;
    return info;
}

void writeTweenInfo(IFieldWriter& out, const CTweenInfo& info) {
    out.writeInt(CTweenInfo::kFieldParam, info.param);
    out.writeByte(CTweenInfo::kFieldEntire, info.entire ? 1 : 0);
    out.writeInt(CTweenInfo::kFieldEase, info.ease);
    out.writeInt(CTweenInfo::kFieldDiff, info.diff);
    out.writeInt(CTweenInfo::kFieldMsec, info.msec);
    out.writeInt(CTweenInfo::kFieldDelay, info.delay);
    out.writeByte(CTweenInfo::kFieldRandomDelay, info.randomdelay ? 1 : 0);
    out.writeInt(CTweenInfo::kFieldTurn, info.turn);
    out.writeByte(CTweenInfo::kFieldHiding, info.hiding ? 1 : 0);
}

// `flag` is only read after readByte succeeded. Fields missing from the save data leave `info` as
// the caller passed it.
void readTweenInfo(IFieldReader& in, CTweenInfo& info) {
    uint8_t flag;
    in.readInt(CTweenInfo::kFieldParam, info.param);
    if (in.readByte(CTweenInfo::kFieldEntire, flag)) info.entire = flag != 0;
    in.readInt(CTweenInfo::kFieldEase, info.ease);
    in.readInt(CTweenInfo::kFieldDiff, info.diff);
    in.readInt(CTweenInfo::kFieldMsec, info.msec);
    in.readInt(CTweenInfo::kFieldDelay, info.delay);
    if (in.readByte(CTweenInfo::kFieldRandomDelay, flag)) info.randomdelay = flag != 0;
    in.readInt(CTweenInfo::kFieldTurn, info.turn);
    if (in.readByte(CTweenInfo::kFieldHiding, flag)) info.hiding = flag != 0;
}

}  // namespace vantrel
