/*
 * Stores and loads graphs of objects as bytes, writing each object and class once and naming it by
 * index afterwards. Writer and reader give out indices in the same order, classes and objects in
 * one sequence, with 0 for null. Read takes a tag, creates the object through the class table and
 * calls its Serialize, which comes back into the archive for the objects inside. The load map
 * records who holds each object, so that when one fails or is left out, no later reference reaches
 * it or what was read in it. Archives loading on a thread form a chain, through which a destroyed
 * object is struck from their tables.
 */
#include "platform/archive.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

#include <fmt/format.h>

#include "platform/text_encoding.h"

namespace {
constexpr uint16_t kNullTag = 0x0000;
constexpr uint16_t kNewClassTag = 0xFFFF;
// Combined with an index this names a known class: class 5 is written as 0x8005.
constexpr uint16_t kClassTag = 0x8000;
// Indices from this value on do not fit the short tag and follow it in 32 bits.
constexpr uint16_t kBigObjectTag = 0x7FFF;
constexpr uint32_t kBigClassTag = 0x80000000u;
// Keeps indices clear of the top bit, which marks a class in the 32-bit form.
constexpr uint32_t kMaxMapCount = 0x3FFFFFFEu;
constexpr size_t kMaxClassNameLength = 63;

const char* CauseText(CArchiveException::Cause c) {
    switch (c) {
        case CArchiveException::none: return "no error";
        case CArchiveException::genericException: return "archive error";
        case CArchiveException::readOnly: return "write to an archive opened for loading";
        case CArchiveException::endOfFile: return "unexpected end of file";
        case CArchiveException::writeOnly: return "read from an archive opened for storing";
        case CArchiveException::badIndex: return "invalid object index or count";
        case CArchiveException::badClass: return "unexpected or unknown class";
        case CArchiveException::badSchema: return "unsupported schema";
        case CArchiveException::bufferFull: return "buffer full";
    }
    return "archive error";
}

std::map<std::string, const CRuntimeClass*, std::less<>>& ClassTable() {
    // Built on first use, so it is there for class records that are themselves static objects, in
    // whatever order those are constructed.
    static std::map<std::string, const CRuntimeClass*, std::less<>> table;
    return table;
}

// Ends a nesting level when the read it guards returns or raises.
struct DepthGuard {
    int& depth;
    explicit DepthGuard(int& d) : depth(d) { ++depth; }
    ~DepthGuard() { --depth; }
};
}  // namespace

CArchiveException::CArchiveException(Cause cause, std::string detail) : m_cause(cause) {
    message_ = CauseText(cause);
    if (!detail.empty()) message_ += ": " + detail;
}

CRuntimeClass::CRuntimeClass(const char* name, uint16_t schema, CreateFn create, const CRuntimeClass* base)
    : m_lpszClassName(name), m_wSchema(schema), m_pfnCreateObject(create), m_pBaseClass(base) {
    // The first class entered under a name stays; a later one of the same name is not found by
    // name.
    ClassTable().emplace(name, this);
}

CObject* CRuntimeClass::CreateObject() const { return m_pfnCreateObject ? m_pfnCreateObject() : nullptr; }

// A class counts as derived from itself.
bool CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const {
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base) return true;
    return false;
}

const CRuntimeClass* CRuntimeClass::FromName(std::string_view name) {
    auto& t = ClassTable();
    auto it = t.find(name);
    return it == t.end() ? nullptr : it->second;
}

// Has no create function, so a stored object of this very class is refused when read.
const CRuntimeClass CObject::classCObject("CObject", 0xFFFF, nullptr, nullptr);
const CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
void CObject::Serialize(CArchive&) {}
bool CObject::IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }

namespace {
// The innermost archive loading on this thread; each keeps the one before.
thread_local CArchive* tLoading = nullptr;
}  // namespace

// Lets the archives loading on this thread forget the address, whoever deletes the object. Without
// it a later reference in the file could yield a dead pointer.
CObject::~CObject() { CArchive::ObjectGone(this); }

CArchive::CArchive(std::vector<uint8_t>& out) : loading_(false), out_(&out) {}

