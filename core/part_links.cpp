/*
 * Keeps the relations between parts: links between matching parts of two trees, selection through
 * owners, and membership in control blocks. LinkPartsByName indexes both trees by class name and
 * links the parts with equal name and ordinal in both directions. UpdateBlockMembershipInDesign
 * compares the block under a part with the one it holds, and on leaving a block uses
 * DeleteLinkedPartsInDesign to remove the linked parts. Control blocks are reached through a
 * shared table of hooks, whose entries are tested before use because they may be empty.
 */
#include "core/part_links.h"

#include <iterator>

#include "core/circuit.h"
#include "core/context.h"
#include "core/part.h"

namespace {
// Controlled-part chains are short; a damaged one must not loop.
constexpr int kMaxOwnerChain = 64;
}  // namespace

// The key is the runtime class name, not a display name, so parts of one class share a key and are
// told apart by their ordinal.
void CPartNameIndex::Add(CPart* part) {
    if (part) entries_.emplace(part->GetRuntimeClass()->m_lpszClassName, part);
}

CPart* CPartNameIndex::EntryAt(int i, std::string* name, int* ordinal) const {
    if (i < 0 || static_cast<size_t>(i) >= entries_.size()) return nullptr;
    auto it = std::next(entries_.begin(), i);
    if (name) *name = it->first;
    // The ordinal counts from 0 within the entries of the same name, which is the number FindNth
    // takes.
    if (ordinal) *ordinal = static_cast<int>(std::distance(entries_.lower_bound(it->first), it));
    return it->second;
}

CPart* CPartNameIndex::FindNth(const std::string& name, int n) const {
    if (n < 0) return nullptr;
    auto [first, last] = entries_.equal_range(name);
    for (; first != last; ++first, --n)
        if (n == 0) return first->second;
    return nullptr;
}

void AddSubtreeToIndex(CPartNameIndex& index, CPart* part) {
    if (!part) return;
    index.Add(part);
    for (CPart* c = part->firstChild; c; c = c->next) AddSubtreeToIndex(index, c);
}

std::unique_ptr<CPartNameIndex> BuildClassNameIndex(CPart* root) {
    auto index = std::make_unique<CPartNameIndex>();
    AddSubtreeToIndex(*index, root);
    return index;
}

void LinkPartsByName(CPart* tree, CPart* other) {
    if (!tree || !other) return;
    auto mine = BuildClassNameIndex(tree);
    auto theirs = BuildClassNameIndex(other);
    for (int i = 0; i < static_cast<int>(mine->Count()); ++i) {
        std::string name;
        int ordinal = 0;
        CPart* part = mine->EntryAt(i, &name, &ordinal);
        // With three parts of a class in one tree and two in the other, ordinals 0 and 1 pair up
        // and ordinal 2 finds no partner and stays unlinked. Where both trees hold the same part,
        // it is not linked to itself.
        CPart* partner = theirs->FindNth(name, ordinal);
        if (!partner || partner == part) continue;
        part->AddLink(partner);
        partner->AddLink(part);
    }
}

CPart* FindComponentParent(CCircuit* circuit, CPart* part) {
    if (!circuit || !part) return nullptr;
    CPart* components = circuit->GetGroup(kGroupComponents);
    return components ? components->FindParentOf(part) : nullptr;
}

bool IsSelectedOrOwnerSelected(CPart* part) {
    if (!part) return false;
    if (part->IsSelected()) return true;
    CPart* owner = part->GetControlledPart();
    // Coming back to the part ends the walk; a loop further along that never returns to it is
    // ended by the limit of 64.
    for (int i = 0; owner && owner != part && i < kMaxOwnerChain; ++i) {
        if (owner->IsSelected()) return true;
        owner = owner->GetControlledPart();
    }
    // The design: the first part along the sibling chain that knows one.
    CCircuit* circuit = nullptr;
    for (CPart* p = part; p && !circuit; p = p->next) {
        circuit = p->GetCircuit();
        if (!circuit)
            if (CPart* controlled = p->GetControlledPart()) circuit = controlled->GetCircuit();
    }
    // A part inside a component counts as selected when that component parent is. Without a design
    // there is no parent and the answer is false.
    CPart* parent = FindComponentParent(circuit, part);
    return parent && parent->IsSelected();
}

