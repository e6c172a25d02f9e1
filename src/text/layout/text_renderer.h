#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "graphics/layer/display_object.h"
#include "graphics/layer/layer.h"
#include "graphics/renderer.h"
#include "graphics/surface.h"
#include "text/font_renderer.h"
#include "text/layout/line_break.h"
#include "text/layout/property.h"
#include "text/layout/tween_info.h"

namespace vantrel {

// The text of a message layer, laid out and drawn. Scenario text arrives unit
// by unit (a multi-byte character, a run of ASCII letters, any other byte);
// each unit becomes a block of glyphs with optional ruby above it; blocks are
// broken into lines under the Japanese line-break rules (line-start and
// line-end prohibited characters, hanging punctuation, indentation inside
// brackets), the lines are aligned, and every glyph is its own small display
// object, so that characters can appear one after another under the display
// tweens of the message layer.
//
// Layout is lazy: adding text only marks the page stale, and the lines are
// positioned before the next event pass or draw (or before tweens are
// applied).
class CTextRenderer : public CDisplayObject {
  public:
    // One line of blocks.
    class COneLine : public CDisplayObject {
      public:
        // One unit of text: its base characters and the ruby above them.
        class COneBlock : public CDisplayObject {
          public:
            // One glyph. Its own properties (position in the block, alpha,
            // scale, rotation) are the character's; scale and rotation turn
            // about the centre of the glyph cell. The glyph itself is drawn
            // by a layer of the active back end showing the cell of the atlas
            // page.
            class COneChar : public CDisplayObject {
              public:
                COneChar() = default;
                COneChar(const COneChar&) = default;
                ~COneChar() override = default;

                // Position in the renderer's character sequence.
                int getIndex() const { return m_index; }
                // Cell width + kerning; 0 without a glyph (takes no room).
                int getAdvance() const { return m_advance; }
                bool isRuby() const { return m_ruby; }
                bool hasGlyph() const { return m_display != nullptr; }
                // The layer that draws the glyph cell (null without a glyph).
                const LayerPtr& getDisplay() const { return m_display; }
                // The values the character took from the properties when it
                // was made, and its place in the block.
                int getOwnAlpha() const { return m_ownAlpha; }
                int getOwnXScale() const { return m_ownXScale; }
                int getOwnYScale() const { return m_ownYScale; }
                int getOwnRotate() const { return m_ownRotate; }
                int getOwnX() const { return m_ownX; }
                int getOwnY() const { return m_ownY; }

                // Sets the character's place in the block and re-applies its
                // own values.
                void place(int x, int y);
                // Back to its own position, alpha, scale and rotation, unless a
                // display tween is moving it.
                void reapply();
                // A display tween now drives this character.
                void addTween(int handle) { m_tweens.push_back(handle); }
                // A display tween of this character still runs.
                bool isTweening();
                // A copy with its own glyph layer (tweens are not copied).
                virtual std::shared_ptr<COneChar> cloneChar() const;

                void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
                void Draw(const CMatrix2D& matrix, float opacity, int flags) override;
                using CDisplayObject::Draw;
                using CDisplayObject::ProcessEvents;

              protected:
                friend class CTextRenderer;
                int m_index = 0;
                int m_advance = 0;
                bool m_ruby = false;
                int m_ownAlpha = 255;
                int m_ownXScale = 0x10000;
                int m_ownYScale = 0x10000;
                int m_ownRotate = 0;
                int m_ownX = 0;
                int m_ownY = 0;
                LayerPtr m_display;
                std::vector<int> m_tweens;
            };
            using CharPtr = std::shared_ptr<COneChar>;
            using CharList = std::vector<CharPtr>;

            // Bits of the class bit set.
            enum : int {
                CLASS_LINE_START = 1 << 0,    // may not begin a line
                CLASS_LINE_END = 1 << 1,      // may not end a line
                CLASS_INDENT_OPEN = 1 << 2,   // opens an indentation
                CLASS_INDENT_CLOSE = 1 << 3,  // closes the innermost indentation
            };