// Keeps only the pointer, so the bytes must outlive the archive.
CArchive::CArchive(const uint8_t* data, size_t size) : loading_(true), data_(data), size_(size) {
    loadMap_.push_back({LoadEntry::Object, LoadEntry::Owned, nullptr, nullptr, 0});  // index 0: null
    outerLoading_ = tLoading;
    tLoading = this;
}

CArchive::~CArchive() {
    if (loading_) {
        // Archives end in the reverse order of their start on one thread.
        if (tLoading == this) tLoading = outerLoading_;
        else
            for (CArchive* a = tLoading; a; a = a->outerLoading_)
                if (a->outerLoading_ == this) {
                    a->outerLoading_ = outerLoading_;
                    break;
                }
    }
    // These are the objects nobody claimed. The archive has already left the chain, so their
    // destructors do not come back to Forget on it.
    std::vector<CObject*> left;
    left.swap(rejected_);
    for (CObject* obj : left) delete obj;
}

void CArchive::ObjectGone(const CObject* obj) {
    for (CArchive* a = tLoading; a; a = a->outerLoading_) a->Forget(obj);
}

void CArchive::Forget(const CObject* obj) {
    auto found = loadIndex_.find(obj);
    if (found == loadIndex_.end()) return;
    const uint32_t index = found->second;
    loadIndex_.erase(found);
    // The entry stays and only its pointer goes, so later indices keep their meaning. The
    // comparison spares an entry that no longer holds this object.
    if (index < loadMap_.size() && loadMap_[index].obj == obj) loadMap_[index].obj = nullptr;
    auto it = std::find(rejected_.begin(), rejected_.end(), obj);
    if (it != rejected_.end()) rejected_.erase(it);
}

size_t CArchive::Position() const { return loading_ ? pos_ : out_->size(); }

void CArchive::RequireLoading() const {
    if (!loading_) throw CArchiveException(CArchiveException::writeOnly);
}

void CArchive::RequireStoring() const {
    if (loading_) throw CArchiveException(CArchiveException::readOnly);
}

void CArchive::Need(size_t n) const {
    // Written as a subtraction because pos_ stays at or below size_, whereas pos_ + n could wrap
    // for a huge n.
    if (n > size_ - pos_) throw CArchiveException(CArchiveException::endOfFile);
}

void CArchive::Write(const void* data, size_t n) {
    RequireStoring();
    const auto* p = static_cast<const uint8_t*>(data);
    out_->insert(out_->end(), p, p + n);
}

// Gives what is left when fewer bytes remain and returns their number. ReadExact raises instead
// and then consumes nothing.
size_t CArchive::Read(void* data, size_t n) {
    RequireLoading();
    size_t k = std::min(n, size_ - pos_);
    if (k) std::memcpy(data, data_ + pos_, k);
    pos_ += k;
    return k;
}

void CArchive::ReadExact(void* data, size_t n) {
    RequireLoading();
    Need(n);
    if (n) std::memcpy(data, data_ + pos_, n);
    pos_ += n;
}

CArchive& CArchive::operator<<(uint8_t v) {
    Write(&v, 1);
    return *this;
}

// Shifting puts the low byte first whatever the machine's own byte order; the readers below
// assemble the value the same way.
CArchive& CArchive::operator<<(uint16_t v) {
    uint8_t b[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    Write(b, 2);
    return *this;
}

CArchive& CArchive::operator<<(uint32_t v) {
    uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                    static_cast<uint8_t>(v >> 24)};
    Write(b, 4);
    return *this;
}

CArchive& CArchive::operator<<(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return *this << bits;
}

CArchive& CArchive::operator<<(double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    *this << static_cast<uint32_t>(bits);
    return *this << static_cast<uint32_t>(bits >> 32);
}

CArchive& CArchive::operator>>(uint8_t& v) {
    ReadExact(&v, 1);
    return *this;
}

CArchive& CArchive::operator>>(int8_t& v) {
    uint8_t u;
    *this >> u;
    v = static_cast<int8_t>(u);
    return *this;
}

CArchive& CArchive::operator>>(uint16_t& v) {
    uint8_t b[2];
    ReadExact(b, 2);
    v = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return *this;
}

CArchive& CArchive::operator>>(int16_t& v) {
    uint16_t u;
    *this >> u;
    v = static_cast<int16_t>(u);
    return *this;
}

