// Ties between parts that need the design: pairing the parts of two trees
// by class name, deleting a part's linked panel copies, control-block
// membership after a drop, and descriptions that panel copies take from
// the part they copy.
#pragma once

#include <map>
#include <memory>
#include <string>

class CCircuit;
class CPart;

// The parts of one tree by class name; parts of one name keep the order in
// which they were added.
class CPartNameIndex {
public:
    void Add(CPart* part);
    size_t Count() const { return entries_.size(); }
    // The i-th entry in name order, with its class name and its ordinal
    // among the entries of that name; null outside 0 to Count() - 1.
    CPart* EntryAt(int i, std::string* name = nullptr, int* ordinal = nullptr) const;
    // The n-th entry (from 0) of that name, or null.
    CPart* FindNth(const std::string& name, int n) const;

private:
    std::multimap<std::string, CPart*> entries_;
};

// Adds the part, then the subtree of each child in chain order.
void AddSubtreeToIndex(CPartNameIndex& index, CPart* part);
std::unique_ptr<CPartNameIndex> BuildClassNameIndex(CPart* root);
// Links (both ways) every part of the first tree with the part of the same
// class name and ordinal in the second, where there is one.
void LinkPartsByName(CPart* tree, CPart* other);

// The part is selected, or a part up its controlled-part chain is, or its
// parent in its design's COMPONENTS group is.
bool IsSelectedOrOwnerSelected(CPart* part);

// The parent of a part inside the design's COMPONENTS group, or null.
CPart* FindComponentParent(CCircuit* circuit, CPart* part);

// A panel copy's description comes from its parent in the design's
// COMPONENTS group; 0 when there is none.
int DescribeThroughParent(CPart* copy, std::string& text, int stringId, CCircuit* circuit, int x, int y);

// What the design asks of control blocks. The control block's module fills
// them; an empty entry does nothing (isOpen: a block counts as open).
struct ControlBlockHooks {
    void (*addContent)(CPart* block, CPart* part) = nullptr;     // also sets the part's block
    void (*removeContent)(CPart* block, CPart* part) = nullptr;
    void (*rebuildPanel)(CPart* block) = nullptr;
    void (*removePanelPart)(CPart* block, CPart* copy) = nullptr;
    bool (*isOpen)(CPart* block) = nullptr;
};
ControlBlockHooks& GetControlBlockHooks();

// Whether the part's control block lets it be edited: no block, or an
// open one. (CanMove and CanUseControlPanel add this to the lock rule.)
bool IsBlockOpenFor(const CPart* part);

// Deletes the panel copies linked to a part: while the part has links,
// the first linked part is unlinked; unless it (or its owner) is selected
// and so goes with the selection, it also leaves its design and its
// block's panel and is deleted.
void DeleteLinkedPartsInDesign(CPart* part);

// After a drop: the part joins the control block whose page it lies on,
// or leaves its block when it was moved out onto the sheet.
void UpdateBlockMembershipInDesign(CPart* part, CCircuit* circuit);
