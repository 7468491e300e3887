#include "platform/archive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A small serialisable class: a 32-bit value and a reference to another
// object of any class.
class CTestNode : public CObject {
public:
    DECLARE_SERIAL(CTestNode)
    int32_t value = 0;
    CObject* ref = nullptr;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(ref);
        } else {
            ar >> value;
            ref = ar.ReadObject();
        }
    }
};
IMPLEMENT_SERIAL(CTestNode, CObject, 3)

// A class with no factory of its own: creating it fails like an unknown one.
class CTestLeaf : public CObject {
public:
    DECLARE_SERIAL(CTestLeaf)
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) ar << tag; else ar >> tag;
    }
    uint16_t tag = 0;
};
IMPLEMENT_SERIAL(CTestLeaf, CObject, 1)

// Reads a node and makes it again, as a part does that replaces its
// handles when it loads an older stored form.
class CTestRemaker : public CObject {
public:
    DECLARE_SERIAL(CTestRemaker)
    ~CTestRemaker() override { delete node; }
    CObject* node = nullptr;
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar.WriteObject(node);
            return;
        }
        delete ar.ReadObject();
        node = new CTestNode;
    }
};
IMPLEMENT_SERIAL(CTestRemaker, CObject, 1)

using Bytes = std::vector<uint8_t>;

void Put16(Bytes& b, uint16_t v) { b.push_back(v & 0xFF); b.push_back(v >> 8); }
void Put32(Bytes& b, uint32_t v) { Put16(b, v & 0xFFFF); Put16(b, v >> 16); }
void PutClass(Bytes& b, const std::string& name, uint16_t schema) {
    Put16(b, 0xFFFF);
    Put16(b, schema);
    Put16(b, static_cast<uint16_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
}

TEST(Archive, ReadsClassRecordRepeatedClassBackReferenceAndNull) {
    // node(7) -> node(8) -> back reference to the first node; then a null.
    Bytes b;
    PutClass(b, "CTestNode", 3);  // class index 1, object index 2
    Put32(b, 7);
    Put16(b, 0x8001);             // same class, object index 3
    Put32(b, 8);
    Put16(b, 2);                  // back reference to object 2
    Put16(b, 0);                  // null
    CArchive ar(b.data(), b.size());
    auto* first = dynamic_cast<CTestNode*>(ar.ReadObject());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 7);
    auto* second = dynamic_cast<CTestNode*>(first->ref);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 8);
    EXPECT_EQ(second->ref, first);
    EXPECT_EQ(ar.ReadObject(), nullptr);
    EXPECT_EQ(ar.BytesLeft(), 0u);
    delete second;
    delete first;
}

TEST(Archive, WriterProducesTheFrameworkBytes) {
    CTestNode a, b;
    a.value = 7;
    a.ref = &b;
    b.value = 8;
    b.ref = &a;
    Bytes out;
    CArchive ar(out);
    ar.WriteObject(&a);
    ar.WriteObject(nullptr);
    Bytes expect;
    PutClass(expect, "CTestNode", 3);
    Put32(expect, 7);
    Put16(expect, 0x8001);
    Put32(expect, 8);
    Put16(expect, 2);
    Put16(expect, 0);
    EXPECT_EQ(out, expect);
}

