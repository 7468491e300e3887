// The part chain's stored form: byte fixtures built from the format, round
// trips through the writer, damaged lists and the version record.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/part.h"
#include "core/part_archive.h"
#include "platform/archive.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "support/core/archive_bytes.h"
#include "support/core/part_fixtures.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A class that can be created from a design file but is no part.
class CTestNotAPart : public CObject {
public:
    DECLARE_SERIAL(CTestNotAPart)
};
IMPLEMENT_SERIAL(CTestNotAPart, CObject, 1)

constexpr char kTop[] = "~$+]OB@#";
constexpr char kNested[] = "@:!_BM{^";

class PartArchiveTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCoreContext(); }
    void TearDown() override { ResetCoreContext(); }

    // Reads one part (and, when asked, the links of its tree) under a
    // file-version word.
    std::unique_ptr<CPart> Read(const Bytes& b, uint16_t version, bool topLevel = false, bool links = false) {
        CArchive ar(b.data(), b.size());
        Ctx().fileVersion = version;
        Ctx().topLevelObject = topLevel;
        std::unique_ptr<CPart> root(ReadPartObject(ar));
        if (root && links) root->SerializeLinks(ar);
        warnings = ar.Warnings();
        bytesLeft = ar.BytesLeft();
        return root;
    }

    Bytes Write(CPart& root, uint16_t version, bool topLevel = false) {
        return SavePartTree(root, version, topLevel, false);
    }

    static std::vector<CPart*> Children(CPart* p) {
        std::vector<CPart*> v;
        for (CPart* c = p->GetFirstChild(); c; c = c->next) v.push_back(c);
        return v;
    }

    ScriptedUiService ui;
    ServiceScope scope{&ui};
    std::vector<std::string> warnings;
    size_t bytesLeft = 0;
};

TEST_F(PartArchiveTest, NestedPartIsWrittenInTheFrameworkForm) {
    CPart root;
    root.bounds = CRect(1, 2, 3, 4);
    root.selected = 1;
    root.orientation = 5;
    root.options = 0x3;
    root.isBlockCopy = 1;
    auto* child = new CPart;
    child->bounds = CRect(-5, 6, 7, 8);
    root.AppendChild(child);

    ArchiveBytes expect;
    expect.NewClass("CPart", 2);                                    // class 1, the root object 2
    expect.OldClass(1).Null().PartBase(CRect(-5, 6, 7, 8)).BlockCopy(false).Marker(kNested);
    expect.Null();
    expect.PartBase(CRect(1, 2, 3, 4), 1, 5, 3).BlockCopy(true);
    EXPECT_EQ(Write(root, kThisFileVersion), expect.bytes);
}

TEST_F(PartArchiveTest, TopLevelPartHasTopLevelMarkersAndNoBlockCopyRecord) {
    CPart root;
    root.bounds = CRect(1, 2, 3, 4);
    auto* child = new CPart;
    child->bounds = CRect(5, 6, 7, 8);
    root.AppendChild(child);

    ArchiveBytes expect;
    expect.NewClass("CPart", 2);
    expect.OldClass(1).Null().PartBase(CRect(5, 6, 7, 8)).BlockCopy(false).Marker(kTop);
    expect.Null();
    expect.PartBase(CRect(1, 2, 3, 4));
    Bytes written = Write(root, kThisFileVersion, true);
    EXPECT_EQ(written, expect.bytes);

    auto back = Read(written, kThisFileVersion, true);
    ASSERT_TRUE(back);
    EXPECT_EQ(bytesLeft, 0u);
    EXPECT_FALSE(Ctx().topLevelObject) << "the switch is consumed by the one part it was set for";
    ASSERT_EQ(Children(back.get()).size(), 1u);
    EXPECT_EQ(back->GetFirstChild()->bounds, CRect(5, 6, 7, 8));
}

