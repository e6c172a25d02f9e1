#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

// One script value: a signed 32-bit number or a byte string. The other
// representation is computed on first use and cached until the next set.
class CVariant final {
  public:
    CVariant() = default;
    virtual ~CVariant() = default;

    // The value as text; a number is formatted as decimal ("%d").
    virtual std::string getString() const;
    // The value as a number; a string is read the way `strtoul` reads it
    // (base 16 after a leading "0x"/"0X", else base 10) and taken as signed
    // 32 bits, so "-5" is -5 and text without digits is 0.
    virtual int32_t getNumber() const;
    virtual void setString(std::string_view s);
    // The same, taking over the buffer of `s` (no copy of a large text).
    void takeString(std::string&& s);
    virtual void setNumber(int32_t n);
    virtual bool isString() const { return m_isString; }
    // True for a number, and for a string that is "0x" followed only by hex
    // digits, or an optional '-' followed only by decimal digits.
    virtual bool isNumeric() const;

    // The text form without a copy; valid until the value is next set.
    const std::string& text() const;
    // Back to the number 0, letting go of a large text buffer.
    void clear();
    // Makes this the string `left` + `right` (either may be this object).
    void setConcatenation(const CVariant& left, const CVariant& right);

    // The conversions on their own, for callers that hold plain text.
    static int32_t readNumber(std::string_view text);
    static bool isNumericText(std::string_view text);

  private:
    bool m_isString = false;
    mutable bool m_cacheValid = false;
    mutable std::string m_text;
    mutable int32_t m_number = 0;
};

}  // namespace vantrel
