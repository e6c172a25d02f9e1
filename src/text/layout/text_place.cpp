// Line breaking, line alignment and the positioning of the lines.
#include <algorithm>
#include <cmath>

#include "graphics/scene_generation.h"
#include "text/layout/text_renderer.h"

namespace vantrel {

namespace {
using COneLine = CTextRenderer::COneLine;
using COneBlock = CTextRenderer::COneBlock;

// Whether a block other than an indent block comes before block `index`.
bool hasTextBefore(const COneLine& line, size_t index) {
    for (size_t i = 0; i < index; ++i)
        if (!line.getBlocks()[i]->isIndent()) return true;
    return false;
}
}  // namespace

bool CTextRenderer::placeBlock(const BlockPtr& block) {
    m_pullingBack = false;
    return placeStep(block, false);
}

bool CTextRenderer::placeStep(const BlockPtr& block, bool placed) {
    m_laidOut = false;
    MarkSceneChanged();
    // The rules below always end; this is a guard against text that would
    // drive them deep, not a part of them: past it the block is just added.
    if (m_placeDepth > kMaxPlaceDepth) {
        appendBlock(*m_lines[m_openLine], block);
        return false;
    }
    struct CDepth {
        int& depth;
        explicit CDepth(int& d) : depth(++d) {}
        ~CDepth() { --depth; }
    } depth(m_placeDepth);
    const CProperty& p = m_property;
    const LinePtr line = m_lines[m_openLine];
    // An empty line has nothing to wrap: a block wider than the area (left
    // there by a change of width) simply stays on it.
    if (line->m_width + block->m_width > p.width && !line->m_blocks.empty()) {
        // The line wraps. Line-end prohibited blocks at its end go down with
        // the block; something other than an indent stays behind, so that a
        // chain of them cannot wrap for ever.
        size_t keep = line->m_blocks.size();
        while (keep > 1 && (line->m_blocks[keep - 1]->m_classBits & COneBlock::CLASS_LINE_END) &&
               hasTextBefore(*line, keep - 1))
            --keep;
        // A block that will not fit below is refused before anything moves.
        if (!placed && !wrapFits(*line, keep, block)) return true;
        const COneLine::BlockList moved(line->m_blocks.begin() + long(keep), line->m_blocks.end());
        line->m_blocks.resize(keep);
        measureLine(*line);
        closeOpenLine();
        openLine();
        m_wrapOpened = true;
        if (!m_indentWidths.empty()) {
            if (m_indentWidths.back() + block->m_width > p.width) {
                m_indentWidths.pop_back();
                if (!m_indentStack.empty()) m_indentStack.pop_back();
            } else {
                addIndentBlock(m_indentWidths.back());
            }
        }
        for (const BlockPtr& m : moved) placeStep(m, true);
        return placeStep(block, placed);
    }

    if (!placed && m_summedHeight + block->m_height > p.height) return true;

    if ((block->m_classBits & COneBlock::CLASS_LINE_START) && atLineStart() && m_openLine > 0) {
        const LinePtr previous = m_lines[m_openLine - 1];
        if (p.hung && !m_pullingBack && previous->m_width != 0 && previous->m_width <= p.width) {
            // Hangs past the right edge of the previous line.
            appendBlock(*previous, block);
            alignLine(*previous);
            recountSummedHeight();
            return false;
        }
        const size_t count = previous->m_blocks.size();
        if (count > 1 && hasTextBefore(*previous, count - 1)) {
            // The previous line's last block comes down first; when it is
            // itself line-start prohibited it pulls the one before it too.
            // Something other than an indent stays behind, so that an
            // indented line with room for one character cannot keep handing
            // the same characters down.
            m_pullingBack = true;
            const BlockPtr last = previous->m_blocks.back();
            previous->m_blocks.pop_back();
            measureLine(*previous);
            recountSummedHeight();
            placeStep(last, true);
            alignLine(*previous);
            return placeStep(block, placed);
        }
    }
    m_pullingBack = false;
    appendBlock(*line, block);
    return false;
}

bool CTextRenderer::wrapFits(const COneLine& line, size_t keep, const BlockPtr& block) const {
    int closedHeight = 0;
    for (size_t i = 0; i < keep; ++i)
        closedHeight = std::max(closedHeight, line.m_blocks[i]->m_height);
    if (closedHeight == 0) closedHeight = emptyBlockHeight();
    int nextHeight = block->m_height;
    for (size_t i = keep; i < line.m_blocks.size(); ++i)
        nextHeight = std::max(nextHeight, line.m_blocks[i]->m_height);
    if (!m_indentWidths.empty() && m_indentWidths.back() + block->m_width <= m_property.width)
        nextHeight = std::max(nextHeight, emptyBlockHeight());
    return m_summedHeight + closedHeight + nextHeight <= m_property.height;
}

void CTextRenderer::appendBlock(COneLine& line, const BlockPtr& block) {
    line.m_blocks.push_back(block);
    line.m_width += block->m_width;
    line.m_height = std::max(line.m_height, block->m_height);
}

void CTextRenderer::measureLine(COneLine& line) {
    line.m_width = 0;
    line.m_height = 0;
    for (const BlockPtr& block : line.m_blocks) {
        line.m_width += block->m_width;
        line.m_height = std::max(line.m_height, block->m_height);
    }
}

void CTextRenderer::closeOpenLine() {
    COneLine& line = *m_lines[m_openLine];
    alignLine(line);
    m_summedHeight += line.m_height;
}

void CTextRenderer::openLine() {
    m_lines.push_back(createLine());
    m_openLine = int(m_lines.size()) - 1;
    m_wrapOpened = false;
}

bool CTextRenderer::atLineStart() const {
    const COneLine& open = *m_lines[m_openLine];
    return open.m_blocks.empty() ||
           (open.m_blocks.size() == 1 && open.m_blocks[0]->m_indent && !m_indentWidths.empty());
}

void CTextRenderer::addIndentBlock(int width) {
    auto block = std::make_shared<COneBlock>();
    block->m_indent = true;
    block->m_width = width;
    block->m_height = emptyBlockHeight();
    block->m_style = m_property.style;
    block->m_firstIndex = m_added;
    block->m_entireAlpha = m_property.entirealpha;
    block->m_entireXScale = m_property.entirexscale;
    block->m_entireYScale = m_property.entireyscale;
    block->m_entireRotate = m_property.entirerotate;
    appendBlock(*m_lines[m_openLine], block);
}

void CTextRenderer::recountSummedHeight() {
    m_summedHeight = 0;
    for (int i = 0; i < m_openLine; ++i) m_summedHeight += m_lines[i]->m_height;
}

void CTextRenderer::alignLine(COneLine& line) {
    const CProperty& p = m_property;
    const int room = p.width - line.m_width;
    const size_t count = line.m_blocks.size();
    if (line.m_height == 0) line.m_height = emptyBlockHeight();
    int offset = 0;
    if (p.align == CProperty::ALIGN_CENTER) offset = room / 2;
    if (p.align == CProperty::ALIGN_RIGHT) offset = room;
    const bool equalize = p.align == CProperty::ALIGN_EQUALIZE && count >= 2;
    const double gap = equalize ? double(room) / double(count - 1) : 0.0;
    int before = 0;  // widths of the blocks before
    for (size_t i = 0; i < count; ++i) {
        COneBlock& block = *line.m_blocks[i];
        const int x =
            equalize ? int(std::floor(double(before) + double(i) * gap)) : offset + before;
        block.SetLeft(x);
        block.SetTop(line.m_height - block.m_height);
        before += block.m_width;
    }
    line.SetRotate(p.vertical ? 90 : 0);
}

void CTextRenderer::layout() {
    CProperty& p = m_property;
    COneLine& open = *m_lines[m_openLine];
    if (!open.m_blocks.empty()) alignLine(open);
    int y = p.top;
    int widest = 0;
    for (const LinePtr& line : m_lines) {
        line->SetLeft(p.left);
        line->SetTop(y);
        y += line->m_height;
        widest = std::max(widest, line->m_width);
    }
    if (p.anchorcenter) {
        if (p.align == CProperty::ALIGN_LEFT)
            p.entireanchorx = widest / 2;
        else if (p.align == CProperty::ALIGN_RIGHT)
            p.entireanchorx = p.width - widest / 2;
        else
            p.entireanchorx = p.width / 2;
        p.entireanchory = (y - p.top) / 2;
    }
    // Every block turns and scales about the one anchor point of the text
    // area, given in the block's own coordinates.
    const float pointX = float(p.left + p.entireanchorx);
    const float pointY = float(p.top + p.entireanchory);
    for (const LinePtr& line : m_lines) {
        CMatrix2D toLine;
        toLine.Translate(float(line->GetLeft()), float(line->GetTop()));
        toLine.Rotate(float(line->GetRotate()) / 180.0f * 3.1415927f);
        toLine.Inverse();
        float lineX, lineY;
        toLine.TransformPoint(pointX, pointY, lineX, lineY);
        for (const BlockPtr& block : line->m_blocks) {
            block->SetAnchorX(int(std::lround(lineX)) - block->GetLeft());
            block->SetAnchorY(int(std::lround(lineY)) - block->GetTop());
            if (!block->isTweening()) {
                block->SetAlpha(block->m_entireAlpha);
                block->SetXScale(block->m_entireXScale);
                block->SetYScale(block->m_entireYScale);
                block->SetRotate(block->m_entireRotate);
            }
            for (const CharPtr& c : block->m_base) c->reapply();
            for (const CharPtr& c : block->m_ruby) c->reapply();
        }
    }
    m_laidOut = true;
}

}  // namespace vantrel