// The same one-child tree in each older form, built from the format: which
// base fields each word stores, whether child lists carry markers and
// whether there is a block-copy record.
TEST_F(PartArchiveTest, OlderFormsReadTheFieldsTheirWordStores) {
    struct Case {
        uint16_t version;
        Bytes bytes;
        int selected, orientation, options, blockCopy;
    };
    const CRect rc(1, 2, 3, 4), rr(10, 20, 30, 40);
    std::vector<Case> cases;
    {   // No version record: bounds only, no markers.
        ArchiveBytes b;
        b.NewClass("CPart", 2).OldClass(1).Null().Rect16(rc).Null().Rect16(rr);
        cases.push_back({2, b.bytes, 0, 0, 0, 0});
    }
    {   // 3: the selection follows the bounds.
        ArchiveBytes b;
        b.NewClass("CPart", 2).OldClass(1).Null().Rect16(rc).U16(0).Null().Rect16(rr).U16(1);
        cases.push_back({3, b.bytes, 1, 0, 0, 0});
    }
    {   // 4: and the orientation.
        ArchiveBytes b;
        b.NewClass("CPart", 2).OldClass(1).Null().Rect16(rc).U16(0).U16(0).Null().Rect16(rr).U16(1).U16(6);
        cases.push_back({4, b.bytes, 1, 6, 0, 0});
    }
    {   // 400: and the options, whose placeholder bit never survives a load.
        ArchiveBytes b;
        b.NewClass("CPart", 2).OldClass(1).Null().PartBase(rc).Null().PartBase(rr, 0, 3, 0x1B);
        cases.push_back({400, b.bytes, 0, 3, 0x13, 0});
    }
    {   // The sibling edition before 130: no markers, but the block-copy record.
        ArchiveBytes b;
        b.NewClass("CPart", 2).OldClass(1).Null().PartBase(rc).BlockCopy(false).Null().PartBase(rr, 0, 2, 1).BlockCopy(true);
        cases.push_back({0x1080, b.bytes, 0, 2, 1, 1});
    }
    {   // From number 130 on: nested children carry their marker.
        ArchiveBytes b;
        b.NewClass("CPart", 2).OldClass(1).Null().PartBase(rc).BlockCopy(true).Marker(kNested).Null().PartBase(rr).BlockCopy(false);
        cases.push_back({0x2082, b.bytes, 0, 0, 0, 0});
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        auto root = Read(c.bytes, c.version);
        ASSERT_TRUE(root);
        EXPECT_EQ(bytesLeft, 0u);
        EXPECT_EQ(root->bounds, rr);
        EXPECT_EQ(root->selected, c.selected);
        EXPECT_EQ(root->orientation, c.orientation);
        EXPECT_EQ(root->options, c.options);
        EXPECT_EQ(root->isBlockCopy, c.blockCopy);
        ASSERT_EQ(Children(root.get()).size(), 1u);
        EXPECT_EQ(root->GetFirstChild()->bounds, rc);
    }
}

// A structural fingerprint of a tree: class, bounds, orientation, options,
// selection and block-copy flag of every part, depth first.
std::string Describe(CPart* p, int depth = 0) {
    std::string s = std::string(static_cast<size_t>(depth) * 2, ' ') + p->GetRuntimeClass()->m_lpszClassName + " " +
                    std::to_string(p->bounds.left) + "," + std::to_string(p->bounds.top) + "," +
                    std::to_string(p->bounds.right) + "," + std::to_string(p->bounds.bottom) +
                    " o" + std::to_string(p->orientation) + " f" + std::to_string(p->options) +
                    " s" + std::to_string(p->selected) + " b" + std::to_string(p->isBlockCopy) + "\n";
    for (CPart* c = p->GetFirstChild(); c; c = c->next) s += Describe(c, depth + 1);
    return s;
}

TEST_F(PartArchiveTest, SavedTreeReadsBackWithItsLinksAndTargets) {
    auto tree = BuildSamplePartTree();
    tree->selected = 1;
    std::string before = Describe(tree.get());
    tree->GetFirstChild()->options |= kPartPlaceholder;  // never stored as set

    for (bool topLevel : {false, true}) {
        SCOPED_TRACE(topLevel);
        Bytes b = SavePartTree(*tree, kThisFileVersion, topLevel, true);
        auto back = Read(b, kThisFileVersion, topLevel, true);
        ASSERT_TRUE(back);
        EXPECT_EQ(bytesLeft, 0u);
        EXPECT_TRUE(warnings.empty());
        EXPECT_EQ(Describe(back.get()), before);

        auto kids = Children(back.get());
        ASSERT_EQ(kids.size(), 4u);
        CPart* first = kids[0];
        CPart* aware = kids[1];
        auto* area = dynamic_cast<CDummyPart*>(kids[2]);
        ASSERT_TRUE(area);
        EXPECT_EQ(area->GetTarget(), first);
        EXPECT_EQ(first->GetLinks(), std::vector<CPart*>{aware});
        EXPECT_EQ(aware->GetLinks(), std::vector<CPart*>{first});
    }
}

