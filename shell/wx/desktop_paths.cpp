/*
 * Looks a resource up in three folders in turn and takes the first that has it.
 */
#include "shell/wx/desktop_paths.h"

#include <filesystem>

#include "app/app_services.h"

std::string DesktopResourcePath(const std::string& relative) {
    namespace fs = std::filesystem;
    const fs::path program(GetProgramDirectory());
    for (const fs::path& base : {program / "../share/vexo", program / "resources", fs::path(VEXO_RESOURCES_DIR)}) {
        std::error_code ec;
        const fs::path candidate = base / relative;
        // This overload reports errors through ec instead of throwing; a failed check counts as
        // absent.
        if (fs::exists(candidate, ec)) return candidate.string();
    }
    return (fs::path(VEXO_RESOURCES_DIR) / relative).string();
}
