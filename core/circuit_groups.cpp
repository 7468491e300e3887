// The design's five part groups, the part iterator and the list
// operations on the groups.
#include <algorithm>
#include <cstring>
#include <memory>
#include <unordered_set>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/part_lists_check.h"
#include "platform/archive.h"

namespace {
// Keeps a design's parts sorted into five groups, each a plain part whose child chain holds the
// members. The groups hang on the design's own child chain, and besides that each has a slot
// pointer and an entry in the name map, so code that makes, binds or drops a group has to keep all
// three in step. Adding a part classifies it, places it and counts it; loading first binds the
// stored groups to the slots, fills the gaps and then checks the lists before other code walks
// them. The iterator visits the groups one after another and looks one part ahead, so loops that
// delete parts start it over after each deletion.
constexpr int kCapacitorKind = 1;
constexpr int kMassKind = 6;

bool IsCtrlBlock(const CPart* p) { return IsKindOfClassNamed(p, "CCtrlBlock"); }
bool IsComponent(const CPart* p) { return IsKindOfClassNamed(p, "CComponent"); }
bool IsMechanical(const CPart* p) { return IsKindOfClassNamed(p, "CMechComp"); }

// Inserts `part` after `after` in a chain whose head is `group`'s first child.
void InsertAfter(CPart* group, CPart* after, CPart* part) {
    // A null `after` means the head of the list, which is where the group's own AddChild puts a
    // part.
    if (!after) {
        group->AddChild(part);
        return;
    }
    // The new part takes over the rest of the chain before `after` points to it; the other way
    // round the tail would be lost.
    part->next = after->next;
    after->next = part;
    // The links were set by hand here, so the change has to be reported by hand too.
    NoteDesignChange();
}
}  // namespace

// --- Groups ---

CPart** CCircuit::GroupSlot(int code) {
    // Hands out the address of the pointer, so a caller gets the slot even while it holds no
    // group. A code without a slot, kGroupSubList among them, gives null. AddChild and
    // ReplaceGroupContents use the result unchecked, which works because ClassifyPart returns just
    // the five codes listed here and CreateMissingGroups has run before.
    switch (code) {
        case kGroupComponents: return &components_;
        case kGroupOthers: return &others_;
        case kGroupProbes: return &probes_;
        case kGroupWires: return &wires_;
        case kGroupFlowObjects: return &flowObjects_;
        default: return nullptr;
    }
}

// Null can mean two things: an unknown code, or a group that is not bound at the moment, as
// between ForgetGroupPointers and CreateMissingGroups.
CPart* CCircuit::GetGroup(int code) const {
    switch (code) {
        case kGroupComponents: return components_;
        case kGroupOthers: return others_;
        case kGroupProbes: return probes_;
        case kGroupWires: return wires_;
        case kGroupFlowObjects: return flowObjects_;
        default: return nullptr;
    }
}

CPart* CCircuit::GetGroupByName(const std::string& name) const {
    auto it = groupNames_.find(name);
    return it == groupNames_.end() ? nullptr : it->second;
}

// Searches the map by value. A group without an entry gives an empty name, and StoreGroups would
// write that name to the file, so the map must be filled before a design is stored.
std::string CCircuit::GroupNameOf(const CPart* group) const {
    for (const auto& [name, g] : groupNames_)
        if (g == group) return name;
    return {};
}

int CCircuit::ClassifyPart(const CPart* part) {
    // Flowchart blocks are components too; they keep a group of their own.
    if (IsKindOfClassNamed(part, "CFlowObject")) return kGroupFlowObjects;
    if (IsComponent(part)) return kGroupComponents;
    if (IsKindOfClassNamed(part, "CWire")) return kGroupWires;
    if (IsKindOfClassNamed(part, "CProbe")) return kGroupProbes;
    // Whatever matched no test above lands here, plain parts included, so every part has a group.
    return kGroupOthers;
}

CPart* CCircuit::NewGroup(const char* name) {
    auto* group = new CPart;
    // It must be the base-class call. The design's own AddChild would treat the group as a part
    // and call CreateMissingGroups, which would come back here while the slot is still null,
    // without end.
    CPart::AddChild(group);  // the design's own chain holds the groups
    groupNames_[name] = group;
    return group;
}

// Clears the slots only: the groups stay alive on the design's chain and in the name map.
void CCircuit::ForgetGroupPointers() { components_ = wires_ = probes_ = others_ = flowObjects_ = nullptr; }

