// Windows as far as the drawing layer sees them: something that hands out
// device contexts on its surface and prepares them (mapping, origin, zoom).
// The design view implements it over its backing image; CImageWindow is the
// plain implementation over one bitmap, used headless and in tests.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/dc.h"

class CWnd {
public:
    virtual ~CWnd() = default;
    // A device context on the window's surface, owned by the window until
    // it is given back with ReleaseDC; null when none can be had.
    virtual CDC* GetDC() = 0;
    virtual void ReleaseDC(CDC* dc) = 0;
    // Lets the window set up a context it handed out (a view sets its
    // mapping mode, scroll origin and zoom here).
    virtual void OnPrepareDC(CDC* dc) { (void)dc; }
};

class CImageWindow : public CWnd {
public:
    // A window over a white image of the size.
    CImageWindow(int width, int height);
    ~CImageWindow() override;

    CDC* GetDC() override;
    void ReleaseDC(CDC* dc) override;
    void OnPrepareDC(CDC* dc) override;

    CBitmap& Image() { return image_; }
    const CBitmap& Image() const { return image_; }
    // Contexts handed out and not yet given back.
    int OutstandingDCs() const { return static_cast<int>(dcs_.size()); }
    // Contexts handed out so far.
    int DCsHandedOut() const { return handedOut_; }
    // Called for every context prepared (set a mapping, a zoom ...).
    std::function<void(CDC&)> prepare;
    // When set, GetDC answers null (a window that has lost its surface).
    bool refuseDC = false;

private:
    CBitmap image_;
    std::vector<std::unique_ptr<CDC>> dcs_;
    int handedOut_ = 0;
};
