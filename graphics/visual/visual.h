// Picture sets of the part classes.
//
// Every part class draws itself from one picture set, a CVisual: a strip of
// equally sized frames (the states of the part) in a PNG file, plus the
// pictures of the other orientations in which the part may be placed.
// Orientations without a picture file of their own are generated from the
// upright picture, frame by frame, by turning and mirroring it exactly as
// the parts turn their terminals (platform/orientation.h), so that a turned
// picture and its turned terminals line up.
//
// Pictures are opaque. The top-left pixel of every picture file is its
// background (key) colour: a pixel "hits" when it differs from it, and the
// terminal marks of a part are the pixels of the scanned edge lines that
// differ from it (the mark inset says how far inside the picture those
// lines lie; an inset of 0 scans outside the frame, so such a set marks no
// terminals).
//
// Loading is lazy and happens once per set; sets live as long as the
// program (one per class, shared by all its parts). A frame is drawn onto
// the drawing context's current device context (graphics/drawing_context.h)
// with CVisual::Draw and its short forms, as a block copy: opaque, or
// transparent where the picture has its background colour.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/bitmap.h"
#include "graphics/draw_types.h"
#include "platform/geometry.h"

// Pixels 0xAARRGGBB (always opaque), rows top to bottom.
struct CVisualBitmap {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;

    CVisualBitmap() = default;
    CVisualBitmap(int w, int h, uint32_t fill);
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    bool Contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    void Set(int x, int y, uint32_t c) { pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] = c; }
    // A copy of the w x h area at (x, y); parts outside read as `outside`.
    CVisualBitmap Crop(int x, int y, int w, int h, uint32_t outside) const;
};

// The drawing layer's reference colours as part pictures use them: green
// areas turn white in the faded form of a picture.
constexpr uint32_t kPictureGreen = 0xFF00FF00u;
constexpr uint32_t kPictureWhite = 0xFFFFFFFFu;
constexpr uint32_t kPictureBlack = 0xFF000000u;
constexpr uint32_t kPictureLightGrey = 0xFFC0C0C0u;
constexpr uint32_t kPictureSilhouetteGrey = 0xFF808080u;

// Pixels of the colour `from` become `to`, the others stay. With from equal
// to to the picture becomes a silhouette: pixels of that colour white,
// every other pixel grey (128, 128, 128).
void RecolourBitmap(CVisualBitmap& bitmap, uint32_t from, uint32_t to);

// Largest picture accepted, in pixels; larger files are refused.
constexpr int kMaxPictureSide = 8192;
constexpr size_t kMaxPicturePixels = size_t{16} << 20;

// PNG in and out. Reading refuses damaged files and pictures larger than
// the limits above; the reason goes to `error`.
bool DecodePng(const uint8_t* data, size_t size, CVisualBitmap* out, std::string* error);
bool LoadPngFile(const std::string& path, CVisualBitmap* out, std::string* error);
bool EncodePng(const CVisualBitmap& bitmap, std::vector<uint8_t>* out);
bool SavePngFile(const CVisualBitmap& bitmap, const std::string& path);

// A device bitmap with the same pixels (empty when it cannot be made).
CBitmap ToDeviceBitmap(const CVisualBitmap& bitmap);

// What CVisual::Draw copies: one frame of an orientation, or an area of it.
struct VisualDrawArgs {
    int destX = 0;  // where the frame's top-left corner goes
    int destY = 0;
    int frame = 0;     // only the low 16 bits count
    int recolour = 0;  // 0 as stored, 1 faded, 2 or more a grey silhouette; other values act as 1
    int offsetX = 0;   // an area of the frame: added to both the destination
    int offsetY = 0;   // and the source position
    int width = 0;     // the size copied (the frame size of the orientation
    int height = 0;    // for a whole frame)
    int orientation = 0;
    uint32_t rop = SRCCOPY;  // raster operation of the copy
    // Pixels of the picture's background colour leave the destination as it
    // was (the raster operation does not apply then).
    bool transparent = false;
};

// Command ids of the orientation buttons: 36043 + orientation code.
constexpr int kOrientationCommandBase = 36043;
// Size of one cell of an orientation icon strip.
constexpr int kOrientationIconSize = 32;

// One picture set as its manifest describes it.
struct CVisualDescription {
    std::string className;  // the part class whose pictures these are; empty for shared sets
    int setId = 0;          // unique among all sets
    std::string file;       // picture of orientation 0, relative to `directory`
    // Pictures of their own for orientations 1-7 (entry 0 unused), in the
    // layout of a generated one: frames of the turned size side by side.
    std::array<std::string, 8> orientationFiles{};
    int frameWidth = 0;
    int frameHeight = 0;
    int frameCount = 1;
    uint32_t orientationMask = 1;  // bit n: orientation n may be chosen
    int markInset = 1;             // 1, or 0 for sets whose pictures reach their edges
    int rotationKind = 0;          // row of the nudge table used when turning pictures
    int pictorialSetId = 0;        // the pictorial alternate, 0 when none
    int terminalCount = -1;        // marks the picture must carry; -1 when not stated
    std::string directory;         // folder of the files
    std::string origin;            // manifest and line, for messages
};

class CVisual {
public:
    explicit CVisual(CVisualDescription description);
    // A set whose upright picture is given in memory (frames side by side).
    CVisual(CVisualBitmap base, int frameWidth, int frameHeight, int frameCount, uint32_t orientationMask,
            int markInset);
    CVisual(const CVisual&) = delete;
    CVisual& operator=(const CVisual&) = delete;

