// The text renderer's settings, text intake (units, blocks, characters),
// its counters and the click-wait glyph.
#include "text/layout/text_renderer.h"

#include <algorithm>
#include <cmath>

#include "base/charset.h"
#include "graphics/scene_generation.h"
#include "graphics/tween/tween_registry.h"

namespace vantrel {

namespace {
// The Windows character-set number the layout always asks fonts for.
constexpr int kShiftJisCharset = 128;
// Longest run of ASCII letters that stays one unit.
constexpr size_t kMaxWordBytes = 1023;

// Only A–Z and a–z count, so digits, spaces and multi-byte characters each become a unit of their
// own in addText.
bool isAsciiLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
}  // namespace

// Starts with one empty open line, so m_lines[m_openLine] is valid from the start, and with the
// default line-break sets for the current charset.
CTextRenderer::CTextRenderer(std::shared_ptr<CFontRenderer> fonts,
                             std::shared_ptr<ILayerFactory> layers,
                             std::shared_ptr<ISurfaceFactory> surfaces)
    : m_fonts(std::move(fonts)), m_layers(std::move(layers)), m_surfaces(std::move(surfaces)) {
    resetProhibit();
    m_lines.push_back(createLine());
}

// Settings, fonts, factories, prohibit sets and indent pairs are always copied. Without copyState
// the copy starts empty with one fresh line. With it, the lines are deep-copied and the indent
// state and counters follow; show and hide tweens, fading lines and m_laidOut are not taken from
// `other` here.
CTextRenderer::CTextRenderer(const CTextRenderer& other, bool copyState, CharMap* map)
    : CDisplayObject(copyState ? static_cast<const CDisplayObject&>(other) : CDisplayObject()),
      m_property(other.m_property),
      m_fonts(other.m_fonts),
      m_layers(other.m_layers),
      m_surfaces(other.m_surfaces),
      m_charset(other.m_charset),
      m_lineStart(other.m_lineStart),
      m_lineEnd(other.m_lineEnd),
      m_indentPairs(other.m_indentPairs),
      m_nest(other.m_nest) {
    if (!copyState) {
        m_lines.push_back(createLine());
        return;
    }
    CharMap own;
    // With no map given, the old-to-new character pairs go to a local map and are dropped.
    m_lines = copyLines(other.m_lines, map ? *map : own);
    m_indentStack = other.m_indentStack;
    m_indentWidths = other.m_indentWidths;
    m_openLine = other.m_openLine;
    m_summedHeight = other.m_summedHeight;
    m_added = other.m_added;
    m_displayed = other.m_displayed;
    m_afterForcedBreak = other.m_afterForcedBreak;
}

CTextRenderer::~CTextRenderer() {
    // The tweens write through weak references, so stopping them only saves
    // the registry from running them to their end for nothing.
    for (int handle : m_showTweens) StopTween(handle);
    for (int handle : m_hideTweens) StopTween(handle);
}

// No map is passed, so a subclass that must rebuild references to characters uses its own copy
// constructor instead.
DisplayObjectPtr CTextRenderer::Clone(bool copyState) {
    return std::shared_ptr<CTextRenderer>(new CTextRenderer(*this, copyState));
}

// Lines and blocks are copied member by member, then each character is replaced by its own
// cloneChar(), so a subclass's characters keep their type. Caret glyphs and block tweens stay with
// the original. `map` pairs each original character with its copy.
CTextRenderer::LineList CTextRenderer::copyLines(const LineList& lines, CharMap& map) const {
    LineList out;
    for (const LinePtr& line : lines) {
        auto newLine = std::make_shared<COneLine>(*line);
        newLine->m_attached.reset();
        for (BlockPtr& block : newLine->m_blocks) {
            auto newBlock = std::make_shared<COneBlock>(*block);
            newBlock->m_attached.reset();
            newBlock->m_tweens.clear();
            for (auto* list : {&newBlock->m_base, &newBlock->m_ruby}) {
                for (CharPtr& c : *list) {
                    CharPtr copy = c->cloneChar();
                    map[c.get()] = copy;
                    // Writes into the new block's list, which started as a copy of the same
                    // pointers; the original block keeps its characters.
                    c = copy;
                }
            }
            block = newBlock;
        }
        out.push_back(newLine);
    }
    return out;
}

// ---------------------------------------------------------------- settings

void CTextRenderer::setProperty(const CProperty& property) {
    // Text already placed keeps its blocks and line breaks; only the next layout() repositions it
    // with the new values.
    m_property = property;
    m_laidOut = false;
    MarkSceneChanged();
}

// An empty list falls back to the defaults for the current charset rather than to an empty set, so
// passing nothing restores the default rules.
void CTextRenderer::setProhibit(const std::vector<std::string>& lineStart,
                                const std::vector<std::string>& lineEnd) {
    if (lineStart.empty())
        m_lineStart = defaultLineStartSet(m_charset);
    else
        m_lineStart = CharacterSet(lineStart.begin(), lineStart.end());
    if (lineEnd.empty())
        m_lineEnd = defaultLineEndSet(m_charset);
    else
        m_lineEnd = CharacterSet(lineEnd.begin(), lineEnd.end());
}

void CTextRenderer::resetProhibit() {
    m_lineStart = defaultLineStartSet(m_charset);
    m_lineEnd = defaultLineEndSet(m_charset);
}

// `pairs` maps an opening string to the closing string that ends its indentation; `nest` lets an
// opening string start a further level while one is open.
void CTextRenderer::setIndent(const IndentMap& pairs, bool nest) {
    m_indentPairs = pairs;
    m_nest = nest;
}

// Resetting here drops any sets given through setProhibit, so setProhibit must follow a
// setCharset, not precede it.
void CTextRenderer::setCharset(int code) {
    m_charset = code;
    if (m_fonts) m_fonts->setCharset(code);
    resetProhibit();
}

// --------------------------------------------------------------- text intake

int CTextRenderer::addText(const std::string& text) {
    size_t position = 0;
    return addText(text, position);
}

// Runs of ASCII letters (at most kMaxWordBytes) form one block so a word wraps whole; anything
// else is one character per block. For example, "ab、c" gives "ab", "、" and "c". On failure
// `position` gets the byte offset of the refused unit, and the units before it stay placed; on
// success it is left untouched.
int CTextRenderer::addText(const std::string& text, size_t& position) {
    size_t pos = 0;
    while (pos < text.size()) {
        size_t length;
        if (isAsciiLetter(text[pos])) {
            length = 1;
            while (pos + length < text.size() && length < kMaxWordBytes &&
                   isAsciiLetter(text[pos + length]))
                ++length;
        } else {
            length = characterLength(text, pos, m_charset);
        }
        const int result = addBlock(text.substr(pos, length), std::string());
        if (result < 0) {
            position = pos;
            return result;
        }
        pos += length;
    }
    return m_added;
}

// A lone "\n" forces a line break. -1 means the block is wider than the text area and could never
// fit; -2 means placeBlock refused it for lack of height. In both cases m_added is restored,
// undoing the indices taken by the block's characters.
int CTextRenderer::addBlock(const std::string& base, const std::string& ruby) {
    if (base == "\n") {
        newLine();
        return m_added;
    }
    const int saved = m_added;
    BlockPtr block = createBlock(base, ruby);
    if (block->m_width > m_property.width) {
        m_added = saved;
        return -1;
    }
    if (placeBlock(block)) {
        m_added = saved;
        return -2;
    }
    // Indent bookkeeping runs only after the block was placed, so a refused bracket changes
    // nothing.
    const int bits = block->m_classBits;
    if (bits & COneBlock::CLASS_INDENT_CLOSE) {
        if (!m_indentStack.empty()) m_indentStack.pop_back();
        if (!m_indentWidths.empty()) m_indentWidths.pop_back();
        // A closing bracket that hung on the line before leaves the open line
        // with the indent block of the indentation it just closed: the line
        // takes the indentation that is open now.
        COneLine& open = *m_lines[m_openLine];
        if (open.m_blocks.size() == 1 && open.m_blocks[0]->m_indent) {
            open.m_blocks.clear();
            measureLine(open);
            if (!m_indentWidths.empty()) addIndentBlock(m_indentWidths.back());
        }
    } else if ((bits & COneBlock::CLASS_INDENT_OPEN) && (m_indentStack.empty() || m_nest)) {
        const auto pair = m_indentPairs.find(base);
        // The width of the last line with the bracket already on it: later lines start just past
        // the bracket. For example, 48 pixels of text plus a 24-pixel bracket gives an indent of
        // 72.
        m_indentWidths.push_back(m_lines.back()->m_width);
        m_indentStack.push_back(pair != m_indentPairs.end() ? pair->second : std::string());
    }
    return m_added;
}

// Only a block of exactly one character gets bits, so ASCII words and empty blocks are never
// prohibited or indenting. After a forced break the prohibit bits are skipped, so that block is
// never pulled onto the line before. A close bit matches only the innermost open indentation.
int CTextRenderer::classify(const std::string& base) const {
    if (base.empty() || characterLength(base, 0, m_charset) != base.size()) return 0;
    int bits = 0;
    if (!m_afterForcedBreak) {
        if (m_lineStart.count(base)) bits |= COneBlock::CLASS_LINE_START;
        if (m_lineEnd.count(base)) bits |= COneBlock::CLASS_LINE_END;
    }
    if (m_indentPairs.count(base)) bits |= COneBlock::CLASS_INDENT_OPEN;
    if (!m_indentStack.empty() && m_indentStack.back() == base)
        bits |= COneBlock::CLASS_INDENT_CLOSE;
    return bits;
}

// The font is reloaded only when the face, size or a style flag differs; shadow and outline are
// set every time. The charset passed to setFont is always kShiftJisCharset, whatever m_charset is.
void CTextRenderer::selectFont(const std::string& face, uint8_t size) {
    const int style = m_property.style;
    const bool bold = style & CProperty::STYLE_BOLD;
    const bool italic = style & CProperty::STYLE_ITALIC;
    const bool underline = style & CProperty::STYLE_UNDERLINE;
    const bool strikeout = style & CProperty::STYLE_STRIKEOUT;
    CFontRenderer& f = *m_fonts;
    if (f.getFace() != face || f.getSize() != size || f.isBold() != bold ||
        f.isItalic() != italic || f.isUnderline() != underline || f.isStrikeout() != strikeout)
        f.setFont(face, kShiftJisCharset, size, bold, italic, underline, strikeout);
    f.setShadow(style & CProperty::STYLE_SHADOW);
    f.setOutline(style & CProperty::STYLE_OUTLINE);
}

namespace {
// Lays `row` out one character after another from 0.
void placeRow(const CTextRenderer::COneBlock::CharList& row, int y) {
    int x = 0;
    for (const CTextRenderer::CharPtr& c : row) {
        c->place(x, y);
        x += c->getAdvance();
    }
}

// Spreads `row` over `room` extra pixels with equal gaps at both ends and
// between the characters.
void spreadRow(const CTextRenderer::COneBlock::CharList& row, int room, int y) {
    // The gaps at both ends and between characters are equal. For example, room 12 over 3
    // characters gives a gap of 3, so the first character is at 3 and each next one at the
    // previous position plus its advance plus 3.
    const float gap = float(room) / float(row.size() + 1);
    float position = gap;
    for (const CTextRenderer::CharPtr& c : row) {
        c->place(int(std::floor(position)), y);
        position += float(c->getAdvance()) + gap;
    }
}
}  // namespace

CTextRenderer::BlockPtr CTextRenderer::createBlock(const std::string& base,
                                                   const std::string& ruby) {
    auto block = std::make_shared<COneBlock>();
    block->m_classBits = classify(base);
    // Cleared after classify, so only the first block after a forced break escapes the line-break
    // rules.
    m_afterForcedBreak = false;
    block->m_style = m_property.style;
    block->m_firstIndex = m_added;
    block->m_entireAlpha = m_property.entirealpha;
    block->m_entireXScale = m_property.entirexscale;
    block->m_entireYScale = m_property.entireyscale;
    block->m_entireRotate = m_property.entirerotate;

    // Characters of both rows, each summing its advances.
    const auto makeRow = [&](const std::string& text, const std::string& face, uint8_t size,
                             bool isRuby, COneBlock::CharList& row) {
        int sum = 0;
        if (size == 0 || text.empty() || !m_fonts) return sum;
        selectFont(face, size);
        for (size_t pos = 0; pos < text.size();) {
            const size_t length = characterLength(text, pos, m_charset);
            // The decoder stops at the end of the character (or at the
            // string's terminating NUL).
            CharPtr c = createChar(m_fonts->getCharCode(text.c_str() + pos), isRuby);
            sum += c->m_advance;
            row.push_back(std::move(c));
            pos += length;
        }
        return sum;
    };
    const int sb = makeRow(base, m_property.face, m_property.size, false, block->m_base);
    const int sr = makeRow(ruby, m_property.rubyface, m_property.rubysize, true, block->m_ruby);

    // Each advance already includes its kerning, so removing the last one compares the visible
    // widths of the rows.
    const int wb = block->m_base.empty() ? sb : sb - m_property.kerning;
    const int wr = block->m_ruby.empty() ? sr : sr - m_property.rubykerning;
    const bool shadow = m_property.style & CProperty::STYLE_SHADOW;
    const bool outline = m_property.style & CProperty::STYLE_OUTLINE;
    const int rubyY = m_property.spacetop;
    // The base sits below the ruby row; shadow and outline push it down by half of the extra
    // height that emptyBlockHeight gives them.
    const int baseY = m_property.rubysize + m_property.spacetop + m_property.spacemiddle +
                      (shadow ? 1 : 0) + (outline ? 2 : 0);
    // The wider row sets the block width and is laid out plainly; the narrower one is spread over
    // the difference. For example, base 2×(24+2) gives sb 52 and wb 50, and ruby 4×8 gives 32; the
    // width is 52 and the ruby spreads over 18 pixels, with gaps of 3.6.
    if (wb < wr) {
        block->m_width = sr;
        placeRow(block->m_ruby, rubyY);
        spreadRow(block->m_base, wr - wb, baseY);
    } else if (wr < wb) {
        block->m_width = sb;
        placeRow(block->m_base, baseY);
        spreadRow(block->m_ruby, wb - wr, rubyY);
    } else {
        block->m_width = sb;
        placeRow(block->m_base, baseY);
        placeRow(block->m_ruby, rubyY);
    }
    // Every block gets the same height whether or not it has ruby, so base rows line up across a
    // line.
    block->m_height = emptyBlockHeight();
    return block;
}

// With the defaults (ruby 8, size 24, no spacing) this is 32; shadow and outline together add 6,
// giving 38.
int CTextRenderer::emptyBlockHeight() const {
    const CProperty& p = m_property;
    return p.rubysize + p.spacetop + p.spacemiddle + p.size + p.spacebottom +
           ((p.style & CProperty::STYLE_SHADOW) ? 2 : 0) +
           ((p.style & CProperty::STYLE_OUTLINE) ? 4 : 0);
}

CTextRenderer::CharPtr CTextRenderer::createChar(uint16_t code, bool ruby) {
    auto c = std::make_shared<COneChar>();
    initChar(*c, code, ruby);
    return c;
}

// Every character, including ruby and those of no size, takes the next index from m_added. An
// empty cell or no layer factory gives advance 0 and no display; a factory that returns null keeps
// the advance but shows nothing.
void CTextRenderer::initChar(COneChar& c, uint16_t code, bool ruby) {
    c.m_index = m_added++;
    c.m_ruby = ruby;
    c.m_ownAlpha = m_property.alpha;
    c.m_ownXScale = m_property.xscale;
    c.m_ownYScale = m_property.yscale;
    c.m_ownRotate = m_property.rotate;
    const CFontRenderer::CClippedSurface cell =
        m_fonts ? m_fonts->renderGlyph(code, m_property.color, m_property.shadowcolor,
                                       m_property.outlinecolor)
                : CFontRenderer::CClippedSurface();
    if (cell.empty() || !m_layers) {
        c.m_advance = 0;
    } else {
        c.m_advance = cell.width + (ruby ? m_property.rubykerning : m_property.kerning);
        LayerPtr layer = m_layers->Create();
        if (layer) {
            layer->SetImage(cell.surface);
            layer->SetClip(CRect::FromSize(cell.x, cell.y, cell.width, cell.height));
            layer->SetLayerMode(m_property.layermode);
            layer->SetAnchorX(cell.width / 2);
            layer->SetAnchorY(cell.height / 2);
            c.m_display = std::move(layer);
        }
    }
    // Scale and rotation turn about the centre of the cell.
    c.SetAnchorX(cell.width / 2);
    c.SetAnchorY(cell.height / 2);
    c.reapply();
}

CTextRenderer::LinePtr CTextRenderer::createLine() {
    return std::make_shared<COneLine>();
}

void CTextRenderer::newLine() {
    m_laidOut = false;
    MarkSceneChanged();
    // After a block that wrapped and then hung on the line before, the open
    // line is still empty: the text already ends a line, and closing the
    // empty one would leave a blank line behind.
    if (!(m_wrapOpened && atLineStart())) {
        // Closing aligns the line and adds its height to m_summedHeight; the new line is indented
        // to the innermost open indentation.
        closeOpenLine();
        openLine();
        if (!m_indentWidths.empty()) addIndentBlock(m_indentWidths.back());
    }
    m_wrapOpened = false;
    // Set after the indent block, so that the first real block of the line
    // is the one that escapes the line-break rules.
    m_afterForcedBreak = true;
}

// ---------------------------------------------------------------- counters

int CTextRenderer::getBlockCount() const {
    // Counts only the open line, including its indent block if it has one.
    return int(m_lines[m_openLine]->m_blocks.size());
}

int CTextRenderer::getMaxLineWidth() const {
    int widest = 0;
    for (int i = 0; i <= m_openLine && i < int(m_lines.size()); ++i)
        widest = std::max(widest, m_lines[i]->m_width);
    return widest;
}

// The closed lines' sum plus the open line's height so far, which is 0 while that line is still
// empty.
int CTextRenderer::getTextHeight() const {
    return m_summedHeight + m_lines[m_openLine]->m_height;
}

// ------------------------------------------------------------ caret glyph

void CTextRenderer::detachCaret(const LineList& lines) {
    for (const LinePtr& line : lines) {
        line->m_attached.reset();
        for (const BlockPtr& block : line->m_blocks) block->m_attached.reset();
    }
}

// Detaching from both the current and the fading lines keeps at most one glyph attached. On an
// empty open line the glyph sits at the line's origin.
void CTextRenderer::setCaret(DisplayObjectPtr glyph) {
    detachCaret(m_lines);
    detachCaret(m_fadingLines);
    if (!glyph) return;
    COneLine& line = *m_lines[m_openLine];
    if (line.m_blocks.empty()) {
        glyph->SetLeft(0);
        glyph->SetTop(0);
        line.m_attached = std::move(glyph);
        return;
    }
    const int area = m_property.width;
    // With `hung`, the glyph fits whenever the line itself does and may stand past the edge like
    // hung punctuation. Otherwise it needs room for its own width.
    const bool fits =
        m_property.hung ? area >= line.m_width : area >= line.m_width + glyph->GetWidth();
    if (fits) {
        COneBlock& last = *line.m_blocks.back();
        glyph->SetLeft(last.m_width);
        glyph->SetTop(0);
        last.m_attached = std::move(glyph);
    } else {
        COneBlock& first = *line.m_blocks.front();
        glyph->SetLeft(0);
        glyph->SetTop(first.m_height);
        first.m_attached = std::move(glyph);
    }
}

// --------------------------------------------------------------- frame pass

// The `visible` property hides the text without touching the object's own
// visibility, which the layer that holds it controls (hide mode).
void CTextRenderer::ProcessEvents(const CMatrix2D& matrix, float opacity, int) {
    // Layout runs even while hidden, so the positions are current when `visible` is turned back
    // on.
    if (!m_laidOut) layout();
    if (!m_property.visible) return;
    // The previous page lies under the current one.
    for (const LinePtr& line : m_fadingLines) line->ProcessEvents(matrix, opacity);
    for (const LinePtr& line : m_lines) line->ProcessEvents(matrix, opacity);
}

void CTextRenderer::Draw(const CMatrix2D& matrix, float opacity, int) {
    if (!m_laidOut) layout();
    if (!m_property.visible) return;
    // The fading lines go first so the current page is drawn over them.
    for (const LinePtr& line : m_fadingLines) line->ProcessDraw(matrix, opacity);
    for (const LinePtr& line : m_lines) line->ProcessDraw(matrix, opacity);
}

}  // namespace vantrel
