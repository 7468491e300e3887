/*
 * Keeps two process-wide values, the table of installed hooks and the path of the design being
 * loaded, and answers path questions from the first before falling back on the second.
 */
#include "core/design_services.h"

#include <filesystem>
#include <system_error>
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
        if (!answer.empty()) return answer;
    }
    return LoadingDesignPath();
}

std::string FullDesignPath(std::string path) {
    // Empty and absolute paths come back untouched, not normalised; with the current folder /work,
    // sub/../x becomes /work/x.
    if (path.empty() || path[0] == '/') return path;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(path, ec);
    return ec ? path : full.lexically_normal().string();
}

// The exchange installs the new path and keeps the old one, so nested scopes must end in reverse
// order.
DesignLoadPathScope::DesignLoadPathScope(std::string path)
    : saved_(std::exchange(LoadingDesignPath(), FullDesignPath(std::move(path)))) {}

DesignLoadPathScope::~DesignLoadPathScope() { LoadingDesignPath() = std::move(saved_); }

void NotifyDesignEdited(CCircuit* design) {
    CCircuit* real = RealDesign(design);
    if (!real) return;
    real->OnCircuitEdited();
    real->ToggleEditSuspend(true);
}

void InvalidateDesignView(CCircuit* design) {
    if (auto invalidate = GetDesignServiceHooks().invalidateView) invalidate(design);
}