// Fills only empty slots, so it can be called before any access to a group and leaves bound groups
// as they are.
void CCircuit::CreateMissingGroups() {
    // Each new group goes to the head of the chain, so a new design's
    // chain reads OTHERS, COMPONENTS, WIRES, PROBES, FLOWOBJECTS.
    if (!flowObjects_) flowObjects_ = NewGroup(kGroupNameFlowObjects);
    if (!probes_) probes_ = NewGroup(kGroupNameProbes);
    if (!wires_) wires_ = NewGroup(kGroupNameWires);
    if (!components_) components_ = NewGroup(kGroupNameComponents);
    if (!others_) others_ = NewGroup(kGroupNameOthers);
}

// Binding by position clears the name map, and CreateMissingGroups names only the groups it makes
// itself. This adds the names of the groups that came from the file, which storing the design
// later depends on.
void CCircuit::FillGroupNames() {
    if (components_) groupNames_[kGroupNameComponents] = components_;
    if (wires_) groupNames_[kGroupNameWires] = wires_;
    if (probes_) groupNames_[kGroupNameProbes] = probes_;
    if (others_) groupNames_[kGroupNameOthers] = others_;
    if (flowObjects_) groupNames_[kGroupNameFlowObjects] = flowObjects_;
}

// Nothing is deleted in either mode. With `forgetOnly` the slots are cleared and the groups keep
// their parts; otherwise the groups stay bound and let go of their parts, which then belong to
// whoever still holds them.
void CCircuit::ResetGroups(bool forgetOnly) {
    NoteDesignChange();
    if (forgetOnly) {
        ForgetGroupPointers();
        return;
    }
    for (CPart* g : {components_, wires_, probes_, others_, flowObjects_})
        if (g) g->firstChild = nullptr;
}

// The class of the first part decides the group for the whole chain; the parts behind it are not
// looked at. A null chain leaves all groups empty.
void CCircuit::ReplaceGroupContents(CPart* chain) {
    ResetGroups(false);
    NoteDesignChange();
    if (!chain) return;
    CreateMissingGroups();
    (*GroupSlot(ClassifyPart(chain)))->firstChild = chain;
}

// Works from a list of its own, because the design's chain, slots and names are cleared before the
// first delete. Code that runs while a group is being deleted therefore finds a design without
// groups instead of pointers to deleted ones.
void CCircuit::DeleteGroups() {
    NoteDesignChange();
    referencePart = nullptr;
    soundProbe = nullptr;
    if (IsSelectionHolder() && components_)
        for (CPart* p = components_->firstChild; p; p = p->next) p->OnDetach(0);
    std::vector<CPart*> order;
    for (CPart* g : {probes_, wires_, others_, components_, flowObjects_})
        if (g) order.push_back(g);
    // Groups of the chain that are bound to no code go too.
    for (CPart* g = firstChild; g; g = g->next)
        if (std::find(order.begin(), order.end(), g) == order.end()) order.push_back(g);
    firstChild = nullptr;
    ForgetGroupPointers();
    groupNames_.clear();
    for (CPart* g : order) {
        // Each group goes on its own; its link would otherwise still point to a neighbour that
        // this loop deletes as well.
        g->next = nullptr;
        delete g;
    }
    componentCount_ = mechanicalCount_ = 0;
}

namespace {
// A part made by a running read is handed to the archive to get rid of; without an archive it is
// simply deleted.
void DeleteReadPart(CPart* part, CArchive* reading) {
    if (reading) reading->Discard(part);
    else delete part;
}
}  // namespace

// Starts from empty slots, so a group the file does not have stays null and CreateMissingGroups
// can make it afterwards. Call it after the link section has been read, since parts of dropped
// groups have records there too.
void CCircuit::BindGroupsByName(CArchive* reading) {
    ForgetGroupPointers();
    for (auto it = groupNames_.begin(); it != groupNames_.end();) {
        CPart** slot = nullptr;
        if (it->first == kGroupNameComponents) slot = &components_;
        else if (it->first == kGroupNameWires) slot = &wires_;
        else if (it->first == kGroupNameProbes) slot = &probes_;
        else if (it->first == kGroupNameOthers) slot = &others_;
        else if (it->first == kGroupNameFlowObjects) slot = &flowObjects_;
        if (slot) {
            *slot = it->second;
            ++it;
        } else {
            // Erasing ends the validity of the iterator, so the loop goes on with the one that
            // erase returns.
            it = groupNames_.erase(it);
        }
    }
    // A group of any other name (or a second group of a known name) leaves
    // with its parts.
    for (CPart* g = firstChild; g;) {
        // Taken before the group can be removed and deleted below.
        CPart* following = g->next;
        // With two stored groups of one name the map holds the later one, because LoadNamedGroups
        // overwrites the entry. The earlier group is then bound to no slot and is dropped here.
        bool bound = g == components_ || g == wires_ || g == probes_ || g == others_ || g == flowObjects_;
        if (!bound) {
            // The base-class call takes the group off the design's chain; the design's own
            // RemoveChild looks for parts inside the groups and would not find it.
            CPart::RemoveChild(g);
            // The links have been read by now, so each part has to give up its connections before
            // the group goes.
            for (CPart* p = g->firstChild; p; p = p->next) {
                p->OnRemoved();
                p->DetachConnections(this);
            }
            DeleteReadPart(g, reading);
        }
        g = following;
    }
}

