#include "variable/compute.h"

#include <algorithm>
#include <climits>

namespace vantrel {

namespace {

// Operator codes; 0 marks an operand token.
enum Op : uint8_t {
    kOpNone = 0,
    kOpMul,
    kOpDiv,
    kOpMod,
    kOpAdd,
    kOpSub,
    kOpLess,
    kOpGreater,
    kOpLessEqual,
    kOpGreaterEqual,
    kOpEqual,
    kOpNotEqual,
    kOpAnd,
    kOpOr,
};

// Precedence level of each operator code, 1 binding tightest.
constexpr uint8_t kOpLevel[] = {0, 1, 1, 1, 2, 2, 3, 3, 3, 3, 4, 4, 5, 6};
constexpr int kLevelCount = 6;

// Temporaries kept for reuse after an evaluation; more are freed.
constexpr size_t kKeptTemporaries = 1024;
// Tokens kept for reuse by one nesting level.
constexpr size_t kKeptLevelCapacity = 4096;

bool isBlank(unsigned char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isDigit(unsigned char c) {
    return c >= '0' && c <= '9';
}

int hexDigitValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The operator at `pos`, looking at two bytes; kOpNone when there is none.
// A second byte of '=', '&' or '|' only forms the two-byte operators, so
// "+=" or "-&" is no operator at all.
uint8_t operatorAt(std::string_view text, size_t pos, size_t& length) {
    const unsigned char first = text[pos];
    const unsigned char second = pos + 1 < text.size() ? text[pos + 1] : 0;
    length = 2;
    switch (second) {
        case '=':
            switch (first) {
                case '!':
                    return kOpNotEqual;
                case '<':
                    return kOpLessEqual;
                case '=':
                    return kOpEqual;
                case '>':
                    return kOpGreaterEqual;
                default:
                    return kOpNone;
            }
        case '&':
            return first == '&' ? kOpAnd : kOpNone;
        case '|':
            return first == '|' ? kOpOr : kOpNone;
        default:
            break;
    }
    length = 1;
    switch (first) {
        case '%':
            return kOpMod;
        case '*':
            return kOpMul;
        case '+':
            return kOpAdd;
        case '-':
            return kOpSub;
        case '/':
            return kOpDiv;
        case '<':
            return kOpLess;
        case '>':
            return kOpGreater;
        default:
            return kOpNone;
    }
}

bool isOperatorAt(std::string_view text, size_t pos) {
    size_t length;
    return operatorAt(text, pos, length) != kOpNone;
}

// Arithmetic on 32-bit values wraps around instead of overflowing.
int32_t wrap(uint32_t value) {
    return static_cast<int32_t>(value);
}

template <class T>
bool endsWithOperand(const std::vector<T>& tokens) {
    return !tokens.empty() && tokens.back().op == kOpNone;
}

}  // namespace

void CCompute::addQuoteCharacter(unsigned char c) {
    m_quoteCharacters.insert(c);
    m_isQuote[c] = true;
}

CVariant* CCompute::findOrCreate(std::string_view name) {
    if (CVariant* found = findVariable(name)) return found;
    setNumber(name, 0);
    return findVariable(name);
}

CCompute::Scratch& CCompute::scratch() {
    if (!m_scratch) m_scratch = std::make_unique<Scratch>();
    return *m_scratch;
}

CVariant* CCompute::newTemporary() {
    std::deque<CVariant>& temporaries = scratch().temporaries;
    if (m_temporariesUsed == temporaries.size()) temporaries.emplace_back();
    return &temporaries[m_temporariesUsed++];
}

void CCompute::releaseTemporaries() {
    if (!m_scratch) return;
    std::deque<CVariant>& temporaries = m_scratch->temporaries;
    for (size_t i = 0; i < m_temporariesUsed; ++i) temporaries[i].clear();
    m_temporariesUsed = 0;
    if (temporaries.size() > kKeptTemporaries) temporaries.resize(kKeptTemporaries);
}

std::string CCompute::compute(std::string_view text) {
    std::string result;
    evaluate(text, result);
    return result;
}

bool CCompute::evaluate(std::string_view text, std::string& result) {
    // A nested call (from a derived class's lookup) works on levels of its own.
    const int base = m_activeEvaluations > 0 ? static_cast<int>(scratch().levels.size()) : 0;
    struct Guard {
        CCompute& self;
        int savedBase;
        ~Guard() {
            self.m_depthBase = savedBase;
            if (--self.m_activeEvaluations == 0) self.releaseTemporaries();
        }
    } guard{*this, m_depthBase};
    ++m_activeEvaluations;
    m_depthBase = base;

    size_t pos = 0;
    const Operand value = evaluateLevel(text, pos, base);
    result = value.value ? value.value->getString() : std::string();
    return value.value == nullptr;
}

std::string CCompute::expandParameter(std::string_view value) {
    size_t dollars = 0;
    while (dollars < value.size() && value[dollars] == '$') ++dollars;
    if (dollars == 0) return std::string(value);
    std::string text(value.substr(dollars));
    for (size_t i = 0; i < dollars; ++i) text = compute(text);
    return text;
}

CCompute::Operand CCompute::evaluateLevel(std::string_view text, size_t& pos, int depth) {
    constexpr Operand kFailed{nullptr, false};
    if (depth - m_depthBase > kMaxNesting) return kFailed;
    std::deque<Level>& levels = scratch().levels;
    if (static_cast<size_t>(depth) == levels.size()) levels.emplace_back();
    Level& level = levels[depth];
    std::vector<Token>& tokens = level.tokens;
    tokens.clear();
    if (tokens.capacity() > kKeptLevelCapacity) {
        // Let go of the room a very long text needed.
        std::vector<Token>().swap(tokens);
        std::string().swap(level.name);
        std::string().swap(level.literal);
    }
    unsigned levelsPresent = 0;

    const size_t end = text.size();
    while (pos < end) {
        const unsigned char c = text[pos];
        if (isBlank(c)) {
            ++pos;
            continue;
        }
        if (isDigit(c)) {
            if (!pushNumber(text, pos, tokens)) return kFailed;
            continue;
        }
        if (m_isQuote[c]) {
            // String literal: a backslash takes the next byte as it is, and a
            // multi-byte character is copied whole so that its trail bytes are
            // never taken for a delimiter or a backslash.
            std::string& literal = level.literal;
            literal.clear();
            size_t p = pos + 1;
            bool closed = false;
            while (p < end) {
                const unsigned char b = text[p];
                if (m_isQuote[b]) {
                    closed = true;
                    break;
                }
                if (b == '\\') {
                    if (++p >= end) break;
                    literal.push_back(text[p++]);
                    continue;
                }
                const size_t length =
                    std::min<size_t>(1 + leadByteLength(b, m_characterSetCode), end - p);
                literal.append(text.data() + p, length);
                p += length;
            }
            if (!closed) {
                // An unterminated literal is dropped and ends the text.
                pos = end;
                break;
            }
            if (endsWithOperand(tokens)) return kFailed;
            CVariant* value = newTemporary();
            value->setString(literal);
            tokens.push_back({value, kOpNone, true});
            pos = p + 1;
            continue;
        }
        size_t opLength;
        if (const uint8_t op = operatorAt(text, pos, opLength)) {
            tokens.push_back({nullptr, op, false});
            levelsPresent |= 1u << kOpLevel[op];
            pos += opLength;
            continue;
        }
        if (c == '(') {
            if (endsWithOperand(tokens)) return kFailed;
            ++pos;
            const Operand inner = evaluateLevel(text, pos, depth + 1);
            if (!inner.value) return kFailed;
            tokens.push_back({inner.value, kOpNone, inner.temporary});
            continue;
        }
        if (c == ')') {
            ++pos;
            break;
        }
        const NameEnd nameEnd = readName(text, pos, depth, level);
        if (nameEnd == NameEnd::kFailed) return kFailed;
        if (nameEnd == NameEnd::kEndOfLevel) break;
    }
    return reduce(tokens, levelsPresent);
}

bool CCompute::pushNumber(std::string_view text, size_t& pos, std::vector<Token>& tokens) {
    // The literal: decimal digits, or "0x"/"0X" and hexadecimal digits. Its
    // value saturates at 2147483647 the way a 32-bit `strtol` does.
    const size_t end = text.size();
    int64_t value = 0;
    if (text[pos] == '0' && pos + 1 < end && (text[pos + 1] == 'x' || text[pos + 1] == 'X')) {
        pos += 2;
        for (int digit; pos < end && (digit = hexDigitValue(text[pos])) >= 0; ++pos) {
            value = std::min<int64_t>(value * 16 + digit, INT32_MAX);
        }
    } else {
        for (; pos < end && isDigit(text[pos]); ++pos) {
            value = std::min<int64_t>(value * 10 + (text[pos] - '0'), INT32_MAX);
        }
    }

    if (endsWithOperand(tokens)) return false;  // two operands in a row
    // An operator that opens the list or follows another operator is the
    // literal's sign: '-' negates, '+' is dropped, anything else is an error.
    if (!tokens.empty() && (tokens.size() == 1 || tokens[tokens.size() - 2].op != kOpNone)) {
        const uint8_t sign = tokens.back().op;
        if (sign == kOpSub) {
            value = -value;
        } else if (sign != kOpAdd) {
            return false;
        }
        tokens.pop_back();
    }
    CVariant* number = newTemporary();
    number->setNumber(static_cast<int32_t>(value));
    tokens.push_back({number, kOpNone, true});
    return true;
}

CCompute::NameEnd CCompute::readName(std::string_view text, size_t& pos, int depth, Level& level) {
    // A name runs up to white space, an operator, a parenthesis or the end of
    // the text. "(expression)" inside a name is replaced by the expression's
    // value, so arr.(i+1).x with i = 2 names arr.3.x.
    std::vector<Token>& tokens = level.tokens;
    std::string& prefix = level.name;
    bool indexed = false;
    size_t segment = pos;
    const size_t end = text.size();

    auto pushName = [&]() -> bool {
        if (endsWithOperand(tokens)) return false;
        const std::string_view rest = text.substr(segment, pos - segment);
        CVariant* value;
        if (indexed) {
            prefix.append(rest);
            value = findOrCreate(prefix);
        } else {
            value = findOrCreate(rest);
        }
        if (!value) return false;
        tokens.push_back({value, kOpNone, false});
        return true;
    };

    while (true) {
        if (pos >= end || isBlank(text[pos]) || isOperatorAt(text, pos)) {
            return pushName() ? NameEnd::kContinue : NameEnd::kFailed;
        }
        const unsigned char c = text[pos];
        if (m_isQuote[c]) return NameEnd::kFailed;
        if (c == '(') {
            if (!indexed) {
                prefix.clear();
                indexed = true;
            }
            prefix.append(text.substr(segment, pos - segment));
            ++pos;
            const Operand index = evaluateLevel(text, pos, depth + 1);
            if (!index.value) return NameEnd::kFailed;
            prefix.append(index.value->text());
            segment = pos;
            continue;
        }
        if (c == ')') {
            if (!pushName()) return NameEnd::kFailed;
            ++pos;
            return NameEnd::kEndOfLevel;
        }
        ++pos;
    }
}

CCompute::Operand CCompute::reduce(std::vector<Token>& tokens, unsigned levelsPresent) {
    constexpr Operand kFailed{nullptr, false};
    if (tokens.empty()) return kFailed;
    for (const Token& token : tokens) {
        if (token.op == kOpNone && !token.value) return kFailed;
    }
    // One pass per precedence level, each left to right: an operator takes the
    // operand before and after it and its result takes the left one's place.
    for (int level = 1; level <= kLevelCount; ++level) {
        if (!(levelsPresent & (1u << level))) continue;
        size_t out = 0;
        for (size_t in = 0; in < tokens.size();) {
            const Token token = tokens[in];
            if (token.op == kOpNone || kOpLevel[token.op] != level) {
                tokens[out++] = token;
                ++in;
                continue;
            }
            if (out == 0 || tokens[out - 1].op != kOpNone || in + 1 >= tokens.size() ||
                tokens[in + 1].op != kOpNone) {
                return kFailed;
            }
            if (!apply(token.op, tokens[out - 1], tokens[in + 1])) return kFailed;
            in += 2;
        }
        tokens.resize(out);
    }
    if (tokens.front().op != kOpNone) return kFailed;
    return {tokens.front().value, tokens.front().temporary};
}

bool CCompute::apply(int op, Token& left, const Token& right) {
    const CVariant& a = *left.value;
    const CVariant& b = *right.value;
    // Store variables are never changed: a result goes to a new temporary,
    // or into the left operand when that already is one (nothing else refers
    // to it once the operator has taken it).
    CVariant* result = left.temporary ? left.value : newTemporary();

    if (op == kOpAdd && !(a.isNumeric() && b.isNumeric())) {
        result->setConcatenation(a, b);
    } else {
        int32_t value = 0;
        switch (op) {
            case kOpMul:
                value = wrap(static_cast<uint32_t>(a.getNumber()) *
                             static_cast<uint32_t>(b.getNumber()));
                break;
            case kOpDiv:
            case kOpMod: {
                const int32_t x = a.getNumber();
                const int32_t y = b.getNumber();
                if (y == 0) return false;
                if (y == -1) {
                    // Also covers INT32_MIN / -1, which has no 32-bit quotient.
                    value = op == kOpDiv ? wrap(0u - static_cast<uint32_t>(x)) : 0;
                } else {
                    value = op == kOpDiv ? x / y : x % y;
                }
                break;
            }
            case kOpAdd:
                value = wrap(static_cast<uint32_t>(a.getNumber()) +
                             static_cast<uint32_t>(b.getNumber()));
                break;
            case kOpSub:
                value = wrap(static_cast<uint32_t>(a.getNumber()) -
                             static_cast<uint32_t>(b.getNumber()));
                break;
            case kOpLess:
                value = a.getNumber() < b.getNumber();
                break;
            case kOpGreater:
                value = a.getNumber() > b.getNumber();
                break;
            case kOpLessEqual:
                value = a.getNumber() <= b.getNumber();
                break;
            case kOpGreaterEqual:
                value = a.getNumber() >= b.getNumber();
                break;
            case kOpEqual:
            case kOpNotEqual: {
                // Two numbers compare as numbers; anything else compares texts.
                const bool equal = (!a.isString() && !b.isString()) ? a.getNumber() == b.getNumber()
                                                                    : a.text() == b.text();
                value = equal == (op == kOpEqual);
                break;
            }
            case kOpAnd:
                value = a.getNumber() != 0 && b.getNumber() != 0;
                break;
            case kOpOr:
                value = a.getNumber() != 0 || b.getNumber() != 0;
                break;
            default:
                return false;
        }
        result->setNumber(value);
    }
    left = {result, kOpNone, true};
    return true;
}

}  // namespace vantrel
