/*
 * Converts RTF text between its code pages and UTF-8. DecodeCodePage and EncodeCodePage hand 1252
 * and 0 straight to the platform's table and send other pages through one shared cache of iconv
 * converters. When the cache has no converter for a page, both fall back to the 1252 table, so a
 * caller gets text back rather than an error.
 */
#include "text/rtf/codepage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <map>
#include <mutex>

#include "platform/text_encoding.h"

namespace {

// A null name makes Convert report failure, and the caller then uses the 1252 table.
const char* IconvNameOf(int codePage) {
    switch (codePage) {
        case 437: return "CP437";
        case 850: return "CP850";
        case 874: return "CP874";
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        case 1250: return "CP1250";
        case 1251: return "CP1251";
        case 1253: return "CP1253";
        case 1254: return "CP1254";
        case 1255: return "CP1255";
        case 1256: return "CP1256";
        case 1257: return "CP1257";
        case 1258: return "CP1258";
        case 1361: return "JOHAB";
        case 10000: return "MACINTOSH";
        default: return nullptr;
    }
}

// Converters are opened once per code page and direction and kept.
class ConverterCache {
public:
    ~ConverterCache() {
        for (auto& [key, cd] : converters_)
            if (cd != kNone) iconv_close(cd);
    }
    // Converts with the code page's converter (to UTF-8, or from it when
    // encoding); false when there is none. A sequence that cannot be
    // converted becomes the replacement and the conversion goes on.
    bool Convert(int codePage, bool encode, std::string_view bytes, std::string& out) {
        // Held for the whole conversion, not just the lookup: a converter carries shift state, so
        // two threads must not use the same one at once.
        std::lock_guard<std::mutex> lock(mutex_);
        auto key = std::make_pair(codePage, encode);
        auto it = converters_.find(key);
        if (it == converters_.end()) {
            const char* name = IconvNameOf(codePage);
            iconv_t cd = kNone;
            if (name) cd = encode ? iconv_open(name, "UTF-8") : iconv_open("UTF-8", name);
            // A failed open is stored too, so an unsupported page is not tried again on every
            // call.
            it = converters_.emplace(key, cd).first;
        }
        iconv_t cd = it->second;
        if (cd == kNone) return false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);  // initial state
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size();
        char buffer[256];
        while (inLeft > 0) {
            // Each round fills at most 256 bytes. E2BIG only means the buffer is full: `in` and
            // `inLeft` have already moved on, so 300 ASCII bytes take one round of 256 and one of
            // 44.
            char* o = buffer;
            size_t oLeft = sizeof buffer;
            size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
            out.append(buffer, static_cast<size_t>(o - buffer));
            if (r == static_cast<size_t>(-1)) {
                if (errno == E2BIG) continue;
                // Undefined or cut off: skip one byte (decoding) or one
                // character (encoding) and put the replacement in its place.
                size_t skip = 1;
                if (encode) {
                    unsigned char c = static_cast<unsigned char>(*in);
                    // The lead byte gives the length of the character to drop, 3 for 0xE2, so that
                    // one character yields one '?'. The limit to inLeft covers a sequence cut off
                    // at the end of the text.
                    skip = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                    skip = std::min(skip, inLeft);
                    out += '?';
                } else {
                    AppendUtf8(out, 0xFFFD);
                }
                in += skip;
                inLeft -= skip;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        // Stateful code pages (1258 combines marks) hold back the last
        // character until they are flushed.
        char* o = buffer;
        size_t oLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, static_cast<size_t>(o - buffer));
        return true;
    }

private:
    static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);
    std::mutex mutex_;
    std::map<std::pair<int, bool>, iconv_t> converters_;
};

ConverterCache& Converters() {
    // Built on first use and destroyed at program exit, which closes the converters.
    static ConverterCache cache;
    return cache;
}

}  // namespace

// Sets 1 and 2 are among those that give 0, which the two conversions below would read as 1252.
int CodePageOfCharSet(int charSet) {
    switch (charSet) {
        case 0: return 1252;
        case 77: return 10000;
        case 128: return 932;
        case 129: return 949;
        case 130: return 1361;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 254: return 437;
        case 255: return 850;
        default: return 0;
    }
}

// A lead byte and its trail byte must reach DecodeCodePage in one call. No state is kept between
// calls, so a lead byte at the end becomes U+FFFD.
bool IsDoubleByteCodePage(int codePage) {
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 || codePage == 1361;
}

// Convert returns false before it writes anything, so the fallback starts from the untouched
// bytes.
std::string DecodeCodePage(std::string_view bytes, int codePage) {
    if (codePage != 1252 && codePage != 0) {
        std::string out;
        if (Converters().Convert(codePage, false, bytes, out)) return out;
    }
    return Cp1252ToUtf8(bytes);
}

std::string EncodeCodePage(std::string_view utf8, int codePage) {
    if (codePage != 1252 && codePage != 0) {
        std::string out;
        if (Converters().Convert(codePage, true, utf8, out)) return out;
    }
    return Utf8ToCp1252(utf8);
}