// Old files store their groups without names, so the place in the file decides: OTHERS,
// COMPONENTS, WIRES, PROBES. FLOWOBJECTS stays null and is left to CreateMissingGroups.
void CCircuit::BindGroupsByPosition(CArchive* reading) {
    // A snapshot of the chain as stored: the steps below add and remove groups, and a newly made
    // OTHERS must not count as a stored one.
    std::vector<CPart*> stored;
    for (CPart* g = firstChild; g; g = g->next) stored.push_back(g);
    ForgetGroupPointers();
    groupNames_.clear();
    size_t i = 0;
    // Gives null once the stored groups run out, so a short file leaves the later slots empty.
    auto take = [&]() -> CPart* { return i < stored.size() ? stored[i++] : nullptr; };
    // Below version 3 the file has no OTHERS group, so an empty one is made and the first stored
    // group is COMPONENTS. Three stored groups are then enough, while from version 3 on four are
    // needed.
    if (designFormatVersion_ < 3) {
        others_ = new CPart;
        CPart::AddChild(others_);
    } else {
        others_ = take();
    }
    components_ = take();
    wires_ = take();
    probes_ = take();
    // Groups after PROBES are not the design's.
    for (; i < stored.size(); ++i) {
        CPart::RemoveChild(stored[i]);
        DeleteReadPart(stored[i], reading);
    }
    // PROBES is taken last, so testing it alone shows whether any of the groups before it was
    // missing.
    if (!probes_) throw CArchiveException(CArchiveException::badClass, "the design holds fewer than four part groups");
}

namespace {
// Objects of the file's form that are no part of a design: the version
// record, a design. (A plain part is a part: designs keep plain parts that
// hold others among their parts.)
bool IsFormOnly(const CPart* p) {
    // Placeholders are left in the lists here; Serialize removes them later through
    // DeleteTransientParts.
    if (p->options & kPartPlaceholder) return false;
    return IsKindOfClassNamed(p, "CSerializeHack") || IsKindOfClassNamed(p, "CCircuit");
}

std::string ClassNameOf(const CPart* p) { return p->GetRuntimeClass()->m_lpszClassName; }

// Ends every child chain below `part` before a part met already (in the
// groups or under another part): a part has one place in the design.
void CutRepeatedChildren(CPart* part, std::unordered_set<const CPart*>& seen, CArchive& ar) {
    // Walks by the address of the link, so the chain can be cut the same way at its first child
    // and further along. For the children A, B, A the second A is already in `seen`, and the link
    // of B is set to null.
    for (CPart** link = &part->firstChild; *link; link = &(*link)->next) {
        CPart* child = *link;
        if (!seen.insert(child).second) {
            ar.AddWarning(fmt::format("a {} stands a second time among the parts of a {}; the list ends before it",
                                      ClassNameOf(child), ClassNameOf(part)));
            *link = nullptr;
            // What follows a repeated part hangs on that part's own chain and is reached from its
            // first place, so the rest needs no walk here.
            return;
        }
        // The child was entered in `seen` before this call, so a part that contains itself at some
        // depth is cut and the recursion ends.
        CutRepeatedChildren(child, seen, ar);
    }
}

struct NamedGroup {
    int code;
    const char* name;
};
// The order decides which place a repeated part keeps: one that stands in both COMPONENTS and
// OTHERS stays in COMPONENTS.
constexpr NamedGroup kWalkedGroups[] = {{kGroupComponents, kGroupNameComponents},
                                        {kGroupFlowObjects, kGroupNameFlowObjects},
                                        {kGroupProbes, kGroupNameProbes},
                                        {kGroupWires, kGroupNameWires},
                                        {kGroupOthers, kGroupNameOthers}};
}  // namespace

