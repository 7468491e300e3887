/*
 * Makes a test picture and compresses pictures to JPEG in memory through libjpeg. A Compressor
 * holds the libjpeg state and the output buffer; for each stream the order is Target, then the
 * writing, then Taken, which copies the bytes out before the next Target frees them. EncodeJpeg
 * writes one full stream, EncodeAbbreviatedJpeg writes tables and image apart with the same
 * compressor, and JoinJpeg puts such a pair together again. Failures come out as C++ exceptions.
 */
#include "support/swf/jpeg_encode.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace swf::gen {

RgbImage TestPicture(int width, int height) {
    RgbImage img;
    img.width = width;
    img.height = height;
    img.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = img.rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
            // Red runs from 0 at the left to 255 at the right, green likewise from top to bottom:
            // with a width of 5, x = 2 gives 510 / 4 = 127. The max keeps a picture one pixel wide
            // or high from dividing by zero.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            // Blue is a checkerboard of 4 by 4 pixel squares, which adds sharp edges to the smooth
            // ramps.
            p[2] = static_cast<uint8_t>(((x / 4 + y / 4) % 2) ? 200 : 40);
        }
    }
    return img;
}

namespace {

// libjpeg requires that error_exit does not return to it, and its default handler ends the
// process; throwing meets the rule and lets a test go on.
[[noreturn]] void ThrowError(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    throw std::runtime_error(text);
}

// A compressor writing into memory; the C++ error keeps the test writer
// simple (libjpeg built with unwind tables lets it pass).
struct Compressor {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    unsigned char* buffer = nullptr;
    unsigned long size = 0;

    Compressor(const RgbImage& image, int quality) {
        // The error manager must be in place before jpeg_create_compress, which can already report
        // an error through it.
        cinfo.err = jpeg_std_error(&err);
        err.error_exit = ThrowError;
        jpeg_create_compress(&cinfo);
        cinfo.image_width = static_cast<JDIMENSION>(image.width);
        cinfo.image_height = static_cast<JDIMENSION>(image.height);
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // The defaults depend on the input colour space, so they come after it, and the quality
        // comes after them because they set tables of their own.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, quality, TRUE);
    }
    ~Compressor() {
        jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
    void Target() {
        std::free(buffer);
        buffer = nullptr;
        size = 0;
        // With a null buffer and size 0, libjpeg allocates the memory itself and the caller has to
        // free it, as done here and in the destructor.
        jpeg_mem_dest(&cinfo, &buffer, &size);
    }
    // The buffer pointer and size are final only once the stream has been finished.
    Bytes Taken() const { return Bytes(buffer, buffer + size); }
    void Image(const RgbImage& image, bool withTables) {
        // TRUE writes all tables into this stream; FALSE leaves out those already marked as sent.
        jpeg_start_compress(&cinfo, withTables ? TRUE : FALSE);
        while (cinfo.next_scanline < cinfo.image_height) {
            JSAMPROW row = const_cast<JSAMPROW>(image.rgb.data() + static_cast<size_t>(cinfo.next_scanline) * image.width * 3);
            jpeg_write_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_compress(&cinfo);
    }
};

}  // namespace

Bytes EncodeJpeg(const RgbImage& image, int quality) {
    Compressor c(image, quality);
    c.Target();
    c.Image(image, true);
    return c.Taken();
}

AbbreviatedJpeg EncodeAbbreviatedJpeg(const RgbImage& image, int quality) {
    Compressor c(image, quality);
    AbbreviatedJpeg out;
    c.Target();
    // Writing the tables marks them as sent, so the image stream that follows on the same
    // compressor leaves them out.
    jpeg_write_tables(&c.cinfo);
    out.tables = c.Taken();
    c.Target();
    c.Image(image, false);
    out.image = c.Taken();
    return out;
}

Bytes JoinJpeg(const AbbreviatedJpeg& parts) {
    // The smallest tables stream is a start and an end marker of 2 bytes each; the image needs at
    // least its start marker for the cut below.
    if (parts.tables.size() < 4 || parts.image.size() < 2) throw std::invalid_argument("not JPEG streams");
    Bytes out(parts.tables.begin(), parts.tables.end() - 2);  // without the EOI
    out.insert(out.end(), parts.image.begin() + 2, parts.image.end());  // without the SOI
    return out;
}

}  // namespace swf::gen
