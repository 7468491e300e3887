// The process-wide state of the design views: the active view, the view
// count, the capture view, the hover state and the bubble counter. One
// object, reset as a whole (tests).
#pragma once

#include <cstdint>

#include "platform/geometry.h"
#include "core/design_services.h"

class CPart;
class StepHost;
class CVexoView;

struct ViewContext {
    CVexoView* activeView = nullptr;
    // The step host installed before the first view became active; it
    // comes back when no view is active.
    StepHost* hostBeforeViews = nullptr;
    int viewCount = 0;
    CVexoView* captureView = nullptr;
    // Hover state.
    CPart* hoveredPart = nullptr;
    CPart* previousHovered = nullptr;
    bool hoverFlag = false;
    CPoint lastHover{-1000, -1000};
    CVexoView* bubbleOwner = nullptr;
    // Steps left until the bubble's delay ends; -1 when idle.
    int bubbleStepCounter = -1;
    // Lines a wheel notch scrolls (the desktop has no such setting).
    int wheelLines = 3;
    // Set to 0 by every press on a view with a design; text parts read it.
    int pressMarker = 0;
    // A module insertion is being placed.
    bool modulePending = false;
    // The design's link record: the last request of a picture to open
    // another design, followed when the drop answers 12 or 14.
    CDesignOpenRequest link;
    // A process-wide option word (bit 0x1: command 34266); not saved.
    uint32_t optionWord = 0;
    // The whole simulation is being copied to the clipboard.
    bool copyingSimulation = false;
};

ViewContext& ViewCtx();
void ResetViewContext();
// A picture's request to open another design becomes the link record.
void QueueDesignOpenRequest(CCircuit* design, const CDesignOpenRequest& request);