// A damaged file can make lists that no edit expects: a chain that meets a
// part a second time (two lists sharing their tail, or a loop), a group
// that holds an object of the file's form rather than a part, a component
// in another group (taking it out of its group looks among the components
// only, so deleting it left that group pointing at it). Each part keeps its
// first place, in group order and then below the parts.
void CheckPartListsAfterLoad(CCircuit& design, CArchive& ar) {
    // Works in stages: cut the group chains and set odd parts aside, cut the chains below the
    // parts, and only then move or discard what was set aside. AddChild and the detaching calls
    // may walk the lists, and a walk such as the one in ContainsPart would not end on a chain that
    // loops.
    std::unordered_set<const CPart*> seen;
    // The groups count as met, so a list that leads back to a group is cut there.
    for (CPart* g = design.firstChild; g; g = g->next) seen.insert(g);
    std::vector<CPart*> formOnly;
    std::vector<std::pair<CPart*, const char*>> misplaced;  // with the group it stood in
    for (const NamedGroup& named : kWalkedGroups) {
        CPart* group = design.GetGroup(named.code);
        if (!group) continue;
        for (CPart** link = &group->firstChild; *link;) {
            CPart* p = *link;
            if (!seen.insert(p).second) {
                ar.AddWarning(fmt::format("a {} stands a second time in the design's lists; the {} list ends before it",
                                          ClassNameOf(p), named.name));
                *link = nullptr;
                break;
            }
            const bool formOnlyPart = IsFormOnly(p);
            // Only components are moved to their group. Other parts in a foreign group, such as a
            // wire among the probes, stay where they are, and flowchart blocks classify as
            // FLOWOBJECTS, so they are not taken for misplaced components.
            if (formOnlyPart || (named.code != kGroupComponents && CCircuit::ClassifyPart(p) == kGroupComponents)) {
                if (formOnlyPart) formOnly.push_back(p);
                else misplaced.emplace_back(p, named.name);
                *link = p->next;
                // The link now leads to the following part, so the loop looks at the same link
                // again instead of stepping on.
                p->next = nullptr;
                continue;
            }
            link = &p->next;
        }
    }
    // Below the parts, once every part of the groups has its place.
    for (const NamedGroup& named : kWalkedGroups)
        for (CPart* p = design.GroupFirst(named.code); p; p = p->next) CutRepeatedChildren(p, seen, ar);
    // Parts set aside are in no group now, so the walk above did not reach what hangs below them.
    for (const auto& [p, from] : misplaced) CutRepeatedChildren(p, seen, ar);
    for (CPart* p : formOnly) CutRepeatedChildren(p, seen, ar);
    for (const auto& [p, from] : misplaced) {
        ar.AddWarning(fmt::format("a {} stored in {} is moved to {}", ClassNameOf(p), from, kGroupNameComponents));
        design.AddChild(p);
    }
    for (CPart* p : formOnly) {
        ar.AddWarning(fmt::format("a {} that is no part of a design is left out of its lists", ClassNameOf(p)));
        // The design must not keep a pointer to a part that is about to be discarded.
        if (p == design.referencePart) design.referencePart = nullptr;
        if (p == design.soundProbe) design.soundProbe = nullptr;
        p->OnRemoved();
        p->DetachConnections(&design);
        ar.Discard(p);
    }
}

// Looks at the direct members of the groups only. A part nested inside another part does not
// count, and neither does a group itself.
bool CCircuit::ContainsPart(const CPart* part) const {
    if (!part) return false;
    for (CPart* g : {components_, wires_, probes_, others_, flowObjects_}) {
        if (!g) continue;
        for (CPart* p = g->firstChild; p; p = p->next)
            if (p == part) return true;
    }
    return false;
}

// Loading hangs whole groups into the design without counting, so AfterLoad calls this in its
// first pass. Flowchart blocks are in a group of their own and are not counted.
void CCircuit::RecountComponents() {
    componentCount_ = mechanicalCount_ = 0;
    if (!components_) return;
    for (CPart* p = components_->firstChild; p; p = p->next) {
        if (IsMechanical(p)) ++mechanicalCount_;
        else ++componentCount_;
    }
}

// --- Adding and removing parts ---