            COneBlock() = default;
            COneBlock(const COneBlock&) = default;
            ~COneBlock() override = default;

            const CharList& getBase() const { return m_base; }
            const CharList& getRuby() const { return m_ruby; }
            int getBlockWidth() const { return m_width; }
            int getBlockHeight() const { return m_height; }
            int getClassBits() const { return m_classBits; }
            int getStyle() const { return m_style; }
            // The character index the block started at.
            int getFirstIndex() const { return m_firstIndex; }
            // An empty block that only indents a line.
            bool isIndent() const { return m_indent; }
            const DisplayObjectPtr& getAttached() const { return m_attached; }
            void addTween(int handle) { m_tweens.push_back(handle); }
            bool isTweening();

            void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
            void Draw(const CMatrix2D& matrix, float opacity, int flags) override;
            using CDisplayObject::Draw;
            using CDisplayObject::ProcessEvents;

          protected:
            friend class CTextRenderer;
            CharList m_base;
            CharList m_ruby;
            int m_width = 0;
            int m_height = 0;
            int m_classBits = 0;
            int m_style = 0;
            int m_firstIndex = 0;
            bool m_indent = false;
            // The whole-text values copied from the properties at creation.
            int m_entireAlpha = 255;
            int m_entireXScale = 0x10000;
            int m_entireYScale = 0x10000;
            int m_entireRotate = 0;
            DisplayObjectPtr m_attached;
            std::vector<int> m_tweens;
        };
        using BlockPtr = std::shared_ptr<COneBlock>;
        using BlockList = std::vector<BlockPtr>;

        COneLine() = default;
        COneLine(const COneLine&) = default;
        ~COneLine() override = default;

        const BlockList& getBlocks() const { return m_blocks; }
        // Sum of the block widths.
        int getLineWidth() const { return m_width; }
        // The tallest block (0 while the line is empty; an empty line gets the
        // height of an empty block when it is aligned).
        int getLineHeight() const { return m_height; }
        const DisplayObjectPtr& getAttached() const { return m_attached; }

        void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
        void Draw(const CMatrix2D& matrix, float opacity, int flags) override;
        using CDisplayObject::Draw;
        using CDisplayObject::ProcessEvents;

      protected:
        friend class CTextRenderer;
        BlockList m_blocks;
        int m_width = 0;
        int m_height = 0;
        DisplayObjectPtr m_attached;
    };

    using COneBlock = COneLine::COneBlock;
    using COneChar = COneBlock::COneChar;
    using LinePtr = std::shared_ptr<COneLine>;
    using BlockPtr = COneLine::BlockPtr;
    using CharPtr = COneBlock::CharPtr;
    using LineList = std::vector<LinePtr>;
    using TweenList = std::vector<CTweenInfo>;
    // Opening character -> closing character.
    using IndentMap = std::map<std::string, std::string>;

    // `fonts` draws the glyphs, `layers` makes the layers that show them,
    // `surfaces` makes any other surface the renderer needs. Starts with one
    // empty line, the default properties, character set 0 (Shift_JIS) and
    // its default line-break sets.
    CTextRenderer(std::shared_ptr<CFontRenderer> fonts, std::shared_ptr<ILayerFactory> layers,
                  std::shared_ptr<ISurfaceFactory> surfaces);
    ~CTextRenderer() override;
    CTextRenderer& operator=(const CTextRenderer&) = delete;

    // A renderer with the same fonts, factories, properties and settings;
    // with copyState also a copy of the page (the lines with their
    // characters, the counters and the indentation). Running tweens stay
    // with the original.
    DisplayObjectPtr Clone(bool copyState) override;