CArchive& CArchive::operator>>(uint32_t& v) {
    uint8_t b[4];
    ReadExact(b, 4);
    v = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
        (static_cast<uint32_t>(b[3]) << 24);
    return *this;
}

CArchive& CArchive::operator>>(int32_t& v) {
    uint32_t u;
    *this >> u;
    v = static_cast<int32_t>(u);
    return *this;
}

CArchive& CArchive::operator>>(float& v) {
    uint32_t bits;
    *this >> bits;
    std::memcpy(&v, &bits, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v) {
    uint32_t lo, hi;
    *this >> lo >> hi;
    uint64_t bits = (static_cast<uint64_t>(hi) << 32) | lo;
    std::memcpy(&v, &bits, 8);
    return *this;
}

// The length counts the converted bytes, not the UTF-8 ones, and takes one of three forms: 200 is
// the byte C8, 300 is FF 2C 01, and from 0xFFFE on a 32-bit length follows FF FF FF. The value
// 0xFFFE is kept out of the 16-bit form because ReadString takes it as the mark of a wide string.
void CArchive::WriteString(std::string_view utf8) {
    int lost = 0;
    std::string bytes = Utf8ToCp1252(utf8, &lost);
    if (lost) AddWarning(fmt::format("{} character(s) of \"{}\" have no stored form and were written as '?'", lost, utf8));
    size_t n = bytes.size();
    if (n < 0xFF) {
        *this << static_cast<uint8_t>(n);
    } else if (n < 0xFFFE) {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(n);
    } else {
        *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF) << static_cast<uint32_t>(n);
    }
    Write(bytes.data(), n);
}

std::string CArchive::ReadString() {
    bool unicode = false;
    uint64_t length = 0;
    // Goes round a second time only after the wide mark, as the length then starts again from its
    // one-byte form.
    for (;;) {
        uint8_t b;
        *this >> b;
        if (b < 0xFF) { length = b; break; }
        uint16_t w;
        *this >> w;
        if (w == 0xFFFE) {
            // A second mark is refused, so a run of marks cannot keep the loop going.
            if (unicode) throw CArchiveException(CArchiveException::genericException, "repeated string marker");
            unicode = true;
            continue;
        }
        if (w < 0xFFFF) { length = w; break; }
        uint32_t d;
        *this >> d;
        length = d;
        break;
    }
    size_t bytes = unicode ? 2 : 1;
    // Checked before anything is allocated, so a damaged length cannot ask for a huge string. A
    // wide length counts units: 3 of them need 6 bytes.
    CheckCount(length, bytes);
    if (!unicode) {
        std::string raw(reinterpret_cast<const char*>(data_ + pos_), static_cast<size_t>(length));
        pos_ += raw.size();
        return Cp1252ToUtf8(raw);
    }
    std::u16string units(static_cast<size_t>(length), u'\0');
    for (auto& u : units) {
        uint16_t w;
        *this >> w;
        u = static_cast<char16_t>(w);
    }
    return Utf16ToUtf8(units);
}

void CArchive::WriteCount(uint32_t count) {
    // The value 0xFFFF announces the long form, so a count of exactly 65535 takes that form too, 6
    // bytes in all.
    if (count < 0xFFFF) {
        *this << static_cast<uint16_t>(count);
    } else {
        *this << static_cast<uint16_t>(0xFFFF) << count;
    }
}

uint32_t CArchive::ReadCount() {
    uint16_t w;
    *this >> w;
    if (w != 0xFFFF) return w;
    uint32_t d;
    *this >> d;
    return d;
}

void CArchive::CheckCount(uint64_t count, size_t minBytesEach, uint64_t cap) const {
    RequireLoading();
    if (count > cap) throw CArchiveException(CArchiveException::badIndex, fmt::format("count {} above {}", count, cap));
    // Dividing avoids the overflow a product could have: with 10 bytes left and 4 for each item, 2
    // pass and 3 are refused. A minimum of 0 skips this test.
    if (minBytesEach && count > (size_ - pos_) / minBytesEach)
        throw CArchiveException(CArchiveException::endOfFile, fmt::format("count {} larger than the data left", count));
}

// Answers the schema once and 0xFFFF after that. An object's Serialize has to ask before it reads
// objects inside it, since each of those sets the value anew.
uint16_t CArchive::GetObjectSchema() {
    uint16_t s = objectSchema_;
    objectSchema_ = 0xFFFF;
    return s;
}

