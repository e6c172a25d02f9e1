/*
 * Implements CRect, which stores both its edges and its size, with the right and bottom edges
 * inclusive, so right = left + width - 1. Every setter rebuilds the whole rectangle through
 * FromSize or FromEdges, which keeps the edges and the size consistent.
 */
#include "graphics/geometry.h"

#include <algorithm>

namespace vantrel {

CRect CRect::FromSize(int left, int top, int width, int height) {
    CRect r;
    r.m_left = left;
    r.m_top = top;
    r.m_width = width;
    r.m_height = height;
    // Left 10 with width 5 gives right 14; width 0 gives right 9.
    r.m_right = left + width - 1;
    r.m_bottom = top + height - 1;
    return r;
}

CRect CRect::FromEdges(int left, int top, int right, int bottom) {
    return FromSize(left, top, right - left + 1, bottom - top + 1);
}

void CRect::SetLeft(int value, bool keepSize) {
    if (keepSize) {
        *this = FromSize(value, m_top, m_width, m_height);
    } else {
        *this = FromEdges(value, m_top, m_right, m_bottom);
    }
}

void CRect::SetTop(int value, bool keepSize) {
    if (keepSize) {
        *this = FromSize(m_left, value, m_width, m_height);
    } else {
        *this = FromEdges(m_left, value, m_right, m_bottom);
    }
}

void CRect::SetRight(int value, bool keepSize) {
    // With keepSize the rectangle moves so that its right edge lands on `value`: width 5 and value
    // 20 give left 16.
    if (keepSize) {
        *this = FromSize(value - m_width + 1, m_top, m_width, m_height);
    } else {
        *this = FromEdges(m_left, m_top, value, m_bottom);
    }
}

void CRect::SetBottom(int value, bool keepSize) {
    if (keepSize) {
        *this = FromSize(m_left, value - m_height + 1, m_width, m_height);
    } else {
        *this = FromEdges(m_left, m_top, m_right, value);
    }
}

void CRect::SetWidth(int value) {
    *this = FromSize(m_left, m_top, value, m_height);
}

void CRect::SetHeight(int value) {
    *this = FromSize(m_left, m_top, m_width, value);
}

CRect CRect::Intersect(const CRect& other) const {
    const int left = std::max(m_left, other.m_left);
    const int top = std::max(m_top, other.m_top);
    const int right = std::min(m_right, other.m_right);
    const int bottom = std::min(m_bottom, other.m_bottom);
    // An empty input or a pair that does not overlap yields a default CRect; rectangles that touch
    // at an edge still share one row or column.
    if (IsEmpty() || other.IsEmpty() || right < left || bottom < top) return CRect();
    return FromEdges(left, top, right, bottom);
}

}  // namespace vantrel
