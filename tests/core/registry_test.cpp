// The part registry: its table, creation by id, index and class, view
// factories, and retired classes loading as their replacements.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/context.h"
#include "core/part.h"
#include "core/part_archive.h"
#include "core/registry.h"
#include "platform/archive.h"
#include "support/core/archive_bytes.h"

namespace {

// Pins the table's size and its first and last rows, so a row added, dropped or moved at either
// end shows here before the lookups are tried.
TEST(Registry, Table) {
    const CPartRegistry& r = GetPartRegistry();
    ASSERT_EQ(r.Count(), 203);
    EXPECT_EQ(r.Row(0).commandId, 33921);
    EXPECT_STREQ(r.Row(0).partClass, "CTwoCogs");
    EXPECT_EQ(r.Row(202).commandId, 33967);
    EXPECT_STREQ(r.Row(202).partClass, "CCtrlBlock");

    // Classes with several rows answer the first row's id.
    struct Case {
        const char* cls;
        int id;
    };
    // The last two entries have no row of their own: a class name the table does not hold answers
    // id 0, not an error.
    const Case ids[] = {
        {"CLED", 33960},     {"CBattery", 32772}, {"CMotorEM", 33963}, {"CResistor", 33957},
        {"CFilament", 33959}, {"CPicture", 33521}, {"CSpecial", 32948}, {"CRailThru", 32920},
        {"CPart", 0},         {"", 0},
    };
    for (const auto& c : ids) EXPECT_EQ(r.IdOfClassName(c.cls), c.id) << c.cls;
    EXPECT_EQ(r.IdOfClass(RUNTIME_CLASS(CSpecial)), 32948);
    EXPECT_EQ(r.IdOfClass(nullptr), 0);

    // Command 32920 occurs twice; an id lookup finds the retired rail end.
    int i = r.IndexOfId(32920);
    // The index goes straight into Row below, so a failed lookup (-1) has to stop the test here.
    ASSERT_GE(i, 0);
    EXPECT_STREQ(r.Row(i).partClass, "CRailEnd");
    EXPECT_STREQ(r.Row(i).replacement, "CRailThru");
    // Unknown ids give -1 because index 0 is a real row, while the lookups that return an id use 0
    // for "none".
    EXPECT_EQ(r.IndexOfId(12345), -1);

    // Only one row hands the view an extra word; six rows have a factory.
    std::vector<int> factoryIds;
    for (int k = 0; k < r.Count(); ++k) {
        if (r.Row(k).factory) factoryIds.push_back(r.Row(k).commandId);
        EXPECT_EQ(r.Row(k).extra, r.Row(k).commandId == 33950 ? 36045 : 0) << r.Row(k).commandId;
    }
    // The ids stand in table order, since the loop walks by index; moving a factory row changes
    // this list even if no row is added or lost.
    EXPECT_EQ(factoryIds, (std::vector<int>{33524, 33505, 33521, 33525, 32793, 33522}));
}

TEST(Registry, EveryRetiredClassHasARecordAndAReplacementThatEndsAtACurrentClass) {
    const CPartRegistry& r = GetPartRegistry();
    ASSERT_EQ(RetiredClassCount(), 38);
    int retiredRows = 0;
    // Each comparison adds 0 or 1, so this counts the rows that name a replacement. It must equal
    // the number of retired classes, so adding one means a row and a class record together.
    for (int k = 0; k < r.Count(); ++k) retiredRows += r.Row(k).replacement != nullptr;
    EXPECT_EQ(retiredRows, 38);
    for (int k = 0; k < RetiredClassCount(); ++k) {
        const CRuntimeClass* cls = RetiredClass(k);
        SCOPED_TRACE(cls->m_lpszClassName);
        EXPECT_EQ(CRuntimeClass::FromName(cls->m_lpszClassName), cls);
        int row = r.IndexOfClass(cls);
        ASSERT_GE(row, 0);
        // Follow the chain: it must end at a class that is not retired.
        const char* name = r.Row(row).replacement;
        // Stops with the last replacement in name. A class replaced directly by a current one
        // breaks out on the first pass. The limit of 4 keeps a ring of rows from looping for ever;
        // such a ring leaves a retired name behind, which the check below reports. A row with no
        // replacement leaves name null and fails the next assertion.
        for (int steps = 0; name && steps < 4; ++steps) {
            int next = r.IndexOfClassName(name);
            if (next < 0 || !r.Row(next).replacement) break;
            name = r.Row(next).replacement;
        }
        ASSERT_NE(name, nullptr);
        bool stillRetired = false;
        for (int j = 0; j < RetiredClassCount(); ++j) stillRetired |= std::strcmp(RetiredClass(j)->m_lpszClassName, name) == 0;
        EXPECT_FALSE(stillRetired) << name;
    }
}

// Stands in for the view and notes which factory method the registry called, in order. The parts
// it returns are plain and belong to the caller, which is why the test holds them in unique_ptr.
class FakeView : public CPartFactoryView {
public:
    CPart* Make(const char* what) {
        calls.push_back(what);
        return new CPart;
    }
    CPart* CreateFlashViewer() override { return Make("flash"); }
    CPart* CreateLoudSpeaker() override { return Make("speaker"); }
    CPart* CreatePicture() override { return Make("picture"); }
    CPart* CreateStandardPicture() override { return Make("standard picture"); }
    CPart* CreateProbe() override { return Make("probe"); }
    CPart* CreateTextLabel() override { return Make("text"); }
    std::vector<std::string> calls;
};

TEST(Registry, Creation) {
    const CPartRegistry& r = GetPartRegistry();
    FakeView view;

    // A class that is part of the program: the diverging beam.
    int extra = -7;
    std::unique_ptr<CObject> beam(r.CreateById(32948, &view, &extra));
    auto* special = dynamic_cast<CSpecial*>(beam.get());
    ASSERT_TRUE(special);
    // It started at -7, a value this row does not supply, so 0 shows that the registry wrote the
    // row's word and did not just skip it.
    EXPECT_EQ(extra, 0);
    CSize s = CSpecial::PictureSize();
    // New parts are placed at (4, 4). CRect takes right and bottom edges, not a size, hence the 4
    // added to the picture's width and height.
    EXPECT_EQ(special->bounds, CRect(4, 4, 4 + s.cx, 4 + s.cy));
    std::unique_ptr<CObject> again(r.CreateByClass(RUNTIME_CLASS(CSpecial), nullptr));
    EXPECT_TRUE(dynamic_cast<CSpecial*>(again.get()));

    // An id nobody registered creates nothing and leaves the word alone.
    extra = -7;
    EXPECT_EQ(r.CreateById(12345, &view, &extra), nullptr);
    EXPECT_EQ(extra, -7);
    // -1 is what IndexOfId gives for an unknown id, so a failed lookup may be passed on and
    // creates nothing.
    EXPECT_EQ(r.CreateByIndex(-1, &view, &extra), nullptr);
    EXPECT_EQ(r.CreateByClass(RUNTIME_CLASS(CPart), nullptr), nullptr);

    // The starter battery's row hands its word over.
    std::unique_ptr<CObject> battery(r.CreateById(33950, nullptr, &extra));
    // The word arrives although no view was given: it comes from the row, not from a factory.
    EXPECT_EQ(extra, 36045);

    // Factory rows go through the view when there is one, and only then.
    std::unique_ptr<CObject> probe(r.CreateByIndex(r.IndexOfId(32793), &view, nullptr));
    EXPECT_TRUE(probe);
    std::unique_ptr<CObject> standard(r.CreateById(33525, &view, nullptr));
    EXPECT_TRUE(standard);
    // One call came by index and one by id, so both routes reach the view. The exact list also
    // shows that creating the beam and trying the unknown id, both with this view, called no
    // factory.
    EXPECT_EQ(view.calls, (std::vector<std::string>{"probe", "standard picture"}));
    std::unique_ptr<CObject> plain(r.CreateById(32793, nullptr, nullptr));
    EXPECT_EQ(view.calls.size(), 2u);
}

TEST(Registry, ClassNameHelpers) {
    EXPECT_TRUE(CPartRegistry::IsClassNameInChain("CPart", RUNTIME_CLASS(CSpecial)));
    EXPECT_TRUE(CPartRegistry::IsClassNameInChain("CSpecial", RUNTIME_CLASS(CSpecial)));
    // The walk goes from the given class up through its bases, never down to derived classes; the
    // class itself counts as part of its chain.
    EXPECT_FALSE(CPartRegistry::IsClassNameInChain("CSpecial", RUNTIME_CLASS(CPart)));
    EXPECT_FALSE(CPartRegistry::IsClassNameInChain("CPart", nullptr));
    EXPECT_TRUE(CPartRegistry::StringsEqual("CDiodeL", "CDiodeL"));
    // One name is a prefix of the other, so a comparison that stops at the shorter length would
    // fail here.
    EXPECT_FALSE(CPartRegistry::StringsEqual("CDiodeL", "CDiodeLx"));
    EXPECT_FALSE(CPartRegistry::StringsEqual("CDiodeL", nullptr));
}

// A current class and two generations of retired classes that stand for it,
// in a table of their own.
class CTestTurnedPart : public CPart {
public:
    DECLARE_SERIAL(CTestTurnedPart)
    void AdaptFromLegacyClass(const CRuntimeClass* retired) override {
        // Every call is kept, so adapting a part twice would show as two entries.
        adaptedFrom.push_back(retired->m_lpszClassName);
        // Only the name ending in L turns the part. An orientation of 1 therefore proves that the
        // class named in the design was passed on, not the D class its row leads to first.
        if (CPartRegistry::StringsEqual(retired->m_lpszClassName, "CTestTurnedPartL")) orientation = 1;
    }
    std::vector<std::string> adaptedFrom;
};
IMPLEMENT_SERIAL(CTestTurnedPart, CPart, 1)

CPartRegistry& TestRegistry();
// Declared ahead because the records below need these functions' addresses while the functions
// need the records' addresses.
CObject* CreateTestRetiredD();
CObject* CreateTestRetiredL();
CObject* CreateTestRetiredLost();
const CRuntimeClass kTestRetiredD("CTestTurnedPartD", 1, &CreateTestRetiredD, RUNTIME_CLASS(CPart));
const CRuntimeClass kTestRetiredL("CTestTurnedPartL", 1, &CreateTestRetiredL, RUNTIME_CLASS(CPart));
const CRuntimeClass kTestRetiredLost("CTestRetiredLost", 1, &CreateTestRetiredLost, RUNTIME_CLASS(CPart));
// Each creator hands over its own record; that is how a loaded part can remember in legacyClass
// which retired class the design named.
CObject* CreateTestRetiredD() { return TestRegistry().CreateForRetiredClass(&kTestRetiredD); }
CObject* CreateTestRetiredL() { return TestRegistry().CreateForRetiredClass(&kTestRetiredL); }
CObject* CreateTestRetiredLost() { return TestRegistry().CreateForRetiredClass(&kTestRetiredLost); }

// Built on first use, so the creators can call it without depending on the order in which globals
// are initialised.
CPartRegistry& TestRegistry() {
    static CPartRegistry r = [] {
        CPartRegistry t;
        t.Add({900001, "CTestTurnedPart", nullptr, 0, nullptr});
        t.Add({900002, "CTestTurnedPartD", "CTestTurnedPart", 0, nullptr});
        t.Add({900003, "CTestTurnedPartL", "CTestTurnedPartD", 0, nullptr});  // retired twice over
        // The replacement has neither a row nor a class here, which gives the tests a chain that
        // ends nowhere.
        t.Add({900004, "CTestRetiredLost", "CTestNeverBuilt", 0, nullptr});
        return t;
    }();
    return r;
}

// The loading test sets the file version in the shared context, so the context is reset on both
// sides of each test.
class RetiredClassTest : public ::testing::Test {
protected:
    void SetUp() override { ResetCoreContext(); }
    void TearDown() override { ResetCoreContext(); }
};

TEST_F(RetiredClassTest, DesignNamingARetiredClassLoadsItsReplacementAdaptedOnce) {
    ArchiveBytes b;
    // The root's children come before its own fields, and a null object ends each list of
    // children. The two children thus each start with Null for their own empty list, and the last
    // line closes the root's.
    b.NewClass("CPart", 2);
    b.NewClass("CTestTurnedPartL", 1).Null().PartBase(CRect(1, 2, 3, 4)).BlockCopy(false).Marker("@:!_BM{^");
    b.NewClass("CTestRetiredLost", 1).Null().PartBase(CRect(5, 6, 7, 8)).BlockCopy(false).Marker("@:!_BM{^");
    b.Null().PartBase(CRect()).BlockCopy(false);
    CArchive ar(b.bytes.data(), b.bytes.size());
    // These bytes carry no file header to take the version from, so it must be set before the
    // read.
    Ctx().fileVersion = kThisFileVersion;
    std::unique_ptr<CPart> root(ReadPartObject(ar));
    ASSERT_TRUE(root);
    // Nothing may be left over: the record of the class that could not be built has to be consumed
    // in full too, or whatever follows it would be read from the wrong place.
    EXPECT_EQ(ar.BytesLeft(), 0u);

    auto* turned = dynamic_cast<CTestTurnedPart*>(root->GetFirstChild());
    ASSERT_TRUE(turned);
    EXPECT_EQ(turned->bounds, CRect(1, 2, 3, 4));
    EXPECT_EQ(turned->legacyClass, &kTestRetiredL) << "the class the design named, not the one in between";
    // Loading only notes the retired class; the adapting waits for AfterLoad.
    EXPECT_TRUE(turned->adaptedFrom.empty());

    // A retired class whose replacement is not in the program fails like
    // an unknown class: a stand-in takes its place.
    CPart* lost = turned->next;
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->options & kPartPlaceholder, kPartPlaceholder);
    EXPECT_EQ(lost->bounds, CRect(5, 6, 7, 8));