void CArchive::WriteObject(const CObject* obj) {
    RequireStoring();
    if (!obj) {
        *this << kNullTag;
        return;
    }
    // Objects are known by address, so they must stay alive until the storing ends: another one at
    // a freed address would be written as a reference to the first.
    auto seen = storeMap_.find(obj);
    if (seen != storeMap_.end()) {
        uint32_t index = seen->second;
        if (index < kBigObjectTag) {
            *this << static_cast<uint16_t>(index);
        } else {
            *this << kBigObjectTag << index;
        }
        return;
    }
    const CRuntimeClass* cls = obj->GetRuntimeClass();
    auto classSeen = storeMap_.find(cls);
    if (classSeen != storeMap_.end()) {
        uint32_t index = classSeen->second;
        if (index < kBigObjectTag) {
            *this << static_cast<uint16_t>(kClassTag | index);
        } else {
            *this << kBigObjectTag << (kBigClassTag | index);
        }
    } else {
        size_t len = std::strlen(cls->m_lpszClassName);
        *this << kNewClassTag << cls->m_wSchema << static_cast<uint16_t>(len);
        Write(cls->m_lpszClassName, len);
        storeMap_.emplace(cls, storeCount_++);
    }
    if (storeCount_ >= kMaxMapCount) throw CArchiveException(CArchiveException::badIndex, "too many objects");
    // Entered before its contents are written, so an object that leads back to itself is written
    // as an index there and the recursion ends.
    storeMap_.emplace(obj, storeCount_++);
    const_cast<CObject*>(obj)->Serialize(*this);
}

uint32_t CArchive::ReadTag(bool* isClass) {
    uint16_t w;
    *this >> w;
    uint32_t tag;
    if (w == kBigObjectTag) {
        *this >> tag;
    } else {
        // Moves the class mark from bit 15 to bit 31, so that short and long tags are tested
        // alike: 0x8005 becomes 0x80000005 and is answered as class index 5.
        tag = (static_cast<uint32_t>(w & kClassTag) << 16) | (w & ~kClassTag);
    }
    *isClass = (tag & kBigClassTag) != 0;
    // This tag has the class bit set as well, so the caller sees isClass true together with this
    // value.
    if (w == kNewClassTag) return kNewClassTag;
    return *isClass ? (tag & ~kBigClassTag) : tag;
}

// Clears pointers but deletes nothing and removes no entry, as the indices after them must stay
// valid.
void CArchive::NullEntriesFrom(size_t index) {
    for (size_t i = index; i < loadMap_.size(); ++i)
        if (loadMap_[i].kind == LoadEntry::Object) loadMap_[i].obj = nullptr;
}

void CArchive::DropRejected(size_t from, size_t to) {
    // They go while what they point at (the object being dropped, the
    // design it belongs to) still stands.
    for (size_t i = std::min(to, loadMap_.size()); i-- > from;) {
        LoadEntry& e = loadMap_[i];
        // Only objects still kept by the archive are deleted here; the others go with whoever
        // holds them.
        if (e.kind != LoadEntry::Object || !e.obj || e.state != LoadEntry::Unowned) continue;
        auto it = std::find(rejected_.begin(), rejected_.end(), e.obj);
        if (it == rejected_.end()) continue;
        // Off the list and out of the map before the delete, because the destructor comes back
        // through Forget.
        rejected_.erase(it);
        CObject* gone = e.obj;
        e.obj = nullptr;
        delete gone;
    }
}

// Claimed objects may have been read long before the failed one, so their entries can lie below
// the range that NullEntriesFrom clears.
void CArchive::NullClaimsFrom(size_t first) {
    for (size_t k = first; k < claims_.size(); ++k) loadMap_[claims_[k]].obj = nullptr;
}

CObject* CArchive::ReadObject(const CRuntimeClass* expected) { return Read(expected, Use::Any); }

// For a caller that must have the object: one of the wrong class raises an error instead of a
// warning and null.
CObject* CArchive::ReadOwnedObject(const CRuntimeClass* expected) { return Read(expected, Use::Owned); }