TEST_F(PartArchiveTest, WholeDesignTransferStoresNoSelection) {
    CPart root;
    root.selected = 1;
    Ctx().wholeDesignTransfer = true;
    Bytes b = Write(root, kThisFileVersion);
    Ctx().wholeDesignTransfer = false;
    auto back = Read(b, kThisFileVersion);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->selected, 0);
}

// A nested list of four children whose third has a class this program does
// not know, followed by the link section of the tree.
Bytes ListWithUnknownThirdChild(bool withMarkers) {
    ArchiveBytes b;
    auto marker = [&] { if (withMarkers) b.Marker(kNested); };
    b.NewClass("CPart", 2);                                                       // class 1, root 2
    b.OldClass(1).Null().PartBase(CRect(1, 1, 2, 2)).BlockCopy(false); marker();  // A: 3
    b.OldClass(1).Null().PartBase(CRect(3, 3, 4, 4)).BlockCopy(false); marker();  // B: 4
    b.NewClass("CTestNoSuchPart", 1);                                             // class 5, C: 6
    b.Null().PartBase(CRect(5, 5, 6, 6), 0, 2, 0x1).BlockCopy(false).U32(0xDEADBEEF); marker();
    b.OldClass(1).Null().PartBase(CRect(7, 7, 8, 8)).BlockCopy(false); marker();  // D: 7
    b.Null();
    b.PartBase(CRect(0, 0, 9, 9)).BlockCopy(false);
    // Links: children in order, then the root.
    b.U32(2).Ref(7).Ref(6).Null();  // A: to D, and to the object that failed
    b.U32(0).Null();                // B
    b.U32(0).Null();                // the stand-in for C
    b.U32(1).Ref(3).Null();         // D: to A
    b.U32(0).Null();                // root
    return b.bytes;
}

TEST_F(PartArchiveTest, UnknownChildBecomesPlaceholderAndLaterReferencesStayInStep) {
    auto root = Read(ListWithUnknownThirdChild(true), kThisFileVersion, false, true);
    ASSERT_TRUE(root);
    EXPECT_EQ(bytesLeft, 0u);
    auto kids = Children(root.get());
    ASSERT_EQ(kids.size(), 4u);
    EXPECT_EQ(kids[0]->bounds, CRect(1, 1, 2, 2));
    EXPECT_EQ(kids[1]->bounds, CRect(3, 3, 4, 4));
    EXPECT_EQ(kids[3]->bounds, CRect(7, 7, 8, 8));
    // The stand-in recovers the common part of the object it replaces.
    EXPECT_STREQ(kids[2]->GetRuntimeClass()->m_lpszClassName, "CPart");
    EXPECT_EQ(kids[2]->options, kPartPlaceholder | 0x1);
    EXPECT_EQ(kids[2]->bounds, CRect(5, 5, 6, 6));
    EXPECT_EQ(kids[2]->orientation, 2);
    for (int i : {0, 1, 3}) EXPECT_EQ(kids[i]->options, 0) << i;
    // Indices after the failure still name the objects the writer meant.
    EXPECT_EQ(kids[0]->GetLinks(), std::vector<CPart*>{kids[3]});
    EXPECT_EQ(kids[3]->GetLinks(), std::vector<CPart*>{kids[0]});
    EXPECT_GE(warnings.size(), 2u);  // the stand-in, and the reference to the object that failed
}

