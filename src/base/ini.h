#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "base/charset.h"

namespace vantrel {

// Reader of `system.ini`-style text: sections of key=value lines.
// Section and key names are compared case-sensitively. Multi-byte characters
// (by the character-set code given at construction) are taken whole, so their
// trail bytes never count as '[', '=', '\\' or line ends.
class CIni {
  public:
    using Section = std::map<std::string, std::string>;

    explicit CIni(int charsetCode = kShiftJis) : m_charset(charsetCode) {}

    // Parses `size` bytes of text. A section that occurs twice keeps only the
    // keys of its last block; keys before the first header belong to section "".
    void parse(const char* data, size_t size);
    void parse(const std::string& text) { parse(text.data(), text.size()); }

    // The value, or "" when the section or key is missing.
    std::string getString(const std::string& section, const std::string& key) const;
    // `def` when the value is empty, else its leading decimal number (0 when none).
    int getInt(const std::string& section, const std::string& key, int def) const;
    // `def` when the value is empty, else whether its decimal number is not 0.
    bool getBool(const std::string& section, const std::string& key, bool def) const;

    const std::map<std::string, Section>& sections() const { return m_sections; }

  private:
    int m_charset;
    std::map<std::string, Section> m_sections;
};

// atoi-style conversion: optional leading white space and sign, then digits;
// 0 when there are none; clamped to the int range.
int decimalValue(const std::string& text);

}  // namespace vantrel
