/*
 * Saves and restores a CProperty through numbered fields. write puts every property out under its
 * Field number, and read takes each one back only if the reader finds it. A record with missing
 * fields therefore keeps the values already in m_property. Flags and the two sizes travel as
 * bytes, colours and style as 32-bit integers cast back on the way in, and everything else as
 * integers.
 */
#include "text/message/font_property.h"

namespace vantrel {

namespace {

// The int32 read is cast to the field's type; after a failed read, `target` keeps its value.
template <typename T>
void readInt(IFieldReader& in, uint32_t field, T& target) {
    int32_t value;
    if (in.readInt(field, value)) target = static_cast<T>(value);
}

template <typename T>
void readByte(IFieldReader& in, uint32_t field, T& target) {
    uint8_t value;
    if (in.readByte(field, value)) target = static_cast<T>(value);
}

void readFlag(IFieldReader& in, uint32_t field, bool& target) {
    uint8_t value;
    // Any non-zero byte reads as true, which covers the 0 and 1 that write produces.
    if (in.readByte(field, value)) target = value != 0;
}

}  // namespace

void CFontProperty::write(IFieldWriter& out) const {
    // Fields go out in the same order that read takes them back.
    const CProperty& p = m_property;
    out.writeString(kFace, p.face);
    out.writeString(kRubyFace, p.rubyface);
    out.writeInt(kLeft, p.left);
    out.writeInt(kTop, p.top);
    out.writeInt(kWidth, p.width);
    out.writeInt(kHeight, p.height);
    out.writeInt(kEntireAnchorX, p.entireanchorx);
    out.writeInt(kEntireAnchorY, p.entireanchory);
    out.writeByte(kAnchorCenter, p.anchorcenter ? 1 : 0);
    out.writeInt(kEntireAlpha, p.entirealpha);
    out.writeInt(kEntireXScale, p.entirexscale);
    out.writeInt(kEntireYScale, p.entireyscale);
    out.writeInt(kEntireRotate, p.entirerotate);
    out.writeInt(kLayerMode, p.layermode);
    out.writeByte(kVisible, p.visible ? 1 : 0);
    out.writeInt(kAlpha, p.alpha);
    out.writeInt(kXScale, p.xscale);
    out.writeInt(kYScale, p.yscale);
    out.writeInt(kRotate, p.rotate);
    out.writeByte(kSize, p.size);
    out.writeByte(kRubySize, p.rubysize);
    out.writeInt(kSpaceTop, p.spacetop);
    out.writeInt(kSpaceMiddle, p.spacemiddle);
    out.writeInt(kSpaceBottom, p.spacebottom);
    // Colours and style are written as int32 whatever their own type, and read casts them back to
    // that type.
    out.writeInt(kColor, static_cast<int32_t>(p.color));
    out.writeInt(kShadowColor, static_cast<int32_t>(p.shadowcolor));
    out.writeInt(kOutlineColor, static_cast<int32_t>(p.outlinecolor));
    out.writeInt(kAlign, p.align);
    out.writeInt(kStyle, static_cast<int32_t>(p.style));
    out.writeByte(kVertical, p.vertical ? 1 : 0);
    out.writeByte(kHung, p.hung ? 1 : 0);
    out.writeInt(kKerning, p.kerning);
    out.writeInt(kRubyKerning, p.rubykerning);
}

void CFontProperty::read(IFieldReader& in) {
    // The record is filled in place, so reading into a default-constructed object gives default
    // values for any fields that are absent.
    CProperty& p = m_property;
    in.readString(kFace, p.face);
    in.readString(kRubyFace, p.rubyface);
    readInt(in, kLeft, p.left);
    readInt(in, kTop, p.top);
    readInt(in, kWidth, p.width);
    readInt(in, kHeight, p.height);
    readInt(in, kEntireAnchorX, p.entireanchorx);
    readInt(in, kEntireAnchorY, p.entireanchory);
    readFlag(in, kAnchorCenter, p.anchorcenter);
    readInt(in, kEntireAlpha, p.entirealpha);
    readInt(in, kEntireXScale, p.entirexscale);
    readInt(in, kEntireYScale, p.entireyscale);
    readInt(in, kEntireRotate, p.entirerotate);
    readInt(in, kLayerMode, p.layermode);
    readFlag(in, kVisible, p.visible);
    readInt(in, kAlpha, p.alpha);
    readInt(in, kXScale, p.xscale);
    readInt(in, kYScale, p.yscale);
    readInt(in, kRotate, p.rotate);
    readByte(in, kSize, p.size);
    readByte(in, kRubySize, p.rubysize);
    readInt(in, kSpaceTop, p.spacetop);
    readInt(in, kSpaceMiddle, p.spacemiddle);
    readInt(in, kSpaceBottom, p.spacebottom);
    readInt(in, kColor, p.color);
    readInt(in, kShadowColor, p.shadowcolor);
    readInt(in, kOutlineColor, p.outlinecolor);
    readInt(in, kAlign, p.align);
    readInt(in, kStyle, p.style);
    readFlag(in, kVertical, p.vertical);
    readFlag(in, kHung, p.hung);
    readInt(in, kKerning, p.kerning);
    readInt(in, kRubyKerning, p.rubykerning);
}

}  // namespace vantrel