    // Line-start list (characters that may not begin a line) and line-end
    // list (characters that may not end a line); an empty list selects the
    // default list of the character set.
    virtual void setProhibit(const std::vector<std::string>& lineStart,
                             const std::vector<std::string>& lineEnd);
    virtual void resetProhibit();
    // Opening -> closing pairs; lines that wrap inside a pair start under the
    // first character after the opening one. `nest` lets pairs open inside
    // pairs.
    virtual void setIndent(const IndentMap& pairs, bool nest);
    virtual int getCharset() const { return m_charset; }
    // Stores the character-set code, hands it to the font renderer and
    // resets the line-break sets to its defaults.
    virtual void setCharset(int code);
    // Puts a freshly made block on the page: wraps the line when the block
    // does not fit, moves line-end prohibited blocks down with it, keeps
    // line-start prohibited blocks off the start of a line (hanging them past
    // the edge or pulling the previous characters down). True when the block
    // would pass the bottom of the area: it is then dropped and the page
    // stays as it was.
    virtual bool placeBlock(const BlockPtr& block);
    // Adds `text` unit by unit. Returns the added-character counter, or the
    // first -1 (a unit wider than the area) or -2 (the area is full) of a
    // unit; `position` is then the byte offset of that unit and nothing from
    // it on is added.
    virtual int addText(const std::string& text, size_t& position);
    virtual int addText(const std::string& text);
    // One block of base text with ruby ("\n" starts a new line). Returns the
    // added-character counter, -1 when the block is wider than the area, -2
    // when it does not fit below the text; a refused block changes nothing.
    virtual int addBlock(const std::string& base, const std::string& ruby);
    // Ends the open line; the next one starts indented while an indentation
    // is open.
    virtual void newLine();
    // Ends the page. An empty page is left alone (so the previous page keeps
    // fading). With tweens the current lines run them as the fading lines,
    // under the next page; without, they are dropped.
    virtual void clear(const TweenList& tweens);
    virtual void clear();
    // Runs the display tweens on the characters added since the last call
    // (keep true) or on the whole page (keep false).
    virtual void showNew(const TweenList& tweens, bool keep);
    // Every running display tween jumps to its end.
    virtual void finishShow();
    virtual void finishShowAndRelayout();
    virtual int getLineIndex() const { return m_openLine; }
    // Blocks in the open line.
    virtual int getBlockCount() const;
    // The widest line so far.
    virtual int getMaxLineWidth() const;
    // Heights of the closed lines plus the open line.
    virtual int getTextHeight() const;
    // Attaches the click-wait glyph after the last character (or at the
    // start of the next line when it would not fit); null detaches it.
    virtual void setCaret(DisplayObjectPtr glyph);
    // No display tween of showNew is still running.
    virtual bool isShowFinished() const;
    // No out tween of the last clear is still running.
    virtual bool isHideFinished() const;
    virtual LinePtr createLine();
    // Builds the block of `base` with `ruby` above it: its characters, their
    // places, its size and its class bits (not yet placed on the page).
    virtual BlockPtr createBlock(const std::string& base, const std::string& ruby);
    // One character of the current base (or ruby) font.
    virtual CharPtr createChar(uint16_t code, bool ruby);
    // Aligns the open line, positions every line and applies the whole-text
    // anchor, alpha, scale and rotation to the blocks.
    virtual void layout();
    // Numbers the characters of the blocks that start at `start` or later,
    // in text order: base characters 0, 1, 2 ...; ruby characters real
    // numbers spread over their base characters; blocks the number of their
    // first base character.
    virtual void numberCharacters(int start, std::vector<int>& charNumbers,
                                  std::vector<double>& rubyNumbers,
                                  std::vector<int>& blockNumbers) const;

    const CProperty& getProperty() const { return m_property; }
    // Takes a new property record (from the font tags); the page is laid out
    // again before it is next drawn. Existing characters keep their looks.
    void setProperty(const CProperty& property);
    const std::shared_ptr<CFontRenderer>& getFontRenderer() const { return m_fonts; }