TEST(Archive, LargeIndexEscapes) {
    // Write enough distinct objects that indices pass 0x7FFF, then check the
    // escape form on both sides.
    std::vector<CTestLeaf> leaves(0x7FFF);
    Bytes out;
    {
        CArchive ar(out);
        for (auto& l : leaves) ar.WriteObject(&l);
        ar.WriteObject(&leaves[0]);       // index 2: short back reference
        ar.WriteObject(&leaves.back());   // index 0x8000: escaped back reference
        CTestNode n;
        ar.WriteObject(&n);               // new class, index 0x8001, object 0x8002
        CTestNode m;
        ar.WriteObject(&m);               // class index 0x8001 escaped with 0x80000000
    }
    // The tail: back refs and the escaped class tag.
    // m: escaped class tag (6) + body (6); n: class record (6 + 9) + body (6).
    Bytes tail(out.end() - (12 + 21 + 8), out.end());
    Bytes expectTail;
    Put16(expectTail, 2);
    Put16(expectTail, 0x7FFF);
    Put32(expectTail, 0x8000);
    // CTestNode record and body are in between; check the last object's tag.
    EXPECT_TRUE(std::equal(expectTail.begin(), expectTail.end(), tail.begin()));
    Bytes lastTag(out.end() - (6 + 4 + 2), out.end() - (4 + 2));
    Bytes expectLast;
    Put16(expectLast, 0x7FFF);
    Put32(expectLast, 0x80000000u | 0x8001);
    EXPECT_EQ(lastTag, expectLast);

    CArchive in(out.data(), out.size());
    std::vector<CObject*> read;
    for (size_t i = 0; i < leaves.size(); ++i) read.push_back(in.ReadObject());
    EXPECT_EQ(in.ReadObject(), read.front());
    EXPECT_EQ(in.ReadObject(), read.back());
    CObject* n = in.ReadObject();
    CObject* m = in.ReadObject();
    EXPECT_TRUE(n->IsKindOf(RUNTIME_CLASS(CTestNode)));
    EXPECT_TRUE(m->IsKindOf(RUNTIME_CLASS(CTestNode)));
    EXPECT_NE(n, m);
    EXPECT_EQ(in.BytesLeft(), 0u);
    for (CObject* o : read) delete o;
    delete n;
    delete m;
}

TEST(Archive, EscapedTagsAreReadForSmallIndicesToo) {
    // The 0x7FFF escape may carry any index: a class tag (0x80000000 set),
    // a back reference and a null, all in the long form.
    Bytes b;
    PutClass(b, "CTestNode", 3);  // class 1, object 2
    Put32(b, 7);
    Put16(b, 0x7FFF);
    Put32(b, 0x80000001u);        // an object of class 1: object 3
    Put32(b, 8);
    Put16(b, 0x7FFF);
    Put32(b, 2);                  // back reference to object 2
    Put16(b, 0x7FFF);
    Put32(b, 0);                  // null
    Put16(b, 0x7FFF);
    Put32(b, 1);                  // index 1 is a class, not an object
    CArchive in(b.data(), b.size());
    auto* first = dynamic_cast<CTestNode*>(in.ReadObject());
    ASSERT_NE(first, nullptr);
    auto* second = dynamic_cast<CTestNode*>(first->ref);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->value, 8);
    EXPECT_EQ(second->ref, first);
    EXPECT_EQ(in.ReadObject(), nullptr);
    try {
        in.ReadObject();
        ADD_FAILURE() << "a back reference to a class record was accepted";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badIndex);
    }
    delete second;
    delete first;
}

TEST(Archive, StringForms) {
    struct Case {
        std::string text;
        Bytes prefix;
    };
    std::string s254(254, 'a'), s255(255, 'b'), s70000(70000, 'c');
    std::vector<Case> cases = {
        {"", {0x00}},
        {"abc", {0x03}},
        {s254, {0xFE}},
        {s255, {0xFF, 0xFF, 0x00}},
        {s70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const auto& c : cases) {
        Bytes out;
        CArchive ar(out);
        ar.WriteString(c.text);
        ASSERT_EQ(out.size(), c.prefix.size() + c.text.size()) << c.text.size();
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), out.begin())) << c.text.size();
        CArchive in(out.data(), out.size());
        EXPECT_EQ(in.ReadString(), c.text);
    }
}

TEST(Archive, Windows1252AtTheBoundary) {
    Bytes out;
    CArchive ar(out);
    ar.WriteString("5 \xC2\xB5" "F \xE2\x82\xAC \xE2\x98\x83");  // "5 µF € ☃"
    EXPECT_EQ(out, (Bytes{8, '5', ' ', 0xB5, 'F', ' ', 0x80, ' ', '?'}));
    EXPECT_EQ(ar.Warnings().size(), 1u);
    CArchive in(out.data(), out.size());
    EXPECT_EQ(in.ReadString(), "5 \xC2\xB5" "F \xE2\x82\xAC ?");
}