    const CVisualDescription& GetDescription() const { return desc_; }
    int GetFrameWidth() const { return desc_.frameWidth; }
    int GetFrameHeight() const { return desc_.frameHeight; }
    int GetFrameCount() const { return desc_.frameCount; }
    // The size of one frame of an orientation (width and height exchanged
    // for the quarter-turned codes).
    CSize GetFrameSize(int orientation) const;

    // Which orientations may be chosen. Orientation 0 always may.
    uint32_t GetOrientationMask() const { return desc_.orientationMask; }
    void SetOrientationMask(uint32_t mask);
    int GetRotationKind() const { return desc_.rotationKind; }
    void SetRotationKind(int kind) { desc_.rotationKind = kind; }
    // The orientation mask, as the rotation commands of a property page
    // list it (no icon strip is built here).
    uint32_t BuildOrientationIcons() const { return desc_.orientationMask; }
    // The orientation buttons of a property page. On entry ids[0] and ids[1]
    // may hold the low and high halves of the design's option flags; ids
    // (room for 8) receives the command ids of the allowed orientations in
    // the order 0, 4, 1, 5, 2, 6, 3, 7. Without a strip bitmap the answer is
    // the orientation mask. With one, the strip gets one 32 x 32 icon per
    // listed orientation: read from iconFile when one is named, else made
    // from frame 0 of that orientation's picture (scaled down to fit, thin
    // lines kept); the answer is the number of ids, or -1 when there is no
    // picture (or the file cannot be read) and so no strip.
    int BuildOrientationIcons(int* ids, CBitmap* strip, const std::string& iconFile = {});

    // The margin a part leaves around its picture: (1, 1), or (0, 0) for a
    // set without border inset.
    CPoint GetBorderInset() const;
    bool IsBorderless() const { return desc_.markInset == 0; }

    CVisual* GetPictorial() const { return pictorial_; }
    void SetPictorial(CVisual* alternate) { pictorial_ = alternate; }

    // Loads the pictures of every allowed orientation, once. False when the
    // upright picture could not be loaded (GetLoadError tells why); an
    // orientation whose own picture fails stays without picture.
    bool LoadBitmaps();
    bool IsLoaded() const { return loaded_; }
    const std::string& GetLoadError() const { return error_; }
    // The picture of an orientation (loading first), or null when the
    // orientation is not allowed or has no picture.
    const CVisualBitmap* GetBitmap(int orientation);

    // Where a frame starts in the picture of an orientation.
    CPoint GetSourceOffset(int frame, int orientation) const;

    // Whether the pixel (x, y) of a frame, in the coordinates of the
    // orientation's frame, differs from the picture's top-left pixel. The
    // pixel read goes to `colour`; a point outside the frame, or an
    // orientation without picture, reads the background and does not hit.
    bool HitTestPixel(int x, int y, int orientation, uint32_t* colour = nullptr, int frame = 0);

    // One frame of an orientation as drawing takes it: recolour 0 as
    // stored, 1 faded (green to white, black to light grey), 2 or more a
    // grey silhouette; other values act as 1. Empty without picture.
    CVisualBitmap GetFrame(int frame, int orientation, int recolour = 0);

    // --- Drawing (on the drawing context's current device context; nothing
    // without one). ---
    // Copies the area of one frame, tinted when asked. Draws nothing for an
    // orientation that is not allowed or has no picture, or a frame beyond
    // the strip; the area is cut to the frame, so that no neighbouring frame
    // shows. Raises CResourceException when a tinted copy cannot be made.
    void Draw(const VisualDrawArgs& args);
    // The upright frame at (x, y).
    void DrawOriented(int x, int y, int frame, int recolour, uint32_t rop);
    // The whole frame of the orientation at (x, y), copied opaque.
    void BlitOriented(int x, int y, int frame, int recolour, int orientation);
    // The same, transparent where the picture has its background colour.
    void BlitTransparent(int x, int y, int frame, int recolour, int orientation);

    // The terminal marks of frame 0 of the upright picture, in the order a
    // component scans them (right edge top to bottom, bottom edge right to
    // left, left edge bottom to top, top edge left to right).
    struct Mark {
        int side;  // 0 top, 1 right, 2 bottom, 3 left
        int x;     // pixel of the mark
        int y;
    };
    // Answers the marks set by SetKnownMarks when there are any, without
    // loading the picture.
    std::vector<Mark> FindMarks();
    // Marks that stand for those of the upright picture (read from a table
    // made of the very same file), so that finding them loads nothing.
    void SetKnownMarks(std::vector<Mark> marks);
    bool MarksKnown() const { return marksKnown_; }

    // The nudge (x, y) of a rotation kind (0-19) for an orientation; (0, 0)
    // outside the table.
    static CPoint RotationNudge(int kind, int orientation);

private:
    bool LoadBase();
    CVisualBitmap Generate(int orientation) const;
    // The picture of an orientation as a device bitmap (made once).
    const CBitmap* DeviceBitmap(int orientation);

    CVisualDescription desc_;
    std::array<CVisualBitmap, 8> bitmaps_{};
    std::array<bool, 8> present_{};
    // False for an allowed orientation whose picture is still to be turned
    // from the upright one.
    std::array<bool, 8> made_{true, true, true, true, true, true, true, true};
    // The background of each picture: the top-left pixel of the upright
    // picture, or of an orientation's own picture (a turned picture keeps
    // the upright picture's, whatever lands in its corner).
    std::array<uint32_t, 8> keys_{};
    std::array<std::unique_ptr<CBitmap>, 8> device_{};
    bool loaded_ = false;
    bool fromMemory_ = false;
    bool marksKnown_ = false;
    std::vector<Mark> knownMarks_;
    std::string error_;
    CVisual* pictorial_ = nullptr;
};
