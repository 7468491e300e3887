// Fonts of the drawing layer, drawn and measured through Pango.
//
// A font is described as the classic interface describes it: a height in
// logical units (positive: the cell height, ascent plus descent; negative:
// the character height, the em size), a weight (400 normal, 700 bold),
// italic, underline and strike-out, and a face name. The faces that designs
// and the program name are mapped to metric-compatible free faces: "Arial"
// to Liberation Sans, "Times New Roman" to Liberation Serif, "Courier New"
// to Liberation Mono. Other faces go to fontconfig as they are.
#pragma once

#include <string>
#include <string_view>

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

struct CTextMetrics {
    int height = 0;  // ascent + descent
    int ascent = 0;
    int descent = 0;
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
};

class CFont {
public:
    CFont() = default;
    ~CFont();
    CFont(const CFont&) = delete;
    CFont& operator=(const CFont&) = delete;

    // Creates (or re-creates) the font. False for a height of 0 beyond the
    // limits or an empty face; the font is then not created.
    bool CreateFont(int height, int weight, bool italic, bool underline, bool strikeOut, std::string_view face);
    // The classic short form: height and face, normal weight.
    bool CreatePointFont(int height, std::string_view face) { return CreateFont(height, 400, false, false, false, face); }
    void DeleteObject();
    bool IsCreated() const { return created_; }

    int Height() const { return height_; }
    int Weight() const { return weight_; }
    bool Italic() const { return italic_; }
    bool Underline() const { return underline_; }
    bool StrikeOut() const { return strikeOut_; }
    const std::string& Face() const { return face_; }
    // The face Pango is asked for.
    const std::string& Family() const { return family_; }

    // A description of the font at the given device scale (device pixels per
    // logical unit); the caller frees it with pango_font_description_free.
    PangoFontDescription* Describe(double scale) const;
    // The font's metrics in device pixels at that scale.
    CTextMetrics Metrics(double scale) const;

private:
    bool created_ = false;
    int height_ = 0;
    int weight_ = 400;
    bool italic_ = false;
    bool underline_ = false;
    bool strikeOut_ = false;
    std::string face_;
    std::string family_;
    // The metrics of the last scale asked for; measuring them lays out text.
    mutable double cachedScale_ = -1.0;
    mutable CTextMetrics cachedMetrics_;
};

// The face that a font name maps to.
std::string MapFontFace(std::string_view face);

// The one Pango context through which all text is laid out: 96 dots per
// inch, grey anti-aliasing, hinted metrics.
PangoContext* SharedPangoContext();

// Text made safe for Pango: invalid UTF-8 sequences are replaced.
std::string ValidUtf8(std::string_view text);

// The system font, used by a device context that has no font selected.
const CFont& DefaultGuiFont();