// The caller does not become the owner. A new object found in this place is deleted and null is
// returned.
CObject* CArchive::ReadReference(const CRuntimeClass* expected) { return Read(expected, Use::Reference); }

// The object is returned while the archive goes on holding it, until a later read claims it.
CObject* CArchive::ReadSharedReference(const CRuntimeClass* expected) { return Read(expected, Use::Shared); }

CArchive::NestingGuard::NestingGuard(CArchive& ar) : ar_(ar) {
    // Tested before the count goes up: a constructor that raises gets no destructor call to bring
    // it down again.
    if (ar_.depth_ >= kMaxDepth) throw CArchiveException(CArchiveException::genericException, "objects nested too deeply");
    ++ar_.depth_;
}

// A bad index raises for every use, and so does an unsuitable object where an owner is wanted. The
// other uses get a warning and null, so the rest of the file still loads. An object still being
// read may be referred to, such as a parent by its child, but its fields may not be filled yet.
CObject* CArchive::ReadBackReference(uint32_t tag, size_t tagPos, const CRuntimeClass* expected, Use use) {
    if (tag >= loadMap_.size() || loadMap_[tag].kind != LoadEntry::Object)
        throw CArchiveException(CArchiveException::badIndex, fmt::format("object index {} at offset {}", tag, tagPos));
    LoadEntry& entry = loadMap_[tag];
    CObject* obj = entry.obj;
    if (use == Use::Owned) {
        // Only an object that nobody holds yet can be given an owner;
        // anything else would be owned twice (or be its own ancestor).
        if (!obj || entry.state != LoadEntry::Unowned)
            throw CArchiveException(CArchiveException::badIndex,
                                    fmt::format("object index {} at offset {} refers to an object that already has an owner", tag, tagPos));
        if (expected && !obj->IsKindOf(expected))
            throw CArchiveException(CArchiveException::badClass,
                                    fmt::format("the object at index {} is a {} where a {} belongs", tag,
                                                obj->GetRuntimeClass()->m_lpszClassName, expected->m_lpszClassName));
    }
    if (!obj) {
        AddWarning(fmt::format("a reference at offset {} names an object that could not be read", tagPos));
        return nullptr;
    }
    // The archive would delete such an object in the end if nobody claimed it, leaving the
    // reference dangling.
    if (use == Use::Reference && entry.state == LoadEntry::Unowned) {
        AddWarning(fmt::format("a reference at offset {} names a {} that belongs nowhere", tagPos,
                               obj->GetRuntimeClass()->m_lpszClassName));
        return nullptr;
    }
    if (expected && !obj->IsKindOf(expected)) {
        AddWarning(fmt::format("a reference at offset {} names a {} where a {} belongs",
                               tagPos, obj->GetRuntimeClass()->m_lpszClassName, expected->m_lpszClassName));
        return nullptr;
    }
    if (entry.state == LoadEntry::Unowned && use != Use::Shared) {
        // A back reference of the right class claims an object that an
        // earlier read of the wrong class left with the archive.
        auto it = std::find(rejected_.begin(), rejected_.end(), obj);
        if (it != rejected_.end()) rejected_.erase(it);
        entry.state = LoadEntry::Owned;
        // Whatever now holds it may go on a failure: its entry must go too.
        claims_.push_back(tag);
    }
    return obj;
}