TEST(Archive, ReadsUtf16Strings) {
    // 0xFF 0xFFFE then a byte length in characters, then UTF-16LE.
    Bytes b = {0xFF, 0xFE, 0xFF, 0x03, 'O', 0, 0xA9, 0x03, 0x3D, 0xD8};  // "OΩ" + lone surrogate
    CArchive in(b.data(), b.size());
    EXPECT_EQ(in.ReadString(), "O\xCE\xA9\xEF\xBF\xBD");
}

TEST(Archive, ReadsEveryLengthFormAlsoForShortStrings) {
    // Other writers may use a longer length form than needed; the reader
    // takes each form, in 8-bit and in UTF-16 strings.
    struct Case {
        const char* what;
        Bytes bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"WORD length", {0xFF, 0x03, 0x00, 'a', 'b', 'c'}, "abc"},
        {"DWORD length", {0xFF, 0xFF, 0xFF, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}, "abc"},
        {"UTF-16, WORD length", {0xFF, 0xFE, 0xFF, 0xFF, 0x02, 0x00, 'h', 0, 'i', 0}, "hi"},
        {"UTF-16, DWORD length", {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0, 0, 0, 0xAC, 0x20}, "\xE2\x82\xAC"},
        {"UTF-16, empty", {0xFF, 0xFE, 0xFF, 0x00}, ""},
        {"Windows-1252 byte", {0x02, 0x80, 0xB5}, "\xE2\x82\xAC\xC2\xB5"},
    };
    for (const Case& c : cases) {
        Bytes b = c.bytes;
        b.push_back('!');  // the next item must be left in place
        CArchive in(b.data(), b.size());
        EXPECT_EQ(in.ReadString(), c.text) << c.what;
        EXPECT_EQ(in.BytesLeft(), 1u) << c.what;
    }
    // A UTF-16 string whose units run past the end is refused.
    Bytes cut = {0xFF, 0xFE, 0xFF, 0x03, 'a', 0, 'b'};
    CArchive in(cut.data(), cut.size());
    EXPECT_THROW(in.ReadString(), CArchiveException);
}

