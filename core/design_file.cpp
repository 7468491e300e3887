/*
 * Turns stored bytes into a design and back, and words the message when that fails. A load from
 * disk reads the bytes, rebuilds the object graph through an archive, runs the design's after-load
 * step and then stores the result once as a trial. Loading and saving both run inside a transfer
 * scope, which sets the process-wide version word and switches that serialization reads. Errors
 * leave the load functions as text in the result, while the functions that save to bytes let
 * exceptions pass to their caller.
 */
#include "core/design_file.h"


#include <filesystem>
#include <new>
#include <string_view>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/context.h"
#include "core/registry.h"
#include "platform/archive.h"
#include "platform/file_io.h"
#include "platform/services.h"
#include "core/design_services.h"

// Only the whole-design switch is remembered, because scopes nest: the trial save inside a load
// must hand back the load's own setting. The version word and the top-level flag are set to fixed
// values at both ends instead.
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

bool ReadDesignFileBytes(const std::string& path, const std::string& shownName, std::vector<uint8_t>& bytes,
                         std::string& message) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    DesignReadFailure kind = DesignReadFailure::None;
    std::string reason;
    // Missing paths and folders are sorted out before the read, so each gets its own message
    // rather than a general read error.
    if (status.type() == fs::file_type::not_found) kind = DesignReadFailure::Missing;
    else if (status.type() == fs::file_type::directory) kind = DesignReadFailure::Folder;
    else if (!ReadFileBytes(path, kMaxDesignFileSize, bytes, reason)) {
        // The size is looked at only after the read has failed, to tell a file over the limit from
        // one that cannot be read.
        kind = fs::is_regular_file(status) && fs::file_size(path, ec) > kMaxDesignFileSize ? DesignReadFailure::TooLarge
                                                                                          : DesignReadFailure::Unreadable;
    } else if (bytes.empty()) {
        kind = DesignReadFailure::Empty;
    }
    if (kind == DesignReadFailure::None) return true;
    bytes.clear();
    message = DescribeLoadFailure(kind, shownName, 0, reason);
    return false;
}

bool BeginsLikeDesign(const uint8_t* data, size_t size) {
    // A design file starts with the new-class record of its design: the
    // tag, the schema and the counted name of a design class.
    if (size < 6 || data[0] != 0xFF || data[1] != 0xFF) return false;
    // The length is stored low byte first: 08 00 gives 8, so at least 6 + 8 = 14 bytes must be
    // present before the name is looked up.
    const size_t length = data[4] | (data[5] << 8);
    if (length == 0 || size < 6 + length) return false;
    const CRuntimeClass* cls = CRuntimeClass::FromName(std::string_view(reinterpret_cast<const char*>(data + 6), length));
    return cls && cls->IsDerivedFrom(RUNTIME_CLASS(CCircuit));
}

// The order matters: a later version is reported as such even if its beginning looks like a
// design. Otherwise the first bytes alone decide between a damaged design and some other file.
DesignReadFailure ClassifyLoadFailure(const uint8_t* data, size_t size, bool laterVersion) {
    if (laterVersion) return DesignReadFailure::LaterVersion;
    if (size == 0) return DesignReadFailure::Empty;
    return BeginsLikeDesign(data, size) ? DesignReadFailure::Damaged : DesignReadFailure::NotADesign;
}

std::string DescribeLoadFailure(DesignReadFailure kind, const std::string& shownName, size_t stopOffset,
                                const std::string& detail) {
    const auto line = [&](std::string_view words) { return fmt::format("Cannot open {}: {}", shownName, words); };
    switch (kind) {
        case DesignReadFailure::None: return {};
        case DesignReadFailure::Missing: return line("there is no such file.");
        case DesignReadFailure::Folder: return line("it is a folder, not a design file.");
        case DesignReadFailure::Unreadable:
            return line(detail.empty() ? std::string("the file cannot be read.")
                                       : fmt::format("the file cannot be read ({}).", detail));
        case DesignReadFailure::TooLarge: return line("the file is too large to be a design file.");
        case DesignReadFailure::Empty: return line("the file is empty.");
        case DesignReadFailure::NotADesign: return line("it is not a design file.");
        case DesignReadFailure::LaterVersion:
            return line("it was made by a later version of the program and was not opened. Open it with that "
                        "version or a newer one.");
        case DesignReadFailure::Damaged:
            return line(detail.empty() ? fmt::format("the design file is damaged; reading stopped at byte {}.", stopOffset)
                                       : fmt::format("the design file is damaged; reading stopped at byte {} ({}).",
                                                     stopOffset, detail));
    }
    return line(detail);
}

