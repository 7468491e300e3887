#include "core/design_file.h"

#include "core/class_links.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/context.h"
#include "core/registry.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "text/design_services.h"

namespace {
// Puts the process-wide transfer state back as it is outside a transfer.
struct TransferScope {
    TransferScope() {
        CoreContext& ctx = Ctx();
        ctx.fileVersion = kThisFileVersion;
        ctx.topLevelObject = false;
        ctx.wholeDesignTransfer = true;
    }
    ~TransferScope() {
        CoreContext& ctx = Ctx();
        ctx.fileVersion = kThisFileVersion;
        ctx.topLevelObject = false;
        ctx.wholeDesignTransfer = false;
    }
    TransferScope(const TransferScope&) = delete;
    TransferScope& operator=(const TransferScope&) = delete;
};

std::string SystemError(const std::string& what, const std::string& path) {
    return fmt::format("{} {}: {}", what, path, std::strerror(errno));
}

bool WriteAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}
}  // namespace

DesignLoadResult LoadDesignFromBytes(const uint8_t* data, size_t size) {
    DesignLoadResult result;
    TransferScope transfer;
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
    std::error_code ec;
    uint64_t size = std::filesystem::file_size(path, ec);
    if (ec) {
        result.error = fmt::format("cannot open {}: {}", path, ec.message());
        return result;
    }
    if (size > kMaxDesignFileSize) {
        result.error = fmt::format("{} is too large to be a design ({} bytes)", path, size);
        return result;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) {
        result.error = fmt::format("cannot read {}", path);
        return result;
    }
    // Parts that look for files beside the design (pictures) find them
    // from the design's own path.
    DesignLoadPathScope designPath(path);
    return LoadDesignFromBytes(bytes.data(), bytes.size());
}

std::vector<uint8_t> SaveDesignToBytes(CCircuit& design) {
    std::vector<uint8_t> out;
    TransferScope transfer;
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

    std::filesystem::path target(path);
    std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return fail(SystemError("cannot create a temporary file in", folder.string()));
    // The new file keeps the old one's permissions.
    struct stat st {};
    mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, bytes.data(), bytes.size()) && ::fsync(fd) == 0;
    std::string reason = ok ? std::string() : SystemError("cannot write", temp);
    if (::close(fd) != 0 && ok) {
        ok = false;
        reason = SystemError("cannot write", temp);
    }
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        reason = SystemError("cannot replace", path);
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return fail(reason);
    }
    return true;
}