// Reads one object, new or already known. For the first object of a first class, the class takes
// index 1 and the object 2; a second object of that class starts with tag 0x8001 and takes 3, and
// a later tag 0x0002 means the first object again. Any failure is raised after the half-read
// object has been deleted.
CObject* CArchive::Read(const CRuntimeClass* expected, Use use) {
    RequireLoading();
    // Every nested object comes back through here by way of Serialize, so this limit keeps deeply
    // nested input from using up the stack.
    if (depth_ >= kMaxDepth) throw CArchiveException(CArchiveException::genericException, "objects nested too deeply");
    DepthGuard guard(depth_);

    bool isClass = false;
    size_t tagPos = pos_;
    uint32_t tag = ReadTag(&isClass);

    if (!isClass) {
        // Null or a reference to an object already read.
        if (tag == 0) return nullptr;
        return ReadBackReference(tag, tagPos, expected, use);
    }

    uint16_t schema;
    const CRuntimeClass* cls;
    std::string name;
    if (tag == kNewClassTag) {
        uint16_t len;
        *this >> schema >> len;
        if (len > kMaxClassNameLength)
            throw CArchiveException(CArchiveException::badClass, fmt::format("class name of {} bytes at offset {}", len, tagPos));
        name.resize(len);
        ReadExact(name.data(), len);
        cls = CRuntimeClass::FromName(name);
        if (loadMap_.size() >= kMaxMapCount) throw CArchiveException(CArchiveException::badIndex, "too many objects");
        // Entered before the object, as the writer numbers them. An unknown name is entered with a
        // null class, and the creation below then fails.
        loadMap_.push_back({LoadEntry::Class, LoadEntry::Owned, cls, nullptr, schema});
    } else {
        if (tag == 0 || tag >= loadMap_.size() || loadMap_[tag].kind != LoadEntry::Class)
            throw CArchiveException(CArchiveException::badIndex, fmt::format("class index {} at offset {}", tag, tagPos));
        cls = loadMap_[tag].cls;
        // The schema is stored once, with the class, and holds for all its later objects.
        schema = loadMap_[tag].schema;
    }

    // The object takes its index even when it cannot be created, so that
    // the indices of everything after it stay as the writer gave them.
    if (loadMap_.size() >= kMaxMapCount) throw CArchiveException(CArchiveException::badIndex, "too many objects");
    size_t index = loadMap_.size();
    // The entry is made before the contents are read, so that objects inside take the indices
    // after it. The Reading state stops anything inside from claiming the object as its own child.
    loadMap_.push_back({LoadEntry::Object, LoadEntry::Reading, cls, nullptr, schema});

    CObject* obj = cls ? cls->CreateObject() : nullptr;
    if (!obj) {
        throw CArchiveException(CArchiveException::badClass,
                                fmt::format("class {} at offset {} cannot be created",
                                            cls ? cls->m_lpszClassName : (name.empty() ? "(unknown)" : Cp1252ToUtf8(name).c_str()), tagPos));
    }
    loadMap_[index].obj = obj;
    // Lets Forget find the entry by address when the object is destroyed.
    loadIndex_[obj] = static_cast<uint32_t>(index);
    objectSchema_ = schema;
    // What the object's read takes over goes with it: an object read
    // before and claimed inside it is deleted with it.
    const size_t claimsBegin = claims_.size();
    loadMap_[index].claimsBegin = static_cast<uint32_t>(claimsBegin);
    try {
        obj->Serialize(*this);
        // Notes which entries and claims belong to this object, for Discard. The entry is looked
        // up again because nested reads may have moved the map.
        loadMap_[index].end = static_cast<uint32_t>(loadMap_.size());
        loadMap_[index].claimsEnd = static_cast<uint32_t>(claims_.size());
    } catch (...) {
        // Nothing read inside a failed object may be reached later.
        DropRejected(index + 1, loadMap_.size());
        // Comes after the drop, which finds its objects through these pointers. The object's own
        // entry is cleared as well.
        NullEntriesFrom(index);
        NullClaimsFrom(claimsBegin);
        delete obj;
        throw;
    }
    bool wrongClass = expected && !obj->IsKindOf(expected);
    if (use == Use::Reference) {
        // Nobody would own an object stored in place of a reference.
        AddWarning(fmt::format("a new {} at offset {} stands where a reference belongs; it is left out",
                               obj->GetRuntimeClass()->m_lpszClassName, tagPos));
        DropRejected(index + 1, loadMap_.size());
        NullEntriesFrom(index);
        NullClaimsFrom(claimsBegin);
        delete obj;
        return nullptr;
    }
    if (wrongClass && use == Use::Owned) {
        // Put together before the delete, as it needs the object's class.
        std::string text = fmt::format("the object at offset {} is a {} where a {} belongs", tagPos,
                                       obj->GetRuntimeClass()->m_lpszClassName, expected->m_lpszClassName);
        DropRejected(index + 1, loadMap_.size());
        NullEntriesFrom(index);
        NullClaimsFrom(claimsBegin);
        delete obj;
        throw CArchiveException(CArchiveException::badClass, text);
    }
    if (wrongClass) {
        AddWarning(fmt::format("the object at offset {} is a {} where a {} belongs", tagPos,
                               obj->GetRuntimeClass()->m_lpszClassName, expected->m_lpszClassName));
        // The archive keeps the object for a later claim; what it holds may
        // be deleted with it, so references into it read as null.
        NullEntriesFrom(index + 1);
        NullClaimsFrom(claimsBegin);
        loadMap_[index].state = LoadEntry::Unowned;
        // On this list the object belongs to the archive, which deletes it at the end unless a
        // claim takes it off.
        rejected_.push_back(obj);
        return nullptr;
    }
    if (use == Use::Shared) {
        // Read ahead of the list that owns it: kept for that list's claim.
        loadMap_[index].state = LoadEntry::Unowned;
        rejected_.push_back(obj);
        return obj;
    }
    // From here on the caller owns the object, and a later attempt to own it by index is refused.
    loadMap_[index].state = LoadEntry::Owned;
    return obj;
}