// An unknown class met twice (the second time by its class index), the
// first object holding a part the stand-in recovers: references after both
// reach the recovered part and the later sibling, and a reference to the
// second failed object reads as null.
TEST_F(PartArchiveTest, RepeatedUnknownClassKeepsIndicesInStep) {
    ArchiveBytes b;
    b.NewClass("CPart", 2);                                                         // class 1, root 2
    b.NewClass("CTestGonePart", 1);                                                 // class 3, A: 4
    b.OldClass(1).Null().PartBase(CRect(1, 1, 2, 2)).BlockCopy(false).Marker(kNested);  // inside A: 5
    b.Null().PartBase(CRect(0, 0, 3, 3)).BlockCopy(false).U32(0x12345678).Marker(kNested);
    b.OldClass(3).Null().PartBase(CRect(4, 4, 5, 5)).BlockCopy(false).U16(0xFFFF).Marker(kNested);  // B: 6
    b.OldClass(1).Null().PartBase(CRect(6, 6, 7, 7)).BlockCopy(false).Marker(kNested);  // C: 7
    b.Null();
    b.PartBase(CRect(0, 0, 9, 9)).BlockCopy(false);
    // Links: the part inside A, A, B, C, then the root.
    b.U32(1).Ref(7).Null();
    b.U32(0).Null();
    b.U32(0).Null();
    b.U32(2).Ref(5).Ref(6).Null();
    b.U32(0).Null();

    auto root = Read(b.bytes, kThisFileVersion, false, true);
    ASSERT_TRUE(root);
    EXPECT_EQ(bytesLeft, 0u);
    auto kids = Children(root.get());
    ASSERT_EQ(kids.size(), 3u);
    EXPECT_EQ(kids[0]->options & kPartPlaceholder, kPartPlaceholder);
    EXPECT_EQ(kids[0]->bounds, CRect(0, 0, 3, 3));
    EXPECT_EQ(kids[1]->options & kPartPlaceholder, kPartPlaceholder);
    EXPECT_EQ(kids[1]->bounds, CRect(4, 4, 5, 5));
    EXPECT_EQ(kids[2]->bounds, CRect(6, 6, 7, 7));
    CPart* inner = kids[0]->GetFirstChild();
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->bounds, CRect(1, 1, 2, 2));
    EXPECT_EQ(inner->GetLinks(), std::vector<CPart*>{kids[2]});
    EXPECT_EQ(kids[2]->GetLinks(), std::vector<CPart*>{inner});
}

TEST_F(PartArchiveTest, FailedChildWithoutMarkersFailsTheLoad) {
    try {
        Read(ListWithUnknownThirdChild(false), 0x2081);  // this edition before child markers
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }
}

TEST_F(PartArchiveTest, FailedChildWithNoMarkerBeforeTheEndFailsTheLoad) {
    ArchiveBytes b;
    b.NewClass("CPart", 2);
    b.OldClass(1).Null().PartBase(CRect(1, 1, 2, 2)).BlockCopy(false).Marker(kNested);
    b.NewClass("CTestNoSuchPart", 1).Null().PartBase(CRect(5, 5, 6, 6)).BlockCopy(false);
    b.Raw("@:!_BM{");  // a marker cut short by the end of the file
    try {
        Read(b.bytes, kThisFileVersion);
        FAIL() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass) << "the failure of the object itself is reported";
    }
}

TEST_F(PartArchiveTest, ListEndingBeforeItsNextEntryFailsWithoutEndlessRecovery) {
    // A stand-in would start reading where the failed read stopped, at the
    // end of the file, and fail again the same way.
    for (size_t cut : {0u, 1u}) {
        ArchiveBytes b;
        b.NewClass("CPart", 2);
        b.OldClass(1).Null().PartBase(CRect(1, 1, 2, 2)).BlockCopy(false).Marker(kNested);
        if (cut) b.U8(0x01);
        EXPECT_THROW(Read(b.bytes, kThisFileVersion), CArchiveException) << cut;
    }
}

