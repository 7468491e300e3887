/*
 * Keeps the one state object that the views share, and a bubble link that falls back to a default
 * until another is installed.
 */
#include "shell/view_context.h"

#include "shell/view_links.h"
#include "shell/view_window.h"

namespace {
ViewContext g_context;
BubbleLink g_defaultBubble;
BubbleLink* g_bubble = nullptr;
}  // namespace

ViewContext& ViewCtx() { return g_context; }
void ResetViewContext() { g_context = ViewContext{}; }
void QueueDesignOpenRequest(CCircuit*, const CDesignOpenRequest& request) { g_context.link = request; }

ViewWindow& NullViewWindow() {
    static ViewWindow window;
    return window;
}

BubbleLink& TheBubble() { return g_bubble ? *g_bubble : g_defaultBubble; }
// Null brings the default back; a null result means the default was in force.
BubbleLink* SetBubbleLink(BubbleLink* link) {
    BubbleLink* previous = g_bubble;
    g_bubble = link;
    return previous;
}
