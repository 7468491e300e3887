/*
 * Hands out device contexts that draw on one in-memory image; the window owns each until ReleaseDC
 * destroys it, so the pointer must not be used afterwards, and an unknown pointer changes nothing.
 */
#include "graphics/window.h"

#include <algorithm>

CImageWindow::CImageWindow(int width, int height) {
    if (image_.Create(width, height)) image_.Fill(kWhite);
}

CImageWindow::~CImageWindow() = default;

CDC* CImageWindow::GetDC() {
    if (refuseDC || image_.IsNull()) return nullptr;
    dcs_.push_back(std::make_unique<CDC>(&image_));
    ++handedOut_;
    return dcs_.back().get();
}

void CImageWindow::ReleaseDC(CDC* dc) {
    auto it = std::find_if(dcs_.begin(), dcs_.end(), [dc](const std::unique_ptr<CDC>& p) { return p.get() == dc; });
    if (it != dcs_.end()) dcs_.erase(it);
}

void CImageWindow::OnPrepareDC(CDC* dc) {
    if (dc && prepare) prepare(*dc);
}
