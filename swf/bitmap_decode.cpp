#include "swf/bitmap_decode.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "swf/tag_reader.h"

namespace swf {

bool BitmapSizeAllowed(size_t pixelBytes, size_t inputBytes) {
    if (pixelBytes > kMaxBitmapBytes) return false;
    // Small images are always allowed; the ratio bounds the large ones.
    return pixelBytes <= 65536 || pixelBytes / kMaxInflateRatio <= inputBytes;
}

namespace {

// A zlib stream over a block of memory, read in pieces.
class Inflater {
public:
    Inflater(const uint8_t* data, size_t size) {
        stream_.next_in = const_cast<Bytef*>(data);
        stream_.avail_in = static_cast<uInt>(std::min<size_t>(size, UINT_MAX));
        ok_ = inflateInit(&stream_) == Z_OK;
    }
    ~Inflater() {
        if (ok_) inflateEnd(&stream_);
    }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    bool Ok() const { return ok_; }
    // Up to n bytes; fewer when the stream ends or breaks.
    size_t Read(uint8_t* out, size_t n) {
        size_t produced = 0;
        while (ok_ && !done_ && produced < n) {
            stream_.next_out = out + produced;
            stream_.avail_out = static_cast<uInt>(std::min<size_t>(n - produced, UINT_MAX));
            const uInt before = stream_.avail_out;
            const int rc = inflate(&stream_, Z_NO_FLUSH);
            produced += before - stream_.avail_out;
            if (rc == Z_STREAM_END || (rc != Z_OK)) done_ = true;
        }
        return produced;
    }

private:
    z_stream stream_{};
    bool ok_ = false;
    bool done_ = false;
};

}  // namespace

std::unique_ptr<PlayerBitmap> DecodeLosslessBitmap(const uint8_t* body, size_t size, bool withAlpha) {
    TagReader r(body, 0, size);
    const int format = r.GetByte();
    const int width = r.GetWord();
    const int height = r.GetWord();
    if (r.Overrun() || width < 1 || height < 1) return nullptr;
    if (format != kBitmap8Bit && format != kBitmap555 && format != kBitmap32Bit) return nullptr;
    const int colours = format == kBitmap8Bit ? r.GetByte() + 1 : 0;
    const uint8_t* zdata = body + r.Position();
    const size_t zsize = r.Remaining();
    const size_t pixelBytes = static_cast<size_t>(BitmapRowBytes(format, width)) * static_cast<size_t>(height);
    if (!BitmapSizeAllowed(pixelBytes, zsize)) return nullptr;

    Inflater in(zdata, zsize);
    if (!in.Ok()) return nullptr;
    std::vector<uint32_t> palette(static_cast<size_t>(colours), 0);
    if (colours > 0) {
        const size_t entry = withAlpha ? 4 : 3;
        std::vector<uint8_t> table(static_cast<size_t>(colours) * entry, 0);
        in.Read(table.data(), table.size());
        for (int i = 0; i < colours; ++i) {
            const uint8_t* e = table.data() + static_cast<size_t>(i) * entry;
            const uint32_t alpha = withAlpha ? e[3] : 255;
            palette[i] = alpha << 24 | static_cast<uint32_t>(e[0]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[2];
        }
    }
    auto bitmap = std::make_unique<PlayerBitmap>();
    if (!bitmap->Init(format, width, height, palette.data(), colours)) return nullptr;
    // Rows that the stream does not fill stay zero.
    in.Read(bitmap->pixels.data(), bitmap->pixels.size());
    SwapPixelBytes(bitmap->pixels.data(), bitmap->pixels.size(), format);
    if (format == kBitmap32Bit && !withAlpha) {
        // The fourth byte of an opaque 32-bit pixel is reserved (0 in the
        // file); the pixel is opaque.
        for (size_t i = 3; i < bitmap->pixels.size(); i += 4) bitmap->pixels[i] = 255;
    }
    if (withAlpha) bitmap->hasAlpha = true;
    return bitmap;
}

void ApplyJpegAlpha(PlayerBitmap& bitmap, const uint8_t* zdata, size_t size) {
    if (bitmap.format != kBitmap32Bit || !bitmap.HasImage() || size == 0) return;
    Inflater in(zdata, size);
    if (!in.Ok()) return;
    const size_t pixels = static_cast<size_t>(bitmap.width) * static_cast<size_t>(bitmap.height);
    uint8_t chunk[2048];
    size_t done = 0;
    while (done < pixels) {
        const size_t got = in.Read(chunk, std::min(sizeof chunk, pixels - done));
        if (got == 0) break;
        for (size_t i = 0; i < got; ++i) {
            uint8_t* p = bitmap.pixels.data() + 4 * (done + i);
            const uint8_t a = chunk[i];
            p[0] = std::min(p[0], a);
            p[1] = std::min(p[1], a);
            p[2] = std::min(p[2], a);
            p[3] = a;
        }
        done += got;
    }
    bitmap.hasAlpha = true;
}

// ---- JPEG

namespace {

// Progressive images with more scans than this are not real pictures; the
// limit keeps a crafted stream from taking minutes.
constexpr int kMaxJpegScans = 100;

struct JpegJob {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr errorManager;
    std::jmp_buf jump;
    jpeg_source_mgr source;
    jpeg_progress_mgr progress;
    const uint8_t* tables = nullptr;
    size_t tablesSize = 0;
    const uint8_t* image = nullptr;
    size_t imageSize = 0;
    std::unique_ptr<PlayerBitmap> bitmap;
    std::vector<uint8_t> row;
    bool created = false;
    bool complete = false;  // every row was read
};

JpegJob* JobOf(j_common_ptr cinfo) { return static_cast<JpegJob*>(cinfo->client_data); }

// libjpeg's errors abandon the bitmap; they never end the process.
[[noreturn]] void ErrorExit(j_common_ptr cinfo) { std::longjmp(JobOf(cinfo)->jump, 1); }

// Warnings about damaged data are not shown; the image decodes as it can.
void OutputMessage(j_common_ptr) {}

void Progress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor) {
        auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
        if (d->input_scan_number > kMaxJpegScans) ErrorExit(cinfo);
    }
}

const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

// Past the end of the data the stream ends with an EOI marker.
boolean FillInput(j_decompress_ptr cinfo) {
    cinfo->src->next_input_byte = kEndOfImage;
    cinfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void SkipInput(j_decompress_ptr cinfo, long count) {
    if (count <= 0) return;
    jpeg_source_mgr* src = cinfo->src;
    if (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
        FillInput(cinfo);
    } else {
        src->next_input_byte += count;
        src->bytes_in_buffer -= static_cast<size_t>(count);
    }
}

void TermSource(j_decompress_ptr) {}

void SetInput(JpegJob* job, const uint8_t* data, size_t size) {
    job->source.next_input_byte = data;
    job->source.bytes_in_buffer = size;
    if (size == 0) FillInput(&job->cinfo);
}

// The libjpeg calls, in a frame that holds nothing that needs destroying:
// an error jumps back here and the job is cleaned up by the caller.
bool RunJpeg(JpegJob* job) {
    if (setjmp(job->jump)) return job->complete;
    jpeg_decompress_struct* cinfo = &job->cinfo;
    // Creation keeps the error manager and client data set beforehand.
    job->created = true;
    jpeg_create_decompress(cinfo);
    cinfo->src = &job->source;
    cinfo->progress = &job->progress;

    if (job->tables) {
        SetInput(job, job->tables, job->tablesSize);
        if (jpeg_read_header(cinfo, FALSE) == JPEG_HEADER_OK) jpeg_abort_decompress(cinfo);
    }
    SetInput(job, job->image, job->imageSize);
    // A stream may carry its own tables first, as a tables-only stream.
    int header = JPEG_HEADER_TABLES_ONLY;
    for (int i = 0; i < 4 && header == JPEG_HEADER_TABLES_ONLY; ++i) header = jpeg_read_header(cinfo, FALSE);
    if (header != JPEG_HEADER_OK) return false;

    const size_t bytes = static_cast<size_t>(cinfo->image_width) * cinfo->image_height * 4;
    if (cinfo->image_width == 0 || cinfo->image_height == 0 || cinfo->image_width > 0xFFFF ||
        cinfo->image_height > 0xFFFF || !BitmapSizeAllowed(bytes, job->imageSize + job->tablesSize)) {
        return false;
    }
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    if (cinfo->output_components != 3) return false;
    const int width = static_cast<int>(cinfo->output_width);
    const int height = static_cast<int>(cinfo->output_height);
    job->bitmap = std::make_unique<PlayerBitmap>();
    if (!job->bitmap->Init(kBitmap32Bit, width, height)) return false;
    job->row.assign(static_cast<size_t>(width) * 3, 0);
    while (cinfo->output_scanline < cinfo->output_height) {
        const int y = static_cast<int>(cinfo->output_scanline);
        JSAMPROW rows[1] = {job->row.data()};
        if (jpeg_read_scanlines(cinfo, rows, 1) != 1) return false;
        uint8_t* out = job->bitmap->pixels.data() + static_cast<size_t>(y) * static_cast<size_t>(job->bitmap->rowBytes);
        const uint8_t* in = job->row.data();
        for (int x = 0; x < width; ++x, in += 3, out += 4) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = 255;
        }
    }
    job->complete = true;
    jpeg_finish_decompress(cinfo);
    return true;
}

}  // namespace

