#pragma once

#include <cstdint>
#include <deque>

#include "file/serializable.h"
#include "text/layout/property.h"

namespace vantrel {

// The saved form of a message layer's text properties: one CProperty record
// written and read field by field under fixed identifiers (32 is not used).
class CFontProperty : public ISerializable {
  public:
    enum Field : uint32_t {
        kFace = 1,
        kRubyFace = 2,
        kLeft = 3,
        kTop = 4,
        kWidth = 5,
        kHeight = 6,
        kEntireAnchorX = 7,
        kEntireAnchorY = 8,
        kAnchorCenter = 9,
        kEntireAlpha = 10,
        kEntireXScale = 11,
        kEntireYScale = 12,
        kEntireRotate = 13,
        kLayerMode = 14,
        kVisible = 15,
        kAlpha = 16,
        kXScale = 17,
        kYScale = 18,
        kRotate = 19,
        kSize = 20,
        kRubySize = 21,
        kSpaceTop = 22,
        kSpaceMiddle = 23,
        kSpaceBottom = 24,
        kColor = 25,
        kShadowColor = 26,
        kOutlineColor = 27,
        kAlign = 28,
        kStyle = 29,
        kVertical = 30,
        kHung = 31,
        kKerning = 33,
        kRubyKerning = 34,
    };

    CFontProperty() = default;
    explicit CFontProperty(const CProperty& property) : m_property(property) {}

    const CProperty& get() const { return m_property; }
    CProperty& get() { return m_property; }
    void set(const CProperty& property) { m_property = property; }

    void write(IFieldWriter& out) const override;
    void read(IFieldReader& in) override;

  private:
    CProperty m_property;
};

// A message layer's font stack (bottom first).
using FontStack = std::deque<CFontProperty>;

}  // namespace vantrel
