/*
 * Computes row heights, captions, tab titles and palette entries from plain values, without
 * touching a window. CRowSplitLayout changes its two heights, the pane in row 1 and the draggable
 * flag together; SetClientHeight has to come first, because showing a pane halves the height row 0
 * has then. The free functions keep no state between calls.
 */
#include "shell/frame_layout.h"

#include <algorithm>

#include "platform/text_encoding.h"

void CRowSplitLayout::SetClientHeight(int height) {
    // Also closes row 1, whatever pane it held.
    row0_ = std::max(height, kMinRow);
    row1_ = 0;
    pane_ = Row1Pane::None;
    draggable_ = false;
}

void CRowSplitLayout::ShowRow1(Row1Pane pane) {
    if (pane_ == pane) return;
    if (pane_ != Row1Pane::None) {
        // The other pane leaves the row; the heights stay.
        pane_ = pane;
        return;
    }
    const int h0 = row0_;
    draggable_ = true;
    pane_ = pane;
    // A row of 407 gives (407 - 7) / 2 = 200 to each; hiding the pane adds 200 + 7 + 200 back to
    // 407.
    const int half = std::max((h0 - kBarGapDraggable) / 2, 0);
    row0_ = half;
    row1_ = half;
}

void CRowSplitLayout::HideRow1(Row1Pane pane) {
    if (pane_ != pane) return;
    row0_ = row0_ + kBarGapDraggable + row1_;
    row1_ = 0;
    draggable_ = false;
    pane_ = Row1Pane::None;
}

void CRowSplitLayout::Resize(int height) {
    if (pane_ != Row1Pane::None) {
        // What the new height leaves over, negative when the frame shrinks. With rows of 200 and a
        // height of 511 it is 511 - 4 - 7 - 400 = 100, and each row becomes 250.
        const int spare = height - 2 * kBorder - kBarGapDraggable - row0_ - row1_;
        row0_ = std::max((spare + 2 * row0_) / 2, kMinRow);
        row1_ = std::max((spare + 2 * row1_) / 2, kMinRow);
    } else {
        row0_ = std::max(height - row1_, kMinRow);
    }
}

void CRowSplitLayout::DragBar(int height) {
    if (!draggable_ || pane_ == Row1Pane::None) return;
    const int total = row0_ + row1_;
    // The sum of the rows stays fixed while dragging. The inner max keeps the upper bound from
    // falling below kMinRow, which std::clamp requires.
    row0_ = std::clamp(height, kMinRow, std::max(total - kMinRow, kMinRow));
    row1_ = std::max(total - row0_, kMinRow);
}

std::string ComposeFrameCaption(const std::string& designTitle, const std::string& documentTitle, int windowNumber,
                                bool modified) {
    std::string text;
    if (!designTitle.empty()) text += "\"" + designTitle + "\" ";
    text += documentTitle;
    if (windowNumber > 0) text += ":" + std::to_string(windowNumber);
    if (modified) text += " *";
    // The limit applies to the finished text, such as "Lamp" Circuit1:2 *, so the number and the
    // mark count towards it.
    return CutUtf8(text, kCaptionLimit);
}

std::string FormatBlockTitle(const std::string& numberTag, const std::string& name) {
    return numberTag + " : " + name;
}

std::vector<COLORREF> BuildSharedPaletteLayout(int size, const std::vector<COLORREF>& system) {
    // Ten system entries at each end and 20 greys already fill 40 places.
    if (size < 40) return {};
    std::vector<COLORREF> entries(static_cast<size_t>(size), RGB(0, 0, 0));
    const auto sys = [&](int i) { return i >= 0 && i < static_cast<int>(system.size()) ? system[static_cast<size_t>(i)] : RGB(0, 0, 0); };
    const int sysSize = static_cast<int>(system.size());
    for (int i = 0; i < 10; ++i) {
        entries[static_cast<size_t>(i)] = sys(i);
        entries[static_cast<size_t>(size - 10 + i)] = sys(sysSize - 10 + i);
    }
    for (int i = 10; i < 30; ++i) {
        // The greys run from 8 to 8 + 12 * 19 = 236, leaving out pure black and white.
        const int v = 8 + 12 * (i - 10);
        entries[static_cast<size_t>(i)] = RGB(v, v, v);
    }
    // The cube walk: red slowest, blue fastest, each channel stepping by
    // 52 up to 255 (0, 52, 104, 156, 208, 255). Black is left out; white
    // becomes (32, 0, 64) and the walk goes on from there.
    const auto next = [](int v) { return v >= 255 ? -1 : std::min(v + 52, 255); };
    // Starting at blue 52 skips black. With 256 entries the walk fills 30 to 245: white would fall
    // on 244, which gets (32, 0, 64), and 245 gets (32, 0, 116).
    int r = 0, g = 0, b = 52;
    for (int i = 30; i < size - 10; ++i) {
        if (r == 255 && g == 255 && b == 255) {
            r = 32;
            g = 0;
            b = 64;
        }
        entries[static_cast<size_t>(i)] = RGB(r, g, b);
        if ((b = next(b)) >= 0) continue;
        b = 0;
        if ((g = next(g)) >= 0) continue;
        g = 0;
        if ((r = next(r)) < 0) break;
    }
    return entries;
}

std::string CutTabTitle(const std::string& caption, bool marked, int chars) {
    static const std::string kMark = " *";
    static const std::string kEllipsis = "\u2026";
    // The characters of the caption, and where each begins.
    std::vector<size_t> starts;
    // UTF-8 continuation bytes have the form 10xxxxxx; every other byte begins a character.
    for (size_t i = 0; i < caption.size(); ++i)
        if ((static_cast<unsigned char>(caption[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (static_cast<int>(starts.size()) <= chars) return caption;
    const bool hasMark = marked && caption.size() >= kMark.size() &&
                         caption.compare(caption.size() - kMark.size(), kMark.size(), kMark) == 0;
    const std::string body = hasMark ? caption.substr(0, caption.size() - kMark.size()) : caption;
    // The characters kept: what is left beside the ellipsis and the mark,
    // and at least one.
    const size_t keep = static_cast<size_t>(std::max(chars - 1 - (hasMark ? 2 : 0), 1));
    // The offsets were taken from the caption but hold for the body, which is its beginning; the
    // min stops the cut at the body's end when it would reach into the mark.
    std::string cut = body.substr(0, keep < starts.size() ? std::min(starts[keep], body.size()) : body.size());
    while (!cut.empty() && cut.back() == ' ') cut.pop_back();
    return cut + kEllipsis + (hasMark ? kMark : std::string());
}

int TabTitleChars(int notebookWidth, int tabCount, int charWidth, int titleChars, int tabPadding) {
    // At least kShortestTabChars, so the bounds of the clamp below are in order.
    const int wanted = std::max(titleChars + 2, kShortestTabChars);
    if (tabCount <= 0 || charWidth <= 0) return kShortestTabChars;
    // With 800 pixels, 4 tabs and a padding of 20 the share is 180; at 8 pixels a character that
    // is 22, which a 15-character title limits to 17.
    const int share = notebookWidth / tabCount - tabPadding;
    return std::clamp(share / charWidth, kShortestTabChars, wanted);
}
