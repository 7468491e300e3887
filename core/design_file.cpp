#include "core/design_file.h"

#include "core/class_links.h"

#include <new>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/context.h"
#include "core/registry.h"
#include "platform/archive.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "text/design_services.h"

DesignTransferScope::DesignTransferScope(bool wholeDesign) {
    CoreContext& ctx = Ctx();
    savedWholeDesign_ = ctx.wholeDesignTransfer;
    ctx.fileVersion = kThisFileVersion;
    ctx.topLevelObject = false;
    ctx.wholeDesignTransfer = wholeDesign;
}

DesignTransferScope::~DesignTransferScope() {
    CoreContext& ctx = Ctx();
    ctx.fileVersion = kThisFileVersion;
    ctx.topLevelObject = false;
    ctx.wholeDesignTransfer = savedWholeDesign_;
}

DesignLoadResult LoadDesignFromBytes(const uint8_t* data, size_t size) {
    DesignLoadResult result;
    DesignTransferScope transfer(true);
    // Retired classes are found through the registry's class records.
    GetPartRegistry();
    LinkAllPartClasses();
    std::vector<std::string> warnings;
    try {
        CArchive ar(data, size);
        try {
            result.design.reset(static_cast<CCircuit*>(ar.ReadOwnedObject(RUNTIME_CLASS(CCircuit))));
            if (!result.design) result.error = "the file holds no design";
        } catch (...) {
            warnings = ar.Warnings();
            throw;
        }
        warnings = ar.Warnings();
        if (result.design) result.design->AfterLoad(result.design.get(), 0);
    } catch (const CArchiveException& e) {
        result.design.reset();
        result.error = e.what();
    } catch (const std::bad_alloc&) {
        result.design.reset();
        result.error = "not enough memory to read the design";
    } catch (const std::exception& e) {
        result.design.reset();
        result.error = e.what();
    }
    for (const std::string& w : warnings) Ui().AddWarning(w);
    result.warnings = std::move(warnings);
    return result;
}

DesignLoadResult LoadDesignFile(const std::string& path) {
    DesignLoadResult result;
    std::vector<uint8_t> bytes;
    std::string reason;
    if (!ReadFileBytes(path, kMaxDesignFileSize, bytes, reason)) {
        result.error = fmt::format("cannot open {}: {}", path, reason);
        return result;
    }
    // Parts that look for files beside the design (pictures) find them
    // from the design's own path.
    DesignLoadPathScope designPath(path);
    return LoadDesignFromBytes(bytes.data(), bytes.size());
}

std::vector<uint8_t> SaveDesignToBytes(CCircuit& design) {
    std::vector<uint8_t> out;
    DesignTransferScope transfer(true);
    CArchive ar(out);
    ar.WriteObject(&design);
    return out;
}

bool SaveDesignFile(CCircuit& design, const std::string& path, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    std::vector<uint8_t> bytes;
    try {
        bytes = SaveDesignToBytes(design);
    } catch (const std::exception& e) {
        return fail(fmt::format("cannot store the design: {}", e.what()));
    }

    std::string reason;
    if (!WriteFileReplacing(path, bytes, reason)) return fail(reason);
    return true;
}
