// Who owns what an archive reads: owned reads, references, objects left
// with the archive, and objects given back to it.
#include <gtest/gtest.h>

#include <memory>

#include "platform/archive.h"
#include "support/core/archive_bytes.h"

namespace {

// An object that owns one object stored inside it.
class CTestHolder : public CObject {
public:
    DECLARE_SERIAL(CTestHolder)
    ~CTestHolder() override { delete inner; }
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar.WriteObject(inner);
        else inner = ar.ReadOwnedObject();
    }
    CObject* inner = nullptr;
};
IMPLEMENT_SERIAL(CTestHolder, CObject, 1)

// An object that refers to another without owning it.
class CTestPointer : public CObject {
public:
    DECLARE_SERIAL(CTestPointer)
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar.WriteObject(target);
        else target = ar.ReadReference();
    }
    CObject* target = nullptr;
};
IMPLEMENT_SERIAL(CTestPointer, CObject, 1)

// A class of another family, for typed reads.
class CTestOther : public CObject {
public:
    DECLARE_SERIAL(CTestOther)
};
IMPLEMENT_SERIAL(CTestOther, CObject, 1)

// holder (object 2) holding holder (object 3) holding nothing.
ArchiveBytes NestedHolders() {
    ArchiveBytes b;
    b.NewClass("CTestHolder", 1).OldClass(1).Null();
    return b;
}

TEST(ArchiveOwnership, ReferencesIntoAnObjectLeftWithTheArchiveReadAsNull) {
    // A typed read of the wrong class leaves the holder with the archive,
    // which deletes it (and what it holds) at its end: nothing inside it
    // may be handed out meanwhile.
    ArchiveBytes b = NestedHolders();
    b.Ref(3).Ref(3).Ref(2);
    CArchive ar(b.bytes.data(), b.bytes.size());
    EXPECT_EQ(ar.ReadObject(RUNTIME_CLASS(CTestOther)), nullptr);
    EXPECT_EQ(ar.ReadReference(), nullptr);
    EXPECT_EQ(ar.ReadObject(), nullptr);
    // The holder itself is nobody's, so a reference to it is refused too.
    EXPECT_EQ(ar.ReadReference(), nullptr);
    EXPECT_EQ(ar.Warnings().size(), 4u);
}

TEST(ArchiveOwnership, OwnedReadsTakeOnlyNewObjects) {
    struct Case {
        const char* what;
        ArchiveBytes bytes;
        CArchiveException::Cause cause;
    };
    ArchiveBytes twice = NestedHolders();
    twice.Ref(2);
    ArchiveBytes inner = NestedHolders();
    inner.Ref(3);
    ArchiveBytes other;
    other.NewClass("CTestOther", 1);
    for (const auto& c : {Case{"the same object twice", twice, CArchiveException::badIndex},
                          Case{"an object its holder owns", inner, CArchiveException::badIndex}}) {
        CArchive ar(c.bytes.bytes.data(), c.bytes.bytes.size());
        std::unique_ptr<CObject> first(ar.ReadOwnedObject());
        ASSERT_TRUE(first) << c.what;
        try {
            delete ar.ReadOwnedObject();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
    CArchive ar(other.bytes.data(), other.bytes.size());
    try {
        delete ar.ReadOwnedObject(RUNTIME_CLASS(CTestHolder));
        ADD_FAILURE() << "no exception";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badClass);
    }

    // An object left with the archive by a typed read is handed over.
    ArchiveBytes left;
    left.NewClass("CTestOther", 1).Ref(2);
    CArchive in(left.bytes.data(), left.bytes.size());
    EXPECT_EQ(in.ReadObject(RUNTIME_CLASS(CTestHolder)), nullptr);
    std::unique_ptr<CObject> claimed(in.ReadOwnedObject(RUNTIME_CLASS(CTestOther)));
    EXPECT_TRUE(claimed);
}

TEST(ArchiveOwnership, ReferencesReachOwnedObjectsAndObjectsBeingRead) {
    // holder 2 holds a pointer 4 that refers back to holder 2 while it is
    // still being read; then references to the pointer and the holder.
    ArchiveBytes b;
    b.NewClass("CTestHolder", 1).NewClass("CTestPointer", 1).Ref(2);
    b.Ref(4).Ref(2);
    CArchive in(b.bytes.data(), b.bytes.size());
    std::unique_ptr<CObject> outer(in.ReadOwnedObject());
    ASSERT_TRUE(outer);
    auto* pointer = static_cast<CTestPointer*>(static_cast<CTestHolder*>(outer.get())->inner);
    ASSERT_TRUE(pointer);
    EXPECT_EQ(pointer->target, outer.get());
    EXPECT_EQ(in.ReadReference(RUNTIME_CLASS(CTestPointer)), pointer);
    EXPECT_EQ(in.ReadReference(RUNTIME_CLASS(CTestOther)), nullptr);  // the holder is of another class
    EXPECT_EQ(in.Warnings().size(), 1u);

    // Holding its own holder is refused.
    ArchiveBytes cycle;
    cycle.NewClass("CTestHolder", 1).OldClass(1).Ref(2);
    CArchive ar(cycle.bytes.data(), cycle.bytes.size());
    EXPECT_THROW(ar.ReadOwnedObject(), CArchiveException);
}

TEST(ArchiveOwnership, DiscardedObjectsCannotBeReachedLater) {
    ArchiveBytes b = NestedHolders();
    b.Ref(2).Ref(3);
    CArchive ar(b.bytes.data(), b.bytes.size());
    ar.Discard(ar.ReadOwnedObject());
    EXPECT_EQ(ar.ReadReference(), nullptr);
    EXPECT_EQ(ar.ReadObject(), nullptr);
    EXPECT_EQ(ar.Warnings().size(), 2u);
}

}  // namespace