TEST_F(PartArchiveTest, ChildrenOfTheWrongClassOrWithAnOwnerAreRefused) {
    struct Case {
        const char* what;
        Bytes bytes;
        CArchiveException::Cause cause;
    };
    std::vector<Case> cases;
    {   // A child that is no part.
        ArchiveBytes b;
        b.NewClass("CPart", 2).NewClass("CTestNotAPart", 1).Null().Rect16(CRect());
        cases.push_back({"not a part", b.bytes, CArchiveException::badClass});
    }
    {   // The same child twice in the list.
        ArchiveBytes b;
        b.NewClass("CPart", 2).OldClass(1).Null().Rect16(CRect()).Ref(3).Null().Rect16(CRect());
        cases.push_back({"child twice", b.bytes, CArchiveException::badIndex});
    }
    {   // A part as its own child.
        ArchiveBytes b;
        b.NewClass("CPart", 2).Ref(2).Null().Rect16(CRect());
        cases.push_back({"own child", b.bytes, CArchiveException::badIndex});
    }
    for (const auto& c : cases) {
        try {
            Read(c.bytes, 2);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
}

TEST_F(PartArchiveTest, DeepNestingFailsCleanly) {
    // Parts nested far deeper than the archive allows, in both list forms.
    for (uint16_t version : {uint16_t{400}, kThisFileVersion}) {
        ArchiveBytes b;
        b.NewClass("CPart", 2);
        const int depth = 3 * CArchive::kMaxDepth;
        for (int i = 0; i < depth; ++i) b.OldClass(1);
        b.Null();
        for (int i = 0; i < depth; ++i) {
            b.PartBase(CRect(i, i, i + 1, i + 1));
            if (version == kThisFileVersion) b.BlockCopy(false).Marker(kNested);
            b.Null();
        }
        b.PartBase(CRect());
        if (version == kThisFileVersion) b.BlockCopy(false);
        std::unique_ptr<CPart> root;
        try {
            root = Read(b.bytes, version);
        } catch (const CArchiveException&) {
            continue;
        }
        int levels = 0;
        for (CPart* p = root.get(); p; p = p->GetFirstChild()) ++levels;
        EXPECT_LE(levels, CArchive::kMaxDepth) << version;
    }
}

TEST_F(PartArchiveTest, SkipToArchiveMarkerIsASubstringSearch) {
    struct Case {
        std::string stream;
        bool found;
        size_t after;  // position after the marker when found
    };
    std::vector<Case> cases = {
        {"~$+]OB@#rest", true, 8},
        {"~~$+]OB@#", true, 9},               // an extra copy of its first byte before it
        {"xx~$+]O~$+]OB@#", true, 15},        // a partial copy before it
        {"~$+]OB@~$+]OB@#", true, 15},
        {"~$+]OB@", false, 0},                // cut short by the end
        {"nothing here", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        CArchive ar(reinterpret_cast<const uint8_t*>(c.stream.data()), c.stream.size());
        EXPECT_EQ(SkipToArchiveMarker(ar, kTop, 8), c.found) << c.stream;
        if (c.found) {
            EXPECT_EQ(ar.Position(), c.after) << c.stream;
        }
    }
}

TEST_F(PartArchiveTest, LinkSectionIsCheckedAndTyped) {
    // A link count that the bytes left cannot hold.
    {
        ArchiveBytes b;
        b.NewClass("CPart", 2).Null().PartBase(CRect()).BlockCopy(false);
        b.U32(0x7FFFFFFF).Ref(2);
        try {
            Read(b.bytes, kThisFileVersion, false, true);
            ADD_FAILURE() << "no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
    // A control block that is a plain part reads as none, with a warning;
    // a null link is left out of the list.
    {
        ArchiveBytes b;
        b.NewClass("CPart", 2).Null().PartBase(CRect()).BlockCopy(false);
        b.U32(2).Null().Ref(2).Ref(2);
        auto root = Read(b.bytes, kThisFileVersion, false, true);
        ASSERT_TRUE(root);
        EXPECT_EQ(bytesLeft, 0u);
        EXPECT_EQ(root->GetLinks(), std::vector<CPart*>{root.get()});
        EXPECT_EQ(root->GetControlBlock(), nullptr);
        EXPECT_EQ(warnings.size(), 1u);
    }
    // Sibling designs store no links at all.
    {
        ArchiveBytes b;
        b.NewClass("CPart", 2).Null().PartBase(CRect()).BlockCopy(false).U32(1);
        auto root = Read(b.bytes, 0x10C0, false, true);
        ASSERT_TRUE(root);
        EXPECT_EQ(bytesLeft, 4u);
    }
}

TEST_F(PartArchiveTest, NewObjectWhereATargetBelongsIsLeftOut) {
    // A click area whose target is stored as a whole new part rather than
    // a reference: nobody would own it.
    ArchiveBytes b;
    b.NewClass("CPart", 2);                                                                 // class 1, root 2
    b.NewClass("CDummyPart", 2).Null().PartBase(CRect(1, 1, 2, 2)).BlockCopy(false).Marker(kNested);  // class 3, area 4
    b.Null().PartBase(CRect()).BlockCopy(false);
    b.U32(0).Null();                                                                        // area's part links
    b.OldClass(1).Null().PartBase(CRect(5, 5, 6, 6)).BlockCopy(false);                      // area's target: new part 5
    b.U32(1).Ref(5).Null();                                                                 // root: link to part 5
    auto root = Read(b.bytes, kThisFileVersion, false, true);
    ASSERT_TRUE(root);
    EXPECT_EQ(bytesLeft, 0u);
    auto* area = dynamic_cast<CDummyPart*>(root->GetFirstChild());
    ASSERT_TRUE(area);
    EXPECT_EQ(area->GetTarget(), nullptr);
    EXPECT_TRUE(root->GetLinks().empty()) << "a reference to the left-out part reads as null";
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(PartArchiveTest, DesignReferenceOfPartsThatKnowTheirDesign) {
    // Older files stored the design reference only with components: a plain
    // design-aware part reads none, and the next bytes stay unread.
    {
        ArchiveBytes b;
        b.NewClass("CPartCircuit", 1).Null().Rect16(CRect(1, 2, 3, 4)).U16(0).U16(0).U16(0xABCD);
        auto part = Read(b.bytes, 4);
        ASSERT_TRUE(part);
        EXPECT_EQ(bytesLeft, 2u);
        EXPECT_EQ(part->GetCircuit(), nullptr);
    }
    // A reference to something that is no design reads as none.
    {
        ArchiveBytes b;
        b.NewClass("CPart", 2);
        b.NewClass("CPartCircuit", 1).Null().PartBase(CRect()).BlockCopy(false).Ref(2).Marker(kNested);
        b.Null().PartBase(CRect()).BlockCopy(false);
        auto root = Read(b.bytes, kThisFileVersion);
        ASSERT_TRUE(root);
        EXPECT_EQ(bytesLeft, 0u);
        EXPECT_EQ(root->GetFirstChild()->GetCircuit(), nullptr);
        EXPECT_EQ(warnings.size(), 1u);
    }
}

TEST_F(PartArchiveTest, VersionRecord) {
    Bytes written;
    {
        CArchive ar(written);
        WriteVersionRecord(ar);
    }
    EXPECT_EQ(Ctx().fileVersion, kThisFileVersion);
    ArchiveBytes record;
    record.NewClass("CSerializeHack", 3).Null().Rect16(CRect()).U16(kThisFileVersion);
    EXPECT_EQ(written, record.bytes);

    struct Case {
        const char* what;
        Bytes bytes;
        bool accepted;
        uint16_t word;
    };
    ArchiveBytes later, none;
    later.NewClass("CSerializeHack", 3).Null().Rect16(CRect()).U16(0x20C2);
    none.NewClass("CPart", 2).OldClass(1).Null().Rect16(CRect()).Null().Rect16(CRect()).Ref(3);
    std::vector<Case> cases = {
        {"this version", record.bytes, true, kThisFileVersion},
        {"a later version", later.bytes, false, 0x20C2},
        {"no record", none.bytes, true, 2},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        Ctx().fileVersion = 0x1234;
        CArchive ar(c.bytes.data(), c.bytes.size());
        uint16_t word = 0;
        EXPECT_EQ(ReadVersionRecord(ar, &word), c.accepted) << c.what;
        EXPECT_EQ(word, c.word) << c.what;
        EXPECT_EQ(Ctx().fileVersion, c.word) << c.what;
        if (c.accepted) {
            EXPECT_TRUE(ui.messages.empty()) << c.what;
        } else {
            ASSERT_EQ(ui.messages.size(), 1u) << c.what;
            EXPECT_EQ(ui.messages[0], LoadStringResource(kIdsLaterVersion));
        }
    }
    // The first object of a design without a record is deleted; a later
    // reference into it reads as null instead of reaching freed memory.
    CArchive ar(none.bytes.data(), none.bytes.size());
    ASSERT_TRUE(ReadVersionRecord(ar));
    EXPECT_EQ(ar.ReadReference(RUNTIME_CLASS(CPart)), nullptr);
}

TEST(FileVersion, IsFileVersionAtLeast) {
    struct Case {
        uint16_t word, sibling, ours;
        bool expect;
    };
    const Case cases[] = {
        {0x20C1, 0x1FFF, 0x20BE, true},  {0x20BE, 0x1FFF, 0x20BE, true},  {0x20BD, 0x1FFF, 0x20BE, false},
        {0x10BF, 0x10BF, 0x20BE, true},  {0x10BE, 0x10BF, 0x20BE, false}, {0x1FFE, 0x1FFF, 0x20BE, false},
        {0x1FFF, 0x1FFF, 0x20BE, true},  {0x10C0, 0x1FFF, 0x2000, false}, {0x2001, 0x10B3, 0x2001, true},
        {0x0190, 0x1000, 0x2000, false}, {0x0002, 0x1000, 0x2000, false}, {0x3001, 0x1FFF, 0x2FFF, true},
        {0xF000, 0x1FFF, 0x2FFF, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsFileVersionAtLeast(c.word, c.sibling, c.ours), c.expect) << std::hex << c.word << " " << c.sibling << " " << c.ours;
}

}  // namespace