TEST(Archive, DamagedInputRaisesArchiveExceptions) {
    struct Case {
        const char* what;
        Bytes bytes;
        CArchiveException::Cause cause;
    };
    Bytes hugeString = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'};
    Bytes unknown;
    PutClass(unknown, "CNoSuchClass", 1);
    Bytes longName;
    PutClass(longName, std::string(64, 'A'), 1);
    std::vector<Case> cases = {
        {"back reference past the map", {0x05, 0x00}, CArchiveException::badIndex},
        {"class index never defined", {0x01, 0x80}, CArchiveException::badIndex},
        {"class index zero", {0x00, 0x80}, CArchiveException::badIndex},
        {"truncated tag", {0x01}, CArchiveException::endOfFile},
        {"unknown class", unknown, CArchiveException::badClass},
        {"class name too long", longName, CArchiveException::badClass},
    };
    for (const auto& c : cases) {
        CArchive in(c.bytes.data(), c.bytes.size());
        try {
            delete in.ReadObject();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
    }
    CArchive in(hugeString.data(), hugeString.size());
    EXPECT_THROW(in.ReadString(), CArchiveException);
}

TEST(Archive, UnknownClassKeepsLaterIndicesInStep) {
    // An unknown object takes class index 1 and object index 2; the next
    // node takes class 3 and object 4, and a back reference to 4 must find it.
    Bytes b;
    PutClass(b, "CNoSuchClass", 1);
    PutClass(b, "CTestNode", 3);
    Put32(b, 5);
    Put16(b, 0);
    Put16(b, 4);  // back reference to the node
    Put16(b, 2);  // back reference to the object that failed
    CArchive in(b.data(), b.size());
    EXPECT_THROW(in.ReadObject(), CArchiveException);
    // The reader resumes where the unknown object's data ended (here: none).
    CObject* node = in.ReadObject();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(in.ReadObject(), node);
    EXPECT_EQ(in.ReadObject(), nullptr);
    EXPECT_EQ(in.Warnings().size(), 1u);
    delete node;
}

TEST(Archive, TypedReadOfTheWrongClassGivesNullAndAWarning) {
    Bytes b;
    PutClass(b, "CTestLeaf", 1);
    Put16(b, 9);
    Put16(b, 2);  // the same leaf again, read untyped
    CArchive in(b.data(), b.size());
    EXPECT_EQ(in.ReadObjectOf<CTestNode>(), nullptr);
    EXPECT_EQ(in.Warnings().size(), 1u);
    CObject* leaf = in.ReadObject();
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(static_cast<CTestLeaf*>(leaf)->tag, 9);
    delete leaf;  // claimed by the second read; the archive no longer owns it
}

// An object that its reader deleted while the load goes on is forgotten:
// a later reference to it reads as null with a warning, never as the
// freed object.
TEST(Archive, AnObjectDeletedWhileLoadingIsNotReachedAgain) {
    Bytes b;
    PutClass(b, "CTestRemaker", 1);  // class index 1, object index 2
    PutClass(b, "CTestNode", 3);     // class index 3, object index 4
    Put32(b, 5);
    Put16(b, 0);
    Put16(b, 4);  // back reference to the node the remaker deleted
    Put16(b, 2);  // and one to the remaker, which stands
    CArchive ar(b.data(), b.size());
    std::unique_ptr<CObject> remaker(ar.ReadObject());
    ASSERT_TRUE(remaker);
    EXPECT_EQ(ar.ReadObject(), nullptr);
    EXPECT_EQ(ar.Warnings().size(), 1u);
    EXPECT_EQ(ar.ReadObject(), remaker.get());
}

TEST(Archive, DirectionErrors) {
    Bytes out;
    CArchive store(out);
    EXPECT_THROW(ReadRectInt16(store), CArchiveException);
    Bytes in = {1, 0, 2, 0};
    CArchive load(in.data(), in.size());
    try {
        WritePointInt16(load, CPoint(1, 2));
        ADD_FAILURE();
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::readOnly);
    }
}

// The 16-bit fields hold -32768 to 32767 and are sign-extended on read; a
// value beyond them is refused, not cut to another place.
TEST(Archive, Geometry16BitSignExtendsAndRefusesWhatItCannotHold) {
    Bytes out;
    CArchive ar(out);
    WriteRectInt16(ar, CRect(-1, -32768, 32767, 5));
    CArchive in(out.data(), out.size());
    EXPECT_EQ(ReadRectInt16(in), CRect(-1, -32768, 32767, 5));
    for (const CRect& beyond : {CRect(-1, 70000, 3, 5), CRect(0, 0, 32768, 5), CRect(-32769, 0, 0, 0)}) {
        Bytes refused;
        CArchive store(refused);
        try {
            WriteRectInt16(store, beyond);
            ADD_FAILURE() << beyond.left << " " << beyond.top << " " << beyond.right << " " << beyond.bottom;
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::genericException);
            EXPECT_NE(std::string(e.what()).find("does not fit in a design file"), std::string::npos) << e.what();
        }
    }
    Bytes point;
    CArchive storePoint(point);
    EXPECT_THROW(WritePointInt16(storePoint, CPoint(40000, 0)), CArchiveException);
}

TEST(Archive, DeepNestingIsRefused) {
    Bytes b;
    PutClass(b, "CTestNode", 3);
    Put32(b, 0);
    for (int i = 0; i < 1000; ++i) {
        Put16(b, 0x8001);
        Put32(b, 0);
    }
    Put16(b, 0);
    CArchive in(b.data(), b.size());
    EXPECT_THROW(in.ReadObject(), CArchiveException);
}

}  // namespace