DesignLoadResult LoadDesignFromBytes(const uint8_t* data, size_t size, const std::string& shownName) {
    DesignLoadResult result;
    DesignTransferScope transfer(true);
    // Retired classes are found through the registry's class records; the
    // program carries every other class (core/class_links.h).
    GetPartRegistry();
    std::vector<std::string> warnings;
    bool laterVersion = false;
    bool failed = false;
    std::string detail;
    CArchive ar(data, size);
    try {
        // The result owns the design from here on, so an exception in a later step cannot leak it.
        result.design.reset(static_cast<CCircuit*>(ar.ReadOwnedObject(RUNTIME_CLASS(CCircuit))));
        warnings = ar.Warnings();
        if (!result.design) {
            failed = true;
        } else {
            // This must come before the trial save, which checks the design in its finished state;
            // the bytes of that save are thrown away.
            result.design->AfterLoad(result.design.get(), 0);
            // A damaged file may give places beyond what a design file
            // holds (a part far out, a page reaching past the end). Such a
            // design could never be saved again: it is refused here, with
            // the reason, rather than at the user's first save.
            SaveDesignToBytes(*result.design);
        }
    } catch (const CLaterVersionException&) {
        laterVersion = failed = true;
    } catch (const std::bad_alloc&) {
        // Caught ahead of the general handler, which would show the library's own text for it.
        failed = true;
        detail = "not enough memory to read the design";
    } catch (const std::exception& e) {
        failed = true;
        detail = e.what();
    }
    if (failed) {
        // When reading throws, the copy above was never made, so the archive is asked again for
        // what it had gathered.
        if (warnings.empty()) warnings = ar.Warnings();
        result.design.reset();
        // If the after-load step or the trial save failed, the position is where reading ended,
        // not the place of the fault.
        result.error = DescribeLoadFailure(ClassifyLoadFailure(data, size, laterVersion), shownName, ar.Position(),
                                           detail);
    }
    for (const std::string& w : warnings) Ui().AddWarning(w);
    result.warnings = std::move(warnings);
    return result;
}

// The path scope lives until the load returns, so it also covers the after-load step.
DesignLoadResult LoadDesignFile(const std::string& path) {
    DesignLoadResult result;
    std::vector<uint8_t> bytes;
    if (!ReadDesignFileBytes(path, path, bytes, result.error)) return result;
    // Parts that look for files beside the design (pictures) find them
    // from the design's own path.
    DesignLoadPathScope designPath(path);
    return LoadDesignFromBytes(bytes.data(), bytes.size(), path);
}

std::vector<uint8_t> SaveDesignToBytes(CCircuit& design) {
    std::vector<uint8_t> out;
    DesignTransferScope transfer(true);
    CArchive ar(out);
    ar.WriteObject(&design);
    return out;
}

// Calls Serialize on the part directly instead of handing it to WriteObject as SaveDesignToBytes
// does, so the two results are not interchangeable.
std::vector<uint8_t> SavePartToBytes(CPart& part) {
    std::vector<uint8_t> out;
    DesignTransferScope transfer(true);
    CArchive ar(out);
    part.Serialize(ar);
    return out;
}

bool SaveDesignFile(CCircuit& design, const std::string& path, std::string* error) {
    auto fail = [&](std::string text) {
        if (error) *error = std::move(text);
        return false;
    };
    std::vector<uint8_t> bytes;
    try {
        // The whole design is stored in memory before the path is touched, so a design that cannot
        // be stored leaves an existing file as it was.
        bytes = SaveDesignToBytes(design);
    } catch (const std::exception& e) {
        return fail(fmt::format("cannot store the design: {}", e.what()));
    }

    std::string reason;
    if (!WriteFileReplacing(path, bytes, reason)) return fail(reason);
    return true;
}