// Deletes an object that a caller got from the archive but does not want, and makes later
// references to it or its contents read as null. An object the archive does not know is just
// deleted.
void CArchive::Discard(CObject* obj) {
    if (!obj) return;
    for (size_t i = 1; i < loadMap_.size(); ++i) {
        LoadEntry& e = loadMap_[i];
        if (e.kind != LoadEntry::Object || e.obj != obj) continue;
        // Covers at least the object's own entry. For an object at index 4 whose end is 7, entries
        // 4, 5 and 6 are cleared.
        size_t end = std::max<size_t>(e.end, i + 1);
        const size_t claimsBegin = e.claimsBegin, claimsEnd = std::min<size_t>(e.claimsEnd, claims_.size());
        DropRejected(i + 1, end);
        for (size_t k = i; k < end && k < loadMap_.size(); ++k)
            if (loadMap_[k].kind == LoadEntry::Object) loadMap_[k].obj = nullptr;
        // Objects claimed from outside that range are held by this one and may go with it.
        for (size_t k = claimsBegin; k < claimsEnd; ++k) loadMap_[claims_[k]].obj = nullptr;
        break;
    }
    // The archive may still hold the object; left on the list, it would be deleted a second time
    // later.
    auto it = std::find(rejected_.begin(), rejected_.end(), obj);
    if (it != rejected_.end()) rejected_.erase(it);
    delete obj;
}

namespace {

// A coordinate the file's 16-bit fields cannot hold is refused: cut to its
// low bits it would load as another place.
bool FitsInt16Field(int value) { return value >= INT16_MIN && value <= INT16_MAX; }

uint16_t Int16Field(int value) {
    if (!FitsInt16Field(value))
        throw CArchiveException(
            CArchiveException::genericException,
            fmt::format("the coordinate {} does not fit in a design file (-32768 to 32767)", value));
    // Negative values keep their 16 bits: -1 is written as 0xFFFF and read back through int16_t as
    // -1.
    return static_cast<uint16_t>(value);
}

}  // namespace

// Lets a caller find out beforehand whether WriteRectInt16 would raise.
bool FitsInt16(const CRect& r) {
    return FitsInt16Field(r.left) && FitsInt16Field(r.top) && FitsInt16Field(r.right) && FitsInt16Field(r.bottom);
}

// The fields go out one by one, so a refusal at a later one leaves those before it already
// written.
void WriteRectInt16(CArchive& ar, const CRect& r) {
    ar << Int16Field(r.left) << Int16Field(r.top) << Int16Field(r.right) << Int16Field(r.bottom);
}

void WritePointInt16(CArchive& ar, const CPoint& p) { ar << Int16Field(p.x) << Int16Field(p.y); }

void WriteSizeInt16(CArchive& ar, const CSize& s) { ar << Int16Field(s.cx) << Int16Field(s.cy); }

// Takes 8 bytes in the writer's order: left, top, right, bottom. Reading as signed 16-bit values
// brings negative coordinates back.
CRect ReadRectInt16(CArchive& ar) {
    int16_t l, t, r, b;
    ar >> l >> t >> r >> b;
    return CRect(l, t, r, b);
}

CPoint ReadPointInt16(CArchive& ar) {
    int16_t x, y;
    ar >> x >> y;
    return CPoint(x, y);
}

CSize ReadSizeInt16(CArchive& ar) {
    int16_t x, y;
    ar >> x >> y;
    return CSize(x, y);
}