void CCircuit::PlaceComponent(CPart* part) {
    // Needs an existing COMPONENTS group; AddChild makes sure of it before the call.
    CPart* first = components_->firstChild;
    const int kind = ElementKindOf(part);
    const int firstKind = first ? ElementKindOf(first) : 0;
    // Capacitors and masses gather at the head of the list.
    if (!first || (firstKind != kCapacitorKind && firstKind != kMassKind)) {
        components_->AddChild(part);
        return;
    }
    // The first capacitor keeps the head and later ones go right behind it; when a mass leads the
    // list, the capacitor goes in front of it.
    if (kind == kCapacitorKind) {
        if (firstKind == kCapacitorKind) InsertAfter(components_, first, part);
        else components_->AddChild(part);
        return;
    }
    // After the run of masses at the head (after the first capacitor when
    // the list starts with one).
    CPart* after = firstKind == kCapacitorKind ? first : nullptr;
    // Takes masses as well as parts of other kinds. With the list C1, M1, M2, R1 (a capacitor, two
    // masses, a resistor), a new R2 moves `after` from C1 to M1 to M2 and stops at R1, which gives
    // C1, M1, M2, R2, R1.
    CPart* p = firstKind == kCapacitorKind ? first->next : first;
    for (; p && ElementKindOf(p) == kMassKind && !IsCtrlBlock(p); p = p->next) after = p;
    InsertAfter(components_, after, part);
}

CPart* CCircuit::AddChild(CPart* part) {
    if (!part) return nullptr;
    // A part belongs to one of the two linked designs at a time, so it leaves the linked main
    // design before it is entered here.
    if (linkedCircuit && linkedCircuit != this && linkedCircuit->mainDesign && linkedCircuit->ContainsPart(part))
        linkedCircuit->RemoveChild(part);
    // Adding a part that is already here moves it, and goes through the full removal: a reference
    // part loses that role on the way.
    if (ContainsPart(part)) RemoveChild(part);
    // The part comes alone, without the neighbours of a list it stood in before.
    part->next = nullptr;
    CreateMissingGroups();
    int code = ClassifyPart(part);
    if (code == kGroupComponents) {
        // Control blocks go to the end of the list and take no part in the ordering by kind.
        if (IsCtrlBlock(part)) components_->AppendChild(part);
        else PlaceComponent(part);
        if (IsMechanical(part)) ++mechanicalCount_;
        else ++componentCount_;
    } else {
        (*GroupSlot(code))->AppendChild(part);
    }
    part->SetCircuit(this);
    return part;
}

// A part that is already in a group or inside another part is left where it is, without a message.
void CCircuit::AddDroppedPart(CPart* part) {
    if (!part || ContainsPart(part) || FindParentOf(part)) return;
    AddChild(part);
}

// Takes the part out of the lists but does not delete it; it then belongs to the caller. The
// result says only whether a list held it: the notice to the part and the clearing of the
// reference and sound probe pointers happen either way.
bool CCircuit::RemoveChild(CPart* part) {
    if (!part) return false;
    part->OnRemoved();
    if (part == referencePart) {
        // The reference node goes with its part: node 0 moves to a new
        // number until the next choice of a reference. The part is still
        // in the lists here, so its terminals move with its net: taken out
        // and put back (as a drag does), it holds no node 0 of its own
        // beside the next reference's.
        if (!IsSelectionHolder()) {
            // A result of zero or less means there is no number to move to; the reference is still
            // given up.
            int node = AllocateNode();
            if (node > 0) RenumberNode(0, node);
        }
        referencePart = nullptr;
    }
    bool removed = false;
    if (ClassifyPart(part) == kGroupComponents) {
        // A component is looked for in COMPONENTS only, which is why the check after loading moves
        // components out of other groups. The counts follow only when the part was really there.
        removed = components_ && components_->RemoveChild(part);
        if (removed) {
            if (IsMechanical(part)) {
                if (mechanicalCount_) --mechanicalCount_;
            } else if (componentCount_) {
                --componentCount_;
            }
        }
    } else {
        removed = RemoveBySearch(part);
    }
    if (part == soundProbe) soundProbe = nullptr;
    return removed;
}

bool CCircuit::RemoveBySearch(CPart* part) {
    if (!part) return false;
    for (CPart* g : {components_, flowObjects_, probes_, wires_, others_})
        if (g && g->RemoveChild(part)) return true;
    return false;
}

