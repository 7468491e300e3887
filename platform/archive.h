// The object archive: the framework's serialisation format, byte for byte.
//
// Little-endian; WORD 16-bit, DWORD/int/LONG 32-bit, double IEEE 64-bit.
// Object tags: 0x0000 null; 0xFFFF a new class (WORD schema, WORD name
// length, ASCII name) followed by its object; 0x8000|index an object of a
// class already seen; a plain index a back reference; 0x7FFF followed by a
// DWORD for large indices (class indices then carry 0x80000000). One index
// counter, starting at 1, is shared by classes and objects; a new class
// takes its index before its object.
//
// Counted strings: BYTE length, or 0xFF + WORD, or 0xFF 0xFFFF + DWORD;
// 0xFF 0xFFFE introduces a UTF-16LE string (read, never written). Strings are
// UTF-8 inside the program and Windows-1252 in the archive.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/geometry.h"

class CArchive;
class CObject;

class CArchiveException : public std::exception {
public:
    enum Cause {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
        bufferFull = 8,
    };
    explicit CArchiveException(Cause cause, std::string detail = {});
    const char* what() const noexcept override { return message_.c_str(); }
    Cause m_cause;

private:
    std::string message_;
};

// Run-time class record: name, schema, base record and factory. The base
// named here is the class's base as far as the archive and class tests are
// concerned; it may differ from the C++ base.
struct CRuntimeClass {
    using CreateFn = CObject* (*)();

    CRuntimeClass(const char* name, uint16_t schema, CreateFn create, const CRuntimeClass* base);
    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    const char* m_lpszClassName;
    uint16_t m_wSchema;  // 0xFFFF: not creatable from an archive
    CreateFn m_pfnCreateObject;
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class, or null when the class has no factory or
    // the factory answers none.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
    // The registered class of that name, or null.
    static const CRuntimeClass* FromName(std::string_view name);
};

#define RUNTIME_CLASS(C) (&C::class##C)

