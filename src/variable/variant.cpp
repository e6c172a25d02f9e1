/*
 * Keeps one value as either a signed 32-bit number or a string, and computes the other form only
 * when it is read. Each setter records which form holds the value and clears m_cacheValid. text()
 * and getNumber() fill the other form into mutable fields and keep it until the next set.
 * readNumber parses leniently, as strtoul does, while isNumericText accepts only whole-string
 * forms. setConcatenation copes with either operand being this object.
 */
#include "variable/variant.h"

#include <charconv>
#include <utility>

namespace vantrel {

namespace {

bool isDecimalDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int hexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool hasHexPrefix(std::string_view text) {
    return text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
}

bool isCSpace(unsigned char c) {
    // Space and the range '\t' to '\r': tab, newline, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

int32_t CVariant::readNumber(std::string_view text) {
    // Scripts were written against a 32-bit `unsigned long`: out-of-range
    // values give 0xFFFFFFFF and a minus sign negates modulo 2^32.
    const int base = hasHexPrefix(text) ? 16 : 10;
    size_t i = 0;
    while (i < text.size() && isCSpace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // "0x" is skipped only when a hex digit follows; "0x" alone reads as the digit 0 and then
    // stops at 'x'.
    if (base == 16 && i + 1 < text.size() && text[i] == '0' &&
        (text[i + 1] == 'x' || text[i + 1] == 'X') && i + 2 < text.size() &&
        hexDigitValue(static_cast<unsigned char>(text[i + 2])) >= 0) {
        i += 2;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; i < text.size(); ++i) {
        const int digit = hexDigitValue(static_cast<unsigned char>(text[i]));
        if (digit < 0 || digit >= base) break;
        value = value * base + digit;
        // Clamping on each digit keeps later multiplications from wrapping the 64-bit accumulator.
        if (value > 0xFFFFFFFFull) {
            overflow = true;
            value = 0xFFFFFFFFull;
        }
    }
    uint32_t result = static_cast<uint32_t>(value);
    // Overflow ignores the sign, so "-99999999999" gives -1. Without overflow, "-5" becomes 0 - 5
    // = 0xFFFFFFFB, which is -5.
    if (overflow) {
        result = 0xFFFFFFFFu;
    } else if (negative) {
        result = 0u - result;
    }
    return static_cast<int32_t>(result);
}

bool CVariant::isNumericText(std::string_view text) {
    if (text.empty()) return false;
    if (hasHexPrefix(text)) {
        for (size_t i = 2; i < text.size(); ++i) {
            if (hexDigitValue(static_cast<unsigned char>(text[i])) < 0) return false;
        }
        return true;
    }
    size_t i = text[0] == '-' ? 1 : 0;
    for (; i < text.size(); ++i) {
        if (!isDecimalDigit(static_cast<unsigned char>(text[i]))) return false;
    }
    return true;
}

const std::string& CVariant::text() const {
    // For a string, m_text is the value itself; only a number needs formatting.
    if (!m_isString && !m_cacheValid) {
        // 16 bytes holds the longest int32 text, "-2147483648", which has 11 characters.
        char buffer[16];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, m_number);
        m_text.assign(buffer, result.ptr);
        m_cacheValid = true;
    }
    return m_text;
}

std::string CVariant::getString() const {
    return text();
}

int32_t CVariant::getNumber() const {
    if (m_isString && !m_cacheValid) {
        m_number = readNumber(m_text);
        m_cacheValid = true;
    }
    return m_number;
}

void CVariant::setString(std::string_view s) {
    m_text.assign(s.data(), s.size());
    m_isString = true;
    m_cacheValid = false;
}

void CVariant::takeString(std::string&& s) {
    m_text = std::move(s);
    m_isString = true;
    m_cacheValid = false;
}

void CVariant::setNumber(int32_t n) {
    m_number = n;
    m_isString = false;
    m_cacheValid = false;
}

void CVariant::clear() {
    setNumber(0);
    // Buffers up to 1024 bytes are kept for reuse.
    if (m_text.capacity() > 1024) std::string().swap(m_text);
}

bool CVariant::isNumeric() const {
    return !m_isString || isNumericText(m_text);
}

void CVariant::setConcatenation(const CVariant& left, const CVariant& right) {
    if (&left == this) {
        if (&right == this) {
            // Copied first, because appending m_text to itself would read a buffer that append may
            // reallocate.
            const std::string copy = text();
            m_text.append(copy);
        } else {
            text();  // fill our own text before it becomes the string value
            m_text.append(right.text());
        }
    } else if (&right == this) {
        // The number's text must be in m_text before left is put in front of it.
        text();
        m_text.insert(0, left.text());
    } else {
        const std::string& l = left.text();
        const std::string& r = right.text();
        m_text.reserve(l.size() + r.size());
        m_text.assign(l);
        m_text.append(r);
    }
    m_isString = true;
    m_cacheValid = false;
}

}  // namespace vantrel