// Leaves the part unlinked but alive; the deleting loops below call delete right after it.
void CCircuit::DetachPart(CPart* part, int notify) {
    if (!part) return;
    RemoveChild(part);
    part->DetachConnections(this);
    // For a selection holder, taking the part out and detaching its connections is all; the steps
    // below are for a real design.
    if (IsSelectionHolder()) return;
    part->OnDetach(notify);
    part->Erase();
    // The result 2 marks a light source.
    if (part->LinkLightSource(nullptr) == 2) {
        // A light source leaves: the sensor it lit lets go of it.
        CPoint p = part->bounds.CenterPoint();
        // Looks 24 units to the right of the part's centre: for a centre at (100, 60) the test
        // point is (124, 60).
        p.x += 24;
        Ctx().hitTest.Reset();
        CPart* lit = HitTestExcluding(p, part);
        lit = Ctx().hitTest.TakeResult(lit);
        if (lit && lit != part) lit->LinkLightSource(nullptr);
    }
}

// Uses the group's own remove and add, not those of the design, so the counts, the connections and
// the reference role stay untouched. Mode 2 goes to the head and any other mode to the tail; the
// ordering of PlaceComponent is not applied.
void CCircuit::ReorderPart(CPart* part, int mode) {
    if (!part) return;
    for (CPart* g : {components_, flowObjects_, probes_, wires_, others_}) {
        if (!g || !g->RemoveChild(part)) continue;
        if (mode == 2) g->AddChild(part);
        else g->AppendChild(part);
        return;
    }
}

CPart* CCircuit::GetFirstPart() const {
    for (CPart* g : {components_, wires_, probes_, others_, flowObjects_})
        if (g && g->firstChild) return g->firstChild;
    return nullptr;
}

// Groups that exist but hold no parts count as empty.
bool CCircuit::IsEmpty() const { return GetFirstPart() == nullptr; }

// --- List primitives ---

CPart* CCircuit::GroupFirst(int code, CPart* subList) const {
    // With kGroupSubList the list is the children of `subList` and no group of the design is
    // involved.
    if (code == kGroupSubList) return subList ? subList->firstChild : nullptr;
    CPart* g = GetGroup(code);
    return g ? g->firstChild : nullptr;
}

CPart* CCircuit::GroupLast(int code, CPart* subList) const {
    CPart* p = GroupFirst(code, subList);
    while (p && p->next) p = p->next;
    return p;
}

// Works on the list alone: no classifying, no placing by kind and no counting, unlike AddChild. A
// code without a slot or a null part changes nothing in the list.
void CCircuit::GroupPushHead(int code, CPart* part) {
    CreateMissingGroups();
    if (CPart** slot = GroupSlot(code); slot && part) (*slot)->AddChild(part);
}

void CCircuit::GroupAppend(int code, CPart* part) {
    CreateMissingGroups();
    if (CPart** slot = GroupSlot(code); slot && part) (*slot)->AppendChild(part);
}

// The removed part goes to the caller. None of the notices and pointer updates of RemoveChild
// happen here.
CPart* CCircuit::GroupRemoveHead(int code) {
    CPart* g = GetGroup(code);
    CPart* p = g ? g->firstChild : nullptr;
    if (p) g->RemoveChild(p);
    return p;
}

CPart* CCircuit::GroupRemoveTail(int code) {
    CPart* g = GetGroup(code);
    CPart* p = GroupLast(code);
    if (p) g->RemoveChild(p);
    return p;
}

bool CCircuit::GroupRemove(int code, CPart* part, CPart* subList) {
    if (code == kGroupSubList) {
        // The part is looked for one level further down: the children of `subList` are the
        // holders, and the one that has the part gives it up.
        for (CPart* p = GroupFirst(code, subList); p; p = p->next)
            if (p->HasChild(part)) return p->RemoveChild(part);
        return false;
    }
    CPart* g = GetGroup(code);
    return g && g->RemoveChild(part);
}

bool CCircuit::GroupAdd(int code, CPart* part, CPart* subList) {
    if (!part) return false;
    if (code == kGroupSubList) {
        // The first child of `subList` that accepts the part gets it; when none does, nothing
        // changes and the result is false.
        for (CPart* p = GroupFirst(code, subList); p; p = p->next)
            if (p->AcceptsChild(part)) {
                p->AddChild(part);
                return true;
            }
        return false;
    }
    CreateMissingGroups();
    CPart** slot = GroupSlot(code);
    if (!slot) return false;
    (*slot)->AppendChild(part);
    return true;
}

