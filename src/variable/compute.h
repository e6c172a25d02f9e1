#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/charset.h"
#include "variable/variables.h"

namespace vantrel {

// The expression evaluator of scenario scripts: integer arithmetic, string
// concatenation, comparisons and logical operators over variables and
// literals. Variables are looked up through the virtual `findVariable`, so a
// derived store decides which table a name reads from.
class CCompute : public CVariables {
  public:
    // Deepest nesting of parentheses and indexes; deeper text fails.
    static constexpr int kMaxNesting = 200;

    CCompute() = default;

    // Evaluates `text` and returns the result as text, or "" when the text is
    // no valid expression. Nothing is logged.
    std::string compute(std::string_view text);
    // Evaluates `text` into `result`. Returns true when the text is no valid
    // expression (then `result` is ""), so that an empty result can be told
    // from a failure.
    bool evaluate(std::string_view text, std::string& result);

    // A value that starts with n dollar signs loses them and is evaluated n
    // times in a row, each time taking the previous result as the text; any
    // other value is returned unchanged.
    std::string expandParameter(std::string_view value);

    // The variable `name`, created as the number 0 when it does not exist.
    CVariant* findOrCreate(std::string_view name);

    // Bytes that open and close string literals.
    void addQuoteCharacter(unsigned char c);
    const std::set<unsigned char>& quoteCharacters() const { return m_quoteCharacters; }

    // Character-set code of script text (0 Shift_JIS, 1 EUC-JP, 2 UTF-8), used
    // to step over multi-byte characters inside string literals.
    void setCharacterSet(int code) { m_characterSetCode = code; }
    int characterSet() const { return m_characterSetCode; }

  private:
    struct Token {
        CVariant* value;  // operand; null for an operator
        uint8_t op;       // operator code; 0 for an operand
        bool temporary;   // the operand is one of this evaluation's temporaries
    };
    struct Operand {
        CVariant* value;  // null: the evaluation failed
        bool temporary;
    };
    // Working storage of one nesting level, kept between evaluations.
    struct Level {
        std::vector<Token> tokens;
        std::string name;
        std::string literal;
    };
    enum class NameEnd { kFailed, kContinue, kEndOfLevel };

    Operand evaluateLevel(std::string_view text, size_t& pos, int depth);
    bool pushNumber(std::string_view text, size_t& pos, std::vector<Token>& tokens);
    NameEnd readName(std::string_view text, size_t& pos, int depth, Level& level);
    Operand reduce(std::vector<Token>& tokens, unsigned levelsPresent);
    bool apply(int op, Token& left, const Token& right);

    CVariant* newTemporary();
    void releaseTemporaries();

    // Working storage of evaluations, made by the first one: a store that
    // never evaluates (a call's local variables) costs no more than its
    // table, which keeps deep call stacks small.
    struct Scratch {
        // Every value one evaluation creates lives here until the outermost
        // evaluation ends; the entries are reused by the next evaluation.
        std::deque<CVariant> temporaries;
        std::deque<Level> levels;
    };
    Scratch& scratch();

    std::set<unsigned char> m_quoteCharacters;
    bool m_isQuote[256] = {};
    std::unique_ptr<Scratch> m_scratch;
    size_t m_temporariesUsed = 0;
    int m_characterSetCode = kShiftJis;

    int m_activeEvaluations = 0;
    int m_depthBase = 0;  // first level of the running evaluation
};

}  // namespace vantrel
