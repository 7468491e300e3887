/*
 * Checks the 60-byte character format record: where its fields sit, the round trips through raw
 * bytes and archives, the height rule on reading, the defaults and the face name's encoding.
 * Records start either as raw bytes or as fields, and go through FromBytes, ToBytes or Serialize.
 * Serialize follows the archive's direction: one built on a vector stores, one built on a pointer
 * and a length loads.
 */
#include "platform/char_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/archive.h"

namespace {

// A record whose every byte says where it sits, so that a field read from
// the wrong offset shows.
std::vector<uint8_t> Numbered() {
    std::vector<uint8_t> b(60);
    // Offset n holds n + 1, so the values run from 1 to 60 with no zero and no repeat.
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(i + 1);
    return b;
}

TEST(CharFormat, FieldsSitAtTheirStoredOffsets) {
    std::vector<uint8_t> b = Numbered();
    CharFormat f = CharFormat::FromBytes(b.data());
    // Numbers are little-endian: the bytes 1, 2, 3, 4 at offset 0 read as 0x04030201.
    EXPECT_EQ(f.size, 0x04030201u);
    EXPECT_EQ(f.mask, 0x08070605u);
    EXPECT_EQ(f.effects, 0x0C0B0A09u);
    EXPECT_EQ(f.height, 0x100F0E0D);
    EXPECT_EQ(f.offset, 0x14131211);
    EXPECT_EQ(f.colour, 0x18171615u);
    EXPECT_EQ(f.charSet, 25);
    EXPECT_EQ(f.pitchAndFamily, 26);
    EXPECT_EQ(f.faceName[0], 27);
    // The name fills offsets 26 to 57, so its last byte is 58 and the two reserved bytes follow
    // directly.
    EXPECT_EQ(f.faceName[31], 58);
    EXPECT_EQ(f.reserved[0], 59);
    EXPECT_EQ(f.reserved[1], 60);
    auto back = f.ToBytes();
    EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), b);
}

TEST(CharFormat, NegativeHeightAndOffsetKeepTheirSign) {
    CharFormat f;
    f.height = -240;
    f.offset = -1;
    CharFormat g = CharFormat::FromBytes(f.ToBytes().data());
    EXPECT_EQ(g.height, -240);
    EXPECT_EQ(g.offset, -1);
}

TEST(CharFormat, ArchiveFormIsTheSixtyRawBytes) {
    CharFormat f = MakeDefaultTextCharFormat();
    f.height = 200;
    f.colour = 0x00FF00;
    std::vector<uint8_t> out;
    {
        // Leaving the block destroys the storing archive before its output is compared.
        CArchive ar(out);
        f.Serialize(ar);
    }
    ASSERT_EQ(out.size(), 60u);
    auto expected = f.ToBytes();
    EXPECT_EQ(out, std::vector<uint8_t>(expected.begin(), expected.end()));

    CArchive in(out.data(), out.size());
    CharFormat g;
    g.Serialize(in);
    EXPECT_EQ(g, f);
    EXPECT_EQ(in.BytesLeft(), 0u);
}

// A height read from a file is one that text can be drawn at: a damaged
// record's negative size, or one beyond 1638 points, reads as 0 (the
// default height).
TEST(CharFormat, AHeightReadFromAFileIsOneThatTextIsDrawnAt) {
    const struct {
        int32_t stored;
        int32_t read;
    } cases[] = {
        {240, 240}, {0, 0}, {-1, 0}, {-240, 0}, {std::numeric_limits<int32_t>::min(), 0},
        {32760, 32760}, {32761, 0}, {1 << 30, 0}, {std::numeric_limits<int32_t>::max(), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        CharFormat f = MakeDefaultTextCharFormat();
        f.height = c.stored;
        // ToBytes writes the height as it stands; the limit is applied when Serialize loads. That
        // is why -240 survives FromBytes in the earlier test but reads as 0 here.
        const auto bytes = f.ToBytes();
        CArchive in(bytes.data(), bytes.size());
        CharFormat g;
        g.Serialize(in);
        EXPECT_EQ(g.height, c.read);
        // A height that is refused does not cost the rest of the record.
        EXPECT_EQ(g.GetFaceName(), "Arial");
    }
}

TEST(CharFormat, ShortRecordRaisesEndOfFile) {
    // One byte less than a full record.
    std::vector<uint8_t> b(59, 0);
    CArchive in(b.data(), b.size());
    CharFormat g;
    try {
        g.Serialize(in);
        FAIL() << "a 59-byte record was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
    }
}

TEST(CharFormat, DefaultTextFormat) {
    CharFormat f = MakeDefaultTextCharFormat();
    auto b = f.ToBytes();
    EXPECT_EQ(b[0], 60);  // size
    EXPECT_EQ(f.mask, 0xE800000Fu);
    EXPECT_EQ(f.effects, 0u);
    EXPECT_EQ(f.height, 0);
    EXPECT_EQ(b[24], 1);   // default character set
    EXPECT_EQ(b[25], 34);  // Swiss, variable pitch
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[26])), "Arial");
    EXPECT_EQ(f.GetFaceName(), "Arial");
}

TEST(CharFormat, FaceNameIsWindows1252AndKeepsItsTerminator) {
    CharFormat f;
    f.SetFaceName("Caf\xC3\xA9");  // é
    auto b = f.ToBytes();
    // The two UTF-8 bytes C3 A9 become the single byte E9, so the name takes four bytes and its
    // terminator sits at index 4.
    EXPECT_EQ(b[26 + 3], 0xE9);
    EXPECT_EQ(b[26 + 4], 0);
    EXPECT_EQ(f.GetFaceName(), "Caf\xC3\xA9");

    // Setting a name cuts it at 31 characters, which leaves the last of the 32 bytes for the
    // terminator.
    f.SetFaceName(std::string(40, 'x'));
    EXPECT_EQ(f.GetFaceName(), std::string(31, 'x'));
    EXPECT_EQ(f.faceName[31], '\0');

    // A stored name that fills all 32 bytes (no terminator) stops there.
    std::vector<uint8_t> raw(60, 'y');
    CharFormat g = CharFormat::FromBytes(raw.data());
    EXPECT_EQ(g.GetFaceName(), std::string(32, 'y'));
}

}  // namespace