#define DECLARE_DYNAMIC(C)                                   \
public:                                                      \
    static const CRuntimeClass class##C;                     \
    static const CRuntimeClass* ThisClass() { return &class##C; } \
    const CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_SERIAL(C) \
    DECLARE_DYNAMIC(C)    \
    static CObject* CreateObject();

#define IMPLEMENT_DYNAMIC(C, Base)                                                  \
    const CRuntimeClass C::class##C(#C, 0xFFFF, nullptr, RUNTIME_CLASS(Base));      \
    const CRuntimeClass* C::GetRuntimeClass() const { return &C::class##C; }

// A class record whose factory is a function of the caller's (retired
// classes create their replacement).
#define IMPLEMENT_SERIAL_CREATE(C, Base, schema, create)                           \
    CObject* C::CreateObject() { return create(); }                                \
    const CRuntimeClass C::class##C(#C, schema, &C::CreateObject, RUNTIME_CLASS(Base)); \
    const CRuntimeClass* C::GetRuntimeClass() const { return &C::class##C; }

#define IMPLEMENT_SERIAL(C, Base, schema)                                           \
    CObject* C::CreateObject() { return new C; }                                    \
    const CRuntimeClass C::class##C(#C, schema, &C::CreateObject, RUNTIME_CLASS(Base)); \
    const CRuntimeClass* C::GetRuntimeClass() const { return &C::class##C; }

class CObject {
public:
    // An object deleted while an archive loads goes out of that archive's
    // map, so that no later reference in the file reaches it.
    virtual ~CObject();
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual void Serialize(CArchive& ar);
    bool IsKindOf(const CRuntimeClass* cls) const;
    static const CRuntimeClass classCObject;
    static const CRuntimeClass* ThisClass() { return &classCObject; }
};

class CArchive {
public:
    // Storing: bytes are appended to `out`.
    explicit CArchive(std::vector<uint8_t>& out);
    // Loading from a byte block that outlives the archive.
    CArchive(const uint8_t* data, size_t size);
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const { return loading_; }
    bool IsStoring() const { return !loading_; }

    // Position of the next byte read (loading) or the bytes written so far.
    size_t Position() const;
    size_t BytesLeft() const { return loading_ ? size_ - pos_ : 0; }

    // Raw bytes. Read answers how many bytes it could read (fewer only at
    // the end); ReadExact raises endOfFile when the bytes are not there.
    void Write(const void* data, size_t n);
    size_t Read(void* data, size_t n);
    void ReadExact(void* data, size_t n);

    CArchive& operator<<(uint8_t v);
    CArchive& operator<<(int8_t v) { return *this << static_cast<uint8_t>(v); }
    CArchive& operator<<(uint16_t v);
    CArchive& operator<<(int16_t v) { return *this << static_cast<uint16_t>(v); }
    CArchive& operator<<(uint32_t v);
    CArchive& operator<<(int32_t v) { return *this << static_cast<uint32_t>(v); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    CArchive& operator<<(const std::string& utf8) { WriteString(utf8); return *this; }

    CArchive& operator>>(uint8_t& v);
    CArchive& operator>>(int8_t& v);
    CArchive& operator>>(uint16_t& v);
    CArchive& operator>>(int16_t& v);
    CArchive& operator>>(uint32_t& v);
    CArchive& operator>>(int32_t& v);
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);
    CArchive& operator>>(std::string& utf8) { utf8 = ReadString(); return *this; }

    // Counted strings in Windows-1252 (UTF-16LE accepted when reading).
    // Characters without a Windows-1252 form are written as '?' and noted
    // as a warning.
    void WriteString(std::string_view utf8);
    std::string ReadString();

    // The framework's item count: WORD, or 0xFFFF followed by a DWORD.
    void WriteCount(uint32_t count);
    uint32_t ReadCount();

    // Checks a count read from the file before anything is allocated for it:
    // `count` items of at least `minBytesEach` bytes must fit in the bytes
    // left, and `count` must not pass `cap`. Raises badIndex otherwise.
    void CheckCount(uint64_t count, size_t minBytesEach, uint64_t cap = UINT32_MAX) const;

    // Objects with class records and back references.
    void WriteObject(const CObject* obj);
    // Whether this storing archive has written the object already (a
    // WriteObject of it now writes a back reference).
    bool IsStored(const CObject* obj) const { return storeMap_.count(obj) != 0; }
    // Reads one object reference. With an expected class, an object of
    // another class reads as null and adds a load warning. Raises the
    // archive exception when the object cannot be read (unknown class,
    // damaged data); the load map keeps the indices the writer gave.
    CObject* ReadObject(const CRuntimeClass* expected = nullptr);
    template <class T>
    T* ReadObjectOf() { return dynamic_cast<T*>(ReadObject(T::ThisClass())); }

    // Reads an object that the caller will own (a child, a group): null, or
    // a new object. An object has one owner, so a back reference raises
    // badIndex, except to an object that an earlier typed read left with
    // the archive (it is handed over). A new object of another class than
    // `expected` is deleted and raises badClass.
    CObject* ReadOwnedObject(const CRuntimeClass* expected = nullptr);
    template <class T>
    T* ReadOwnedObjectOf() { return static_cast<T*>(ReadOwnedObject(T::ThisClass())); }

    // Reads a reference that the caller does not own (a link, an owner, a
    // target): null, or an object read earlier that has an owner or is still
    // being read. Anything else reads as null with a load warning: an object
    // of another class, one that could not be read, one nobody owns, or a
    // new object stored where a reference belongs (it is read past and
    // deleted, and references into it read as null too).
    CObject* ReadReference(const CRuntimeClass* expected = nullptr);
    template <class T>
    T* ReadReferenceOf() { return static_cast<T*>(ReadReference(T::ThisClass())); }

    // Reads a reference to an object that a list read later owns, and that
    // may come in full here when the writer met the reference first (the
    // partner of a terminal, stored ahead of it among its part's children):
    // null, an object read earlier, or a new object that the archive keeps
    // for the list to claim (deleted with the archive when nothing does).
    // Another class reads as null with a load warning.
    CObject* ReadSharedReference(const CRuntimeClass* expected);

    // Deletes an object that this archive read and the caller owns but will
    // not keep; references to it, or into what it holds, read as null.
    void Discard(CObject* obj);

    // Called for every object deleted while this thread has a loading
    // archive: a part that replaces what it read (older stored forms, its
    // own handles made again) deletes objects that later references in the
    // file may still name; those references read as null from then on.
    static void ObjectGone(const CObject* obj);

    // Counts one level of nesting for reading that is not an object read
    // (fields of an object that could not be read, read by a stand-in), so
    // that such reading cannot nest without end. Raises genericException,
    // as ReadObject does, when the levels are used up.
    class NestingGuard {
    public:
        explicit NestingGuard(CArchive& ar);
        ~NestingGuard() { --ar_.depth_; }
        NestingGuard(const NestingGuard&) = delete;
        NestingGuard& operator=(const NestingGuard&) = delete;

    private:
        CArchive& ar_;
    };

    // The schema stored with the class of the object being read; answered
    // once per object, then 0xFFFF.
    uint16_t GetObjectSchema();

    // Problems found while loading that did not stop it.
    const std::vector<std::string>& Warnings() const { return warnings_; }
    void AddWarning(std::string text) { warnings_.push_back(std::move(text)); }

    // How deeply objects may nest inside each other while loading.
    static constexpr int kMaxDepth = 200;

private:
    struct LoadEntry {
        enum Kind : uint8_t { Class, Object } kind;
        // Who answers for an object: still being read, handed to an owner,
        // or left with the archive (read by a typed read of another class).
        enum State : uint8_t { Reading, Owned, Unowned } state;
        const CRuntimeClass* cls;  // null for a class this program does not know
        CObject* obj;              // null for an object that could not be read
        uint16_t schema;
        uint32_t end = 0;          // first index after what the object's read added
        // The claims (claims_) its read made: objects read before it that
        // its contents took over, and that go when it goes.
        uint32_t claimsBegin = 0, claimsEnd = 0;
    };
    enum class Use { Any, Owned, Reference, Shared };

    CObject* Read(const CRuntimeClass* expected, Use use);
    CObject* ReadBackReference(uint32_t tag, size_t tagPos, const CRuntimeClass* expected, Use use);
    uint32_t ReadTag(bool* isClass);
    const LoadEntry& ReadClassEntry(uint32_t tag, uint32_t* classIndex);
    void NullEntriesFrom(size_t index);
    // Nulls the entries of the claims from `first` on.
    void NullClaimsFrom(size_t first);
    // Deletes the objects left with the archive among the entries from
    // `from` to `to` (read inside an object that goes), innermost first.
    void DropRejected(size_t from, size_t to);
    void Forget(const CObject* obj);
    void Need(size_t n) const;
    void RequireLoading() const;
    void RequireStoring() const;

    bool loading_;
    std::vector<uint8_t>* out_ = nullptr;
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;

    std::vector<LoadEntry> loadMap_;
    std::vector<CObject*> rejected_;  // objects read but not handed out (wrong class)
    // Entries of objects left with the archive that a later back reference
    // took over, in the order taken.
    std::vector<uint32_t> claims_;
    // Index of each object in loadMap_, for an object deleted while loading.
    std::unordered_map<const CObject*, uint32_t> loadIndex_;
    // The loading archive that was current on this thread before this one.
    CArchive* outerLoading_ = nullptr;
    std::unordered_map<const void*, uint32_t> storeMap_;
    uint32_t storeCount_ = 1;
    int depth_ = 0;
    uint16_t objectSchema_ = 0xFFFF;
    std::vector<std::string> warnings_;
};

// Geometry in 16-bit form: each value is written as a signed 16-bit field
// and sign-extended on read. A value outside -32768 to 32767 is refused
// with genericException before anything of it is written (cut to 16 bits it
// would load as another place). Writing to a loading archive raises
// readOnly, reading from a storing archive raises writeOnly.
void WriteRectInt16(CArchive& ar, const CRect& r);
// Whether every corner of the rectangle fits those fields.
bool FitsInt16(const CRect& r);
void WritePointInt16(CArchive& ar, const CPoint& p);
void WriteSizeInt16(CArchive& ar, const CSize& s);
CRect ReadRectInt16(CArchive& ar);
CPoint ReadPointInt16(CArchive& ar);
CSize ReadSizeInt16(CArchive& ar);
