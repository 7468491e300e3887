#include "shell/wx/gdk_queue.h"

// GDK is reached by name (the GTK headers are not needed for three calls):
// every GdkEvent starts with its type, and motion is type 3.
extern "C" {
struct _GdkEvent;
_GdkEvent* gdk_event_peek(void);
_GdkEvent* gdk_event_get(void);
void gdk_event_put(const _GdkEvent* event);
void gdk_event_free(_GdkEvent* event);
int gdk_events_pending(void);
}

namespace {
constexpr int kGdkMotionNotify = 3;
int TypeOf(_GdkEvent* event) { return *reinterpret_cast<int*>(event); }
}  // namespace

PendingInput PeekQueuedInput() {
    if (_GdkEvent* event = gdk_event_peek()) {
        const int type = TypeOf(event);
        gdk_event_free(event);
        return type == kGdkMotionNotify ? PendingInput::MouseMove : PendingInput::Other;
    }
    return gdk_events_pending() ? PendingInput::Other : PendingInput::None;
}

void DropQueuedMouseMove() {
    _GdkEvent* event = gdk_event_peek();
    if (!event) return;
    const bool motion = TypeOf(event) == kGdkMotionNotify;
    gdk_event_free(event);
    if (!motion) return;
    if (_GdkEvent* taken = gdk_event_get()) gdk_event_free(taken);
}