// Appends to the end of the matching group. Unlike AddChild it does not take the part out of an
// earlier place, order it by kind or count it.
void CCircuit::AddClassified(CPart* part) { GroupAdd(ClassifyPart(part), part); }

// --- Selection and deletion ---

int CCircuit::CountSelected(CPart** lastSelected, bool onlyWhenNonZero) {
    int count = 0, wires = 0;
    CPart* last = nullptr;
    auto contents = GetCircuitPartHooks().countSelectedContents;
    CPartIterator it(this);
    while (CPart* p = it.Next()) {
        if (p->IsSelected()) {
            last = p;
            if (it.GetGroup() == kGroupWires) ++wires;
            else ++count;
        } else if (contents && IsCtrlBlock(p)) {
            // Selected parts on the page of a block that is itself not selected are counted
            // through the hook, when one is set.
            count += contents(p);
        }
    }
    if (lastSelected) *lastSelected = last;
    // Wires alone do not count in this mode: three selected wires give 0, and 3 without the flag,
    // while two parts and three wires give 5 both ways. `lastSelected` has been set by then and
    // may name a wire although the result is 0.
    if (onlyWhenNonZero && count == 0) return 0;
    return count + wires;
}

CPart* CCircuit::GetSingleSelectedCtrlBlock() {
    CPart* block = nullptr;
    // Collected first and checked after the walk, because a part can come up before the block it
    // belongs to.
    std::vector<CPart*> others;
    CPartIterator it(this);
    while (CPart* p = it.Next()) {
        if (!p->IsSelected() || it.GetGroup() == kGroupWires) continue;
        if (IsCtrlBlock(p)) {
            // A second selected block means there is no single one.
            if (block) return nullptr;
            block = p;
        } else {
            others.push_back(p);
        }
    }
    if (!block) return nullptr;
    for (CPart* p : others)
        if (p->GetControlBlock() != block) return nullptr;
    return block;
}

std::vector<CPart*> CCircuit::CollectCtrlBlocks() const {
    std::vector<CPart*> blocks;
    if (components_)
        for (CPart* p = components_->firstChild; p; p = p->next)
            if (IsCtrlBlock(p)) blocks.push_back(p);
    return blocks;
}

void CCircuit::DeleteOrphanedRails() {
    std::vector<CPart*> blocks = CollectCtrlBlocks();
    CPartIterator it(this);
    while (CPart* p = it.Next()) {
        if (!IsKindOfClassNamed(p, "CCtrlBlockRail")) continue;
        CPart* owner = p->GetControlBlock();
        // The owner is only compared by address with the blocks still in the design, so a rail
        // whose block is gone is recognised without touching the block.
        if (owner && std::find(blocks.begin(), blocks.end(), owner) != blocks.end()) continue;
        DetachPart(p, 0);
        delete p;
        it.Restart();  // deleting may take other parts with it
    }
}

void CCircuit::DeleteUnselected(int notify) {
    CPartIterator it(this);
    while (CPart* p = it.Next()) {
        if (p->IsSelected()) continue;
        DetachPart(p, notify);
        delete p;
        // The iterator already points to the next part, which the deletion may have taken along.
        // Starting over still comes to an end, because each round removes at least one part.
        it.Restart();
    }
}

void CCircuit::DeleteSelection(int notify) {
    CPartIterator it(this);
    while (CPart* p = it.Next()) {
        // Selected parts that are not visible and editable are kept.
        if (!p->IsSelected() || !p->IsVisibleEditablePart()) continue;
        DetachPart(p, notify);
        delete p;
        it.Restart();
    }
}

namespace {
// Deletes the placeholders among the part's descendants.
void DeleteNestedPlaceholders(CPart* parent) {
    for (CPart* c = parent->firstChild; c;) {
        CPart* following = c->next;
        if (c->options & kPartPlaceholder) {
            parent->RemoveChild(c);
            // A placeholder goes together with what it holds, so only parts that stay are searched
            // further down.
            delete c;
        } else {
            DeleteNestedPlaceholders(c);
        }
        c = following;
    }
}
}  // namespace

// With `keep` false the placeholders are deleted and the other parts stay; with `keep` true it is
// the other way round.
void CCircuit::DeleteTransientParts(bool keep) {
    for (bool again = true; again;) {
        again = false;
        for (CPart* g : {components_, flowObjects_, probes_, wires_, others_}) {
            if (!g) continue;
            for (CPart* p = g->firstChild; p; p = p->next) {
                if (((p->options & kPartPlaceholder) != 0) == keep) continue;
                DetachPart(p, 0);
                delete p;
                again = true;  // deleting may take other parts with it
                break;
            }
            // The break above leaves only the inner loop; this one leaves the walk over the
            // groups, so that the search begins again from the first group.
            if (again) break;
        }
    }
    if (!keep)
        for (CPart* g : {components_, flowObjects_, probes_, wires_, others_})
            if (g) DeleteNestedPlaceholders(g);
}

