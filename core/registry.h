// The part registry: the one table that ties part-adding commands to part
// classes, and the replacements of retired classes that older designs
// stored.
//
// Rows name their classes; a class is found by name when a row is used, so
// a class that is not part of the program yet (or not linked into it) makes
// its rows create nothing, the way an unknown class fails in a design file.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/archive.h"

class CPart;

// The view operations that create some parts themselves (they ask the user
// first, or refuse). The design view implements them.
class CPartFactoryView {
public:
    virtual ~CPartFactoryView() = default;
    virtual CPart* CreateFlashViewer() = 0;
    virtual CPart* CreateLoudSpeaker() = 0;  // null when the design has a loudspeaker
    virtual CPart* CreatePicture() = 0;
    virtual CPart* CreateStandardPicture() = 0;
    virtual CPart* CreateProbe() = 0;
    virtual CPart* CreateTextLabel() = 0;
};
using PartViewFactory = CPart* (CPartFactoryView::*)();

struct CPartRegistryEntry {
    int32_t commandId = 0;             // 0x8000-33999; its string: status text, line break, short name
    const char* partClass = nullptr;   // the class the row stands for
    const char* replacement = nullptr; // the class created instead (retired classes)
    int32_t extra = 0;                 // handed to the creating view
    PartViewFactory factory = nullptr; // creation through the view

    const CRuntimeClass* PartClass() const { return CRuntimeClass::FromName(partClass); }
    const CRuntimeClass* Replacement() const { return replacement ? CRuntimeClass::FromName(replacement) : nullptr; }
};

class CPartRegistry {
public:
    static constexpr int kCapacity = 250;
    static constexpr int kStandardRowCount = 203;

    // An empty table; Build fills the program's rows.
    CPartRegistry() = default;
    void Build();
    // Appends a row (building a table); false when the table is full.
    bool Add(const CPartRegistryEntry& row);

    int Count() const { return count_; }
    const CPartRegistryEntry& Row(int index) const { return rows_.at(static_cast<size_t>(index)); }

    // A new part for the row, or null (index -1, a class that cannot be
    // created). With a view and a factory row, the view creates it.
    CObject* CreateByIndex(int index, CPartFactoryView* view, int* extra) const;
    int IndexOfId(int commandId) const;
    CObject* CreateById(int commandId, CPartFactoryView* view, int* extra) const;
    int IndexOfClass(const CRuntimeClass* cls) const;
    int IndexOfClassName(std::string_view className) const;
    // The command id of the class's first row, or 0.
    int IdOfClass(const CRuntimeClass* cls) const;
    int IdOfClassName(std::string_view className) const;
    CObject* CreateByClass(const CRuntimeClass* cls, CPartFactoryView* view) const;
    // A new object of the replacement of the retired object's class, or
    // null; a new part records the retired class in `legacyClass`.
    CObject* CreateReplacement(const CObject* retired) const;
    // The factory behind a retired class's record: what the archive gets
    // when a design names that class.
    CObject* CreateForRetiredClass(const CRuntimeClass* retired) const;

    static bool IsClassNameInChain(std::string_view className, const CRuntimeClass* cls);
    static bool StringsEqual(const char* a, const char* b);
    // The second set of ids for simple starter parts, which the view places
    // in its own way.
    static bool IsStarterCommand(int commandId) { return commandId >= 33950 && commandId <= 33964; }

private:
    CObject* CreateForRow(const CPartRegistryEntry& row) const;

    std::array<CPartRegistryEntry, kCapacity> rows_{};
    int count_ = 0;
};

// The program's registry, built on first use and never changed afterwards.
// It also registers the class records of the retired classes by name.
const CPartRegistry& GetPartRegistry();

// The retired classes' records, in table order.
int RetiredClassCount();
const CRuntimeClass* RetiredClass(int index);