    const LineList& getLines() const { return m_lines; }
    const LineList& getFadingLines() const { return m_fadingLines; }
    // Handles of the tweens started by showNew and by clear with tweens.
    const std::vector<int>& getShowTweens() const { return m_showTweens; }
    const std::vector<int>& getHideTweens() const { return m_hideTweens; }
    int getAddedCount() const { return m_added; }
    int getDisplayedCount() const { return m_displayed; }
    bool isLaidOut() const { return m_laidOut; }
    const CharacterSet& getLineStartSet() const { return m_lineStart; }
    const CharacterSet& getLineEndSet() const { return m_lineEnd; }
    const IndentMap& getIndentPairs() const { return m_indentPairs; }
    bool getIndentNest() const { return m_nest; }
    // Closing characters still expected, innermost last.
    const std::vector<std::string>& getIndentStack() const { return m_indentStack; }
    const std::vector<int>& getIndentWidthStack() const { return m_indentWidths; }
    // Seeds the shuffles of random delays (for repeatable runs).
    void seedRandom(uint32_t seed) { m_random.seed(seed); }

    void ProcessEvents(const CMatrix2D& matrix, float opacity, int flags) override;
    void Draw(const CMatrix2D& matrix, float opacity, int flags) override;
    using CDisplayObject::Draw;
    using CDisplayObject::ProcessEvents;

  protected:
    // Old character -> its copy, filled while a page is copied.
    using CharMap = std::map<const COneChar*, CharPtr>;
    // The copy behind Clone; `map` (optional) receives the copied characters.
    CTextRenderer(const CTextRenderer& other, bool copyState, CharMap* map = nullptr);

    // Fills in a new character: its index, glyph, advance, layer and own
    // values.
    void initChar(COneChar& c, uint16_t code, bool ruby);
    // A copy of the page's lines; `map` receives old -> new characters.
    LineList copyLines(const LineList& lines, CharMap& map) const;
    // Height of a block without characters (and of an empty line).
    int emptyBlockHeight() const;
    const std::shared_ptr<ILayerFactory>& getLayerFactory() const { return m_layers; }
    const std::shared_ptr<ISurfaceFactory>& getSurfaceFactory() const { return m_surfaces; }

  private:
    // placeBlock's steps; `placed` blocks were on the page before (moved or
    // pulled down), so they are never dropped.
    bool placeStep(const BlockPtr& block, bool placed);
    bool wrapFits(const COneLine& line, size_t keep, const BlockPtr& block) const;
    void appendBlock(COneLine& line, const BlockPtr& block);
    static void measureLine(COneLine& line);
    void closeOpenLine();
    void openLine();
    // The open line holds nothing yet but the indent block of an open
    // indentation.
    bool atLineStart() const;
    void addIndentBlock(int width);
    void recountSummedHeight();
    void alignLine(COneLine& line);
    void selectFont(const std::string& face, uint8_t size);
    int classify(const std::string& base) const;
    // Starts the tweens of `tweens` on the blocks from character `start` on;
    // the handles go into `handles`.
    void applyTweens(const TweenList& tweens, int start, std::vector<int>& handles);
    void detachCaret(const LineList& lines);

    CProperty m_property;
    std::shared_ptr<CFontRenderer> m_fonts;
    std::shared_ptr<ILayerFactory> m_layers;
    std::shared_ptr<ISurfaceFactory> m_surfaces;
    int m_charset = 0;
    CharacterSet m_lineStart;
    CharacterSet m_lineEnd;
    IndentMap m_indentPairs;
    bool m_nest = false;
    std::vector<std::string> m_indentStack;
    std::vector<int> m_indentWidths;
    LineList m_lines;
    LineList m_fadingLines;
    int m_openLine = 0;
    int m_summedHeight = 0;
    int m_added = 0;
    int m_displayed = 0;
    std::vector<int> m_showTweens;
    std::vector<int> m_hideTweens;
    bool m_laidOut = false;
    // The open line was started by a wrap whose block then hung on the line
    // before; a forced break right after it starts no further line.
    bool m_wrapOpened = false;
    bool m_afterForcedBreak = false;
    bool m_pullingBack = false;
    static constexpr int kMaxPlaceDepth = 256;
    int m_placeDepth = 0;
    std::mt19937 m_random{std::random_device{}()};
};

using TextRendererPtr = std::shared_ptr<CTextRenderer>;

// True while the tween of `handle` is registered and has not finished.
bool IsDisplayTweenActive(int handle);

}  // namespace vantrel