    // Called on the root, it reaches the children. The second call must change nothing, as the
    // single entry in adaptedFrom and the cleared legacyClass show.
    root->AfterLoad(nullptr, 0);
    root->AfterLoad(nullptr, 0);
    EXPECT_EQ(turned->adaptedFrom, std::vector<std::string>{"CTestTurnedPartL"});
    EXPECT_EQ(turned->orientation, 1);
    EXPECT_EQ(turned->legacyClass, nullptr);
}

TEST_F(RetiredClassTest, CommandOfARetiredRowCreatesItsReplacementWithNothingToAdapt) {
    std::unique_ptr<CObject> made(TestRegistry().CreateById(900002, nullptr, nullptr));
    auto* part = dynamic_cast<CTestTurnedPart*>(made.get());
    ASSERT_TRUE(part);
    EXPECT_EQ(part->legacyClass, nullptr);
    // By command, a missing replacement gives null; only loading puts a placeholder in its place.
    EXPECT_EQ(TestRegistry().CreateById(900004, nullptr, nullptr), nullptr);

    // Replacing an object of a class without a row, or without a
    // replacement, gives nothing.
    CPart plain;
    // CPart has no row in this table, whereas the class tried next has row 900001 with a null
    // replacement; the two cases fail at different points of the lookup.
    EXPECT_EQ(TestRegistry().CreateReplacement(&plain), nullptr);
    CTestTurnedPart current;
    EXPECT_EQ(TestRegistry().CreateReplacement(&current), nullptr);
}

}  // namespace