// --- Moving and measuring without the block pages ---

void CCircuit::OffsetExceptBlocks(CSize delta, CPart* const*, int) {
    // The block list passed in is ignored; the design supplies its own control blocks, in list
    // order.
    std::vector<CPart*> blocks = CollectCtrlBlocks();
    CPart::OffsetExceptBlocks(delta, blocks.data(), static_cast<int>(blocks.size()));
}

void CCircuit::UnionBoundsExceptBlocks(CRect& rect, bool includeSelf, CPart* const*, int) {
    std::vector<CPart*> blocks = CollectCtrlBlocks();
    CPart::UnionBoundsExceptBlocks(rect, includeSelf, blocks.data(), static_cast<int>(blocks.size()));
}

// --- The part iterator ---

CPartIterator::CPartIterator(CCircuit* circuit, bool othersFirst) : circuit_(circuit), othersFirst_(othersFirst) {
    Restart();
}

// The normal order is COMPONENTS, FLOWOBJECTS, PROBES, WIRES, OTHERS; with `othersFirst_` OTHERS
// comes first and WIRES ends the walk. A sub list takes the place of the component and flowchart
// groups, so PROBES follows it in both orders.
int CPartIterator::GroupAfter(int code) const {
    if (othersFirst_) {
        switch (code) {
            case kGroupOthers: return kGroupComponents;
            case kGroupComponents: return kGroupFlowObjects;
            case kGroupFlowObjects: return kGroupProbes;
            case kGroupSubList: return kGroupProbes;
            case kGroupProbes: return kGroupWires;
            default: return kGroupEnd;
        }
    }
    switch (code) {
        case kGroupComponents: return kGroupFlowObjects;
        case kGroupFlowObjects: return kGroupProbes;
        case kGroupSubList: return kGroupProbes;
        case kGroupProbes: return kGroupWires;
        case kGroupWires: return kGroupOthers;
        default: return kGroupEnd;
    }
}

// Passes over empty groups until one has a part. When none is left, or there is no circuit, the
// cleared position set at the start marks the end.
void CPartIterator::EnterGroup(int code, CPart* subListOwner) {
    current_ = nullptr;
    currentGroup_ = kGroupEnd;
    for (int g = code; g != kGroupEnd; g = GroupAfter(g)) {
        CPart* first = circuit_ ? circuit_->GroupFirst(g, g == kGroupSubList ? subListOwner : nullptr) : nullptr;
        if (first) {
            current_ = first;
            currentGroup_ = g;
            groupArg_ = g == kGroupSubList ? subListOwner : nullptr;
            return;
        }
    }
}

void CPartIterator::Restart() {
    // A selection holder keeps everything in one list, so the walk ends with the first list that
    // has parts.
    singleList_ = circuit_ && circuit_->IsSelectionHolder();
    group_ = kGroupEnd;
    EnterGroup(othersFirst_ ? kGroupOthers : kGroupComponents, nullptr);
}

// Moves on before it returns: `group_` belongs to the part handed out, `currentGroup_` to the one
// that comes next. The returned part may therefore be taken out of its list, but if the following
// part goes too, Restart is needed.
CPart* CPartIterator::Next() {
    CPart* part = current_;
    group_ = currentGroup_;
    if (!part) return nullptr;
    if (part->next) {
        current_ = part->next;
    } else if (singleList_) {
        current_ = nullptr;
        currentGroup_ = kGroupEnd;
    } else {
        EnterGroup(GroupAfter(currentGroup_), nullptr);
    }
    return part;
}

void CPartIterator::SetPosition(int group, CPart* part) {
    if (group == kGroupSubList) {
        // Here `part` is the owner of the sub list, and the walk starts with its first child, or
        // with PROBES when it has none.
        EnterGroup(kGroupSubList, part);
        return;
    }
    // The given part is the next one that Next returns. `group` must be the group it stands in,
    // because the walk picks the following group from it.
    if (part) {
        current_ = part;
        currentGroup_ = group;
        return;
    }
    EnterGroup(group, nullptr);
}