std::unique_ptr<PlayerBitmap> DecodeJpegBitmap(const uint8_t* tables, size_t tablesSize, const uint8_t* image,
                                               size_t imageSize) {
    if (!image) return nullptr;
    // Some writers put an EOI and SOI pair in front of the image.
    if (imageSize >= 4 && image[0] == 0xFF && image[1] == 0xD9 && image[2] == 0xFF && image[3] == 0xD8) {
        image += 4;
        imageSize -= 4;
    }
    std::unique_ptr<JpegJob> job(new (std::nothrow) JpegJob{});
    if (!job) return nullptr;
    job->tables = tablesSize ? tables : nullptr;
    job->tablesSize = tablesSize;
    job->image = image;
    job->imageSize = imageSize;
    job->cinfo.err = jpeg_std_error(&job->errorManager);
    job->cinfo.client_data = job.get();
    job->errorManager.error_exit = ErrorExit;
    job->errorManager.output_message = OutputMessage;
    job->source.init_source = InitSource;
    job->source.fill_input_buffer = FillInput;
    job->source.skip_input_data = SkipInput;
    job->source.resync_to_restart = jpeg_resync_to_restart;
    job->source.term_source = TermSource;
    job->progress.progress_monitor = Progress;
    bool ok = false;
    try {
        ok = RunJpeg(job.get());
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (job->created) jpeg_destroy_decompress(&job->cinfo);
    if (!ok) return nullptr;
    return std::move(job->bitmap);
}

}  // namespace swf
