// Every picture set of every manifest: its files are there and load, its
// frames fit, and its terminal marks sit alone on the scanned edge lines,
// the same in every frame, every orientation and the pictorial form.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "graphics/visual/picture_library.h"

namespace {

// The directory holds manifest.txt and is the base for the picture file names; the name is handed
// to the parser.
struct Manifest {
    std::string name;
    std::string directory;
};

std::vector<Manifest> AllManifests() {
    // The paths start from the source tree, not from the working directory.
    const std::string src = VEXO_SOURCE_DIR;
    return {{"program", src + "/resources/pictures"}, {"test parts", src + "/tests/support/core/pictures"}};
}

// A function that returns a value cannot use the ASSERT macros, so a failed read or parse is
// reported and the sets gathered so far are still returned. Callers have to cope with an empty
// list.
std::vector<CVisualDescription> Read(const Manifest& m) {
    std::ifstream in(m.directory + "/manifest.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::vector<CVisualDescription> sets;
    std::string error;
    // A stream that failed to open has its fail bit set and not its end bit, so neither condition
    // holds and the directory is reported.
    EXPECT_TRUE(in.good() || in.eof()) << m.directory;
    EXPECT_TRUE(ParsePictureManifest(text.str(), m.directory, m.name, &sets, &error)) << error;
    return sets;
}

// The pixels of a frame's scanned edge lines that differ from the
// background, as (side, position along the edge).
std::vector<std::pair<int, int>> EdgeMarks(CVisual& v, int orientation, int frame) {
    // Sides are numbered 0 top, 1 right, 2 bottom, 3 left. Marks are gathered in the order 1, 2,
    // 3, 0 with rising positions, so two lists can be compared directly.
    std::vector<std::pair<int, int>> marks;
    const CSize s = v.GetFrameSize(orientation);
    // The inset counts from 1 at the border. For a frame 20 wide, inset 1 scans columns 19 and 0,
    // and inset 3 scans columns 17 and 2.
    const int i = v.GetDescription().markInset;
    for (int y = 0; y < s.cy; ++y)
        if (v.HitTestPixel(s.cx - i, y, orientation, nullptr, frame)) marks.emplace_back(1, y);
    for (int x = 0; x < s.cx; ++x)
        if (v.HitTestPixel(x, s.cy - i, orientation, nullptr, frame)) marks.emplace_back(2, x);
    for (int y = 0; y < s.cy; ++y)
        if (v.HitTestPixel(i - 1, y, orientation, nullptr, frame)) marks.emplace_back(3, y);
    for (int x = 0; x < s.cx; ++x)
        if (v.HitTestPixel(x, i - 1, orientation, nullptr, frame)) marks.emplace_back(0, x);
    return marks;
}

TEST(PictureManifests, EveryEntryLoadsWithFramesThatFit) {
    for (const Manifest& m : AllManifests()) {
        std::vector<CVisualDescription> sets = Read(m);
        EXPECT_FALSE(sets.empty()) << m.name;
        for (const CVisualDescription& d : sets) {
            SCOPED_TRACE(d.origin);
            CVisualBitmap base;
            std::string error;
            // A picture that does not load ends the whole test, since the sizes below would mean
            // nothing.
            ASSERT_TRUE(LoadPngFile(d.directory + "/" + d.file, &base, &error)) << error;
            // The strip holds exactly its frames, side by side.
            EXPECT_EQ(base.width, d.frameWidth * d.frameCount);
            EXPECT_EQ(base.height, d.frameHeight);
            // Orientation 0 is the base picture; an empty name means that the orientation has no
            // file of its own.
            for (int k = 1; k < 8; ++k) {
                if (d.orientationFiles[static_cast<size_t>(k)].empty()) continue;
                CVisualBitmap own;
                ASSERT_TRUE(LoadPngFile(d.directory + "/" + d.orientationFiles[static_cast<size_t>(k)], &own, &error)) << error;
                // Odd orientations are quarter turns: each frame swaps width and height, but the
                // frames still stand side by side. Three frames of 6 x 10 make a strip of 18 x 10
                // upright and 30 x 6 turned.
                const bool quarter = k % 2 == 1;
                EXPECT_EQ(own.width, (quarter ? d.frameHeight : d.frameWidth) * d.frameCount);
                EXPECT_EQ(own.height, quarter ? d.frameWidth : d.frameHeight);
            }
            CVisual v(d);
            ASSERT_TRUE(v.LoadBitmaps()) << v.GetLoadError();
            // A bitmap must exist exactly where the mask has its bit, whether or not the
            // orientation has its own file. Mask 0x5 means orientations 0 and 2 and no others.
            for (int k = 0; k < 8; ++k) EXPECT_EQ(v.GetBitmap(k) != nullptr, ((d.orientationMask >> k) & 1) != 0) << k;
        }
    }
}

TEST(PictureManifests, MarksStandAloneOnTheEdgeLinesOfEveryFrameAndOrientation) {
    for (const Manifest& m : AllManifests()) {
        std::vector<CVisualDescription> sets = Read(m);
        for (const CVisualDescription& d : sets) {
            SCOPED_TRACE(d.origin);
            CVisual v(d);
            ASSERT_TRUE(v.LoadBitmaps()) << v.GetLoadError();
            const auto marks = EdgeMarks(v, 0, 0);
            // A negative count means that the manifest states none, so there is nothing to
            // compare.
            if (d.terminalCount >= 0) {
                EXPECT_EQ(static_cast<int>(marks.size()), d.terminalCount);
            }
            // The set's own search must find as many marks as the scan above.
            EXPECT_EQ(v.FindMarks().size(), marks.size());
            // One pixel per terminal: no two marks side by side on an edge,
            // and none in a corner, which two edges would both scan.
            for (size_t a = 0; a < marks.size(); ++a) {
                const CSize s = v.GetFrameSize(0);
                // The odd sides, right and left, run along the height, the even ones along the
                // width.
                const int length = marks[a].first % 2 ? s.cy : s.cx;
                // On an edge of length 10 only positions 1 to 8 pass; 0 and 9 are the corners.
                EXPECT_GT(marks[a].second, 0) << "side " << marks[a].first;
                EXPECT_LT(marks[a].second, length - 1) << "side " << marks[a].first;
                for (size_t b = a + 1; b < marks.size(); ++b) {
                    if (marks[a].first == marks[b].first) {
                        // Positions 3 and 5 pass, 3 and 4 do not.
                        EXPECT_GT(std::abs(marks[a].second - marks[b].second), 1) << "side " << marks[a].first;
                    }
                }
            }
            // Frames must agree in side, position and order, not just in number.
            for (int f = 1; f < d.frameCount; ++f) EXPECT_EQ(EdgeMarks(v, 0, f), marks) << "frame " << f;
            for (int k = 1; k < 8; ++k) {
                if (v.GetBitmap(k)) {
                    // Turning moves the marks to other sides and positions, so only their number
                    // is compared.
                    EXPECT_EQ(EdgeMarks(v, k, 0).size(), marks.size()) << "orientation " << k;
                }
            }
        }
    }
}

TEST(PictureManifests, PictorialFormsCarryTheSameMarks) {
    CPictureLibrary& library = CPictureLibrary::Instance();
    // All manifests are added before any set is looked at. The library is a shared instance, so
    // the sets remain in it after this test.
    for (const Manifest& m : AllManifests()) {
        std::string error;
        ASSERT_TRUE(library.AddManifest(m.directory, &error)) << error;
    }
    for (CVisual* v : library.AllSets()) {
        // An id of zero means that the set has no pictorial form.
        if (!v->GetDescription().pictorialSetId) continue;
        SCOPED_TRACE(v->GetDescription().origin);
        CVisual* alternate = v->GetPictorial();
        ASSERT_NE(alternate, nullptr);
        EXPECT_EQ(alternate->GetFrameSize(0), v->GetFrameSize(0));
        std::vector<std::pair<int, int>> a, b;
        for (const auto& mark : v->FindMarks()) a.emplace_back(mark.x, mark.y);
        for (const auto& mark : alternate->FindMarks()) b.emplace_back(mark.x, mark.y);
        // The order counts as well: each mark must have the same place in both lists.
        EXPECT_EQ(a, b);
    }
}

}  // namespace
