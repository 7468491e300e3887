/*
 * Keeps the part model's shared state in function-local statics, each built on first use. The
 * design root is reached through a separate set of installed functions, which ResetCoreContext
 * leaves in place.
 */
#include "core/context.h"

#include "core/view_frame_link.h"

bool IsFileVersionAtLeast(uint16_t word, uint16_t siblingMinimum, uint16_t thisMinimum) {
    switch (FileVersionProduct(word)) {
        case 0: return false;
        case 1: return FileVersionNumber(word) >= FileVersionNumber(siblingMinimum);
        // The product bits are masked off both words, so 0x20C1 against 0x20BE compares 193 with
        // 190 and passes.
        case 2: return FileVersionNumber(word) >= FileVersionNumber(thisMinimum);
        default: return true;
    }
}

CoreContext& Ctx() {
    static CoreContext context;
    return context;
}

void ResetCoreContext() { Ctx() = CoreContext{}; }

bool RefuseDrop(DropRefusal why) {
    Ctx().drag.refusal = why;
    return false;
}

DesignRootAccess& GetDesignRootAccess() {
    static DesignRootAccess access;
    return access;
}

CPart* DesignAsPart(CCircuit* circuit) {
    auto& a = GetDesignRootAccess();
    return circuit && a.asPart ? a.asPart(circuit) : nullptr;
}

CCircuit* DesignFromPart(CPart* part) {
    auto& a = GetDesignRootAccess();
    return part && a.fromPart ? a.fromPart(part) : nullptr;
}

uint32_t DesignFlags(const CCircuit* circuit) {
    auto& a = GetDesignRootAccess();
    return circuit && a.flags ? a.flags(circuit) : 0;
}

// Without a frame, callers share one default link, so they need no null test.
ViewFrameLink& ActiveFrameLink() {
    static ViewFrameLink headless;
    ViewFrameLink* link = Ctx().frameLink;
    return link ? *link : headless;
}
