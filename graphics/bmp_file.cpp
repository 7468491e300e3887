// Reading ".bmp" files from disk or from an archive.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "graphics/dib.h"
#include "platform/archive.h"

namespace {

// No sound bitmap is larger than its largest image (64 M pixels of 32
// bits) and its headers; reading stops there, so that a device or an
// endless file cannot make us read without end.
constexpr size_t kMaxBitmapFileBytes = (size_t{1} << 28) + (size_t{1} << 16);

bool Fail(std::string* error, std::string message) {
    if (error) *error = std::move(message);
    return false;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

bool ReadBitmapFile(std::string_view path, CBitmap& bitmap, CBitmapInfoHeader* header, CPalette* palette,
                    CArchive* archive, std::string* error) {
    std::vector<uint8_t> bytes;
    if (archive) {
        if (!archive->IsLoading()) return Fail(error, "the archive is not being read");
        const size_t n = archive->BytesLeft();
        if (n > kMaxBitmapFileBytes) return Fail(error, "the bitmap file is too large");
        bytes.resize(n);
        if (archive->Read(bytes.data(), n) != n) return Fail(error, "the bitmap file could not be read");
    } else {
        std::unique_ptr<std::FILE, FileCloser> f(std::fopen(std::string(path).c_str(), "rb"));
        if (!f) return Fail(error, "the bitmap file could not be opened");
        uint8_t chunk[65536];
        for (;;) {
            const size_t got = std::fread(chunk, 1, sizeof chunk, f.get());
            if (got == 0) break;
            if (bytes.size() + got > kMaxBitmapFileBytes) return Fail(error, "the bitmap file is too large");
            bytes.insert(bytes.end(), chunk, chunk + got);
        }
        if (std::ferror(f.get())) return Fail(error, "the bitmap file could not be read");
    }
    return ReadBitmapBytes(bytes, bitmap, header, palette, error);
}