// Answers 0 and leaves the text alone when no component holds the part, or when the parent found
// is the part itself, which would only ask again.
int DescribeThroughParent(CPart* copy, std::string& text, int stringId, CCircuit* circuit, int x, int y) {
    CPart* parent = FindComponentParent(circuit, copy);
    if (!parent || parent == copy) return 0;
    return parent->Describe(text, stringId, circuit, x, y);
}

ControlBlockHooks& GetControlBlockHooks() {
    static ControlBlockHooks hooks;
    return hooks;
}

// A part in no control block counts as open, and so does one whose block cannot be asked because
// the hook is empty.
bool IsBlockOpenFor(const CPart* part) {
    CPart* block = part ? part->GetControlBlock() : nullptr;
    if (!block) return true;
    auto isOpen = GetControlBlockHooks().isOpen;
    return !isOpen || isOpen(block);
}

void DeleteLinkedPartsInDesign(CPart* part) {
    if (!part) return;
    const ControlBlockHooks& hooks = GetControlBlockHooks();
    // The front is read afresh on each pass, since unlinking changes the list and the linked part
    // may be deleted below.
    while (!part->GetLinks().empty()) {
        CPart* linked = part->GetLinks().front();
        const bool withSelection = linked->IsSelected() || IsSelectedOrOwnerSelected(linked);
        linked->UnlinkAll();
        // Links read from a file need not be mutual: when the partner did
        // not hold this part, it is linked back for a moment so that its
        // UnlinkAll takes it out of this list. Every pass shortens the list.
        if (!part->GetLinks().empty() && part->GetLinks().front() == linked) {
            linked->AddLink(part);
            linked->UnlinkAll();
        }
        if (withSelection) continue;  // it goes with the selection
        CCircuit* circuit = linked->GetCircuit();
        if (!circuit) continue;  // nowhere to take it from: only unlinked
        // The linked part leaves the design, its block's panel and its parent's child chain before
        // it is deleted, so that none of them is left pointing at freed memory.
        circuit->DetachPart(linked, 0);
        if (linked->isBlockCopy && part->GetControlBlock() && hooks.removePanelPart)
            hooks.removePanelPart(part->GetControlBlock(), linked);
        // Still a child somewhere in the design: out of that chain first.
        if (CPart* parent = circuit->FindParentOf(linked)) parent->RemoveChild(linked);
        delete linked;
    }
}

void UpdateBlockMembershipInDesign(CPart* part, CCircuit* circuit) {
    if (!part || !circuit) return;
    const ControlBlockHooks& hooks = GetControlBlockHooks();
    CPart* now = circuit->GetSizeManager().FindBlockIntersecting(part->bounds);
    CPart* was = part->GetControlBlock();
    if (was && !now) {
        // A part that lies over no block but outside the sheet limits keeps its membership.
        if (!IsPartInsideLimits(part)) return;
        if (hooks.removeContent) hooks.removeContent(was, part);
        // The part's block is cleared only after this, because DeleteLinkedPartsInDesign asks the
        // part for it when it takes block copies out of the panel.
        DeleteLinkedPartsInDesign(part);
        for (CPart* c = part->firstChild; c; c = c->next) DeleteLinkedPartsInDesign(c);
        part->SetControlBlock(nullptr);
        return;
    }
    if (was && now != was) return;
    if (was) {
        // Still over the same block: membership stands, and only a part with a panelId needs the
        // panel rebuilt.
        if (part->panelId && hooks.rebuildPanel) hooks.rebuildPanel(was);
        return;
    }
    if (!now) return;
    // With the hook filled, joining the block is left to it; without it the part just records the
    // block.
    if (hooks.addContent) hooks.addContent(now, part);
    else part->SetControlBlock(now);
    if (part->isBlockCopy) return;
    // The panel is rebuilt only while some block is being viewed, and a block copy never gets this
    // far.
    if (Ctx().viewedBlock && hooks.rebuildPanel) hooks.rebuildPanel(now);
}
