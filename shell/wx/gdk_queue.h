// The first input event waiting in GDK's queue, as the run control asks.
#pragma once

#include "platform/services.h"

// Motion: a mouse move; press, release, key, scroll and the rest: other;
// nothing queued but events pending: other; else none.
PendingInput PeekQueuedInput();
// Removes a queued motion event at the head of the queue.
void DropQueuedMouseMove();
