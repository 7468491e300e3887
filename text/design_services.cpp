/*
 * Answers path and view requests for a design through optional hooks, with a shared load path as
 * the fallback.
 */
#include "text/design_services.h"

#include <utility>

#include "core/circuit.h"
#include "core/part_geometry.h"

namespace {
std::string& LoadingDesignPath() {
    static std::string path;
    return path;
}
}  // namespace

DesignServiceHooks& GetDesignServiceHooks() {
    static DesignServiceHooks hooks;
    return hooks;
}

std::string GetDesignDocumentPath(CCircuit* design) {
    if (auto path = GetDesignServiceHooks().documentPath) {
        std::string answer = path(design);
        // An empty answer counts as none and falls through to the load path.
        if (!answer.empty()) return answer;
    }
    return LoadingDesignPath();
}

// The old path is kept for the destructor, so nested scopes must end in reverse order.
DesignLoadPathScope::DesignLoadPathScope(std::string path) : saved_(std::exchange(LoadingDesignPath(), std::move(path))) {}

DesignLoadPathScope::~DesignLoadPathScope() { LoadingDesignPath() = std::move(saved_); }

void NotifyDesignEdited(CCircuit* design) {
    CCircuit* real = RealDesign(design);
    if (!real) return;
    real->OnCircuitEdited();
    real->ToggleEditSuspend(true);
}

void InvalidateDesignView(CCircuit* design) {
    // With no hook set, this does nothing.
    if (auto invalidate = GetDesignServiceHooks().invalidateView) invalidate(design);
}
