/*
 * Keeps a design's shared state consistent: node numbers, probe colours, options, pending changes
 * and page size. Edits pass through MarkPendingChange to CommitPendingChange, which has the
 * document marked modified and a snapshot taken through static hooks. Calls into particular kinds
 * of parts go through a hook table, whose entries are tested for null before use. The group
 * pointers stay null until the groups are created or bound, so most walks over a group test its
 * pointer first. Node numbers and probe slots are claimed and released in pairs, and their
 * counters must move with them.
 */
#include "core/circuit.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/circuit_hooks.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/profile_settings.h"
#include "core/solver/matrix.h"
#include "core/wire.h"
#include "platform/services.h"
#include "platform/string_table.h"

IMPLEMENT_SERIAL(CCircuit, CPart, 2)

namespace {
constexpr int kIdsChip18 = 887;
constexpr int kIdsChip28 = 897;
constexpr int kIdsSelectProgrammer = 1021;
constexpr int kIdsChipPackage = 873;
constexpr int kIdsLanguageRevolution = 821;
constexpr int kIdsLanguageAssembly = 830;
constexpr int kIdsPaused = 36548;
constexpr int kIdsRestarted = 36549;
constexpr double kTwoPi = 6.2831853071796;
// One past the four colour slots 0 to 3, so the sound probe never takes up a slot.
constexpr int kSoundProbeColour = 4;
// Node numbers are stored as 16-bit words; the counter names the next
// free one, so the highest number a node can have is one below its limit.
constexpr int kNodeCounterLimit = 0xFFFF;

// The part base reaches the design through these.
struct DesignRootInstaller {
    // Runs during static initialisation, so the part base can convert between part and design
    // without knowing the CCircuit class. The flags entry answers 0 for a null design, and
    // fromPart answers null for a part that is not a design.
    DesignRootInstaller() {
        DesignRootAccess& a = GetDesignRootAccess();
        a.asPart = [](CCircuit* c) -> CPart* { return c; };
        a.fromPart = [](CPart* p) -> CCircuit* { return dynamic_cast<CCircuit*>(p); };
        a.flags = [](const CCircuit* c) -> uint32_t { return c ? c->GetFlags() : 0; };
    }
};
const DesignRootInstaller installDesignRoot;
}  // namespace

// Multiplies step by step: x = 2 with n = 2 gives 2000000 going up and 0.000002 going down. A zero
// or negative n leaves x unchanged.
double ScaleByThousands(double x, int n, bool up) {
    // Past 240 steps every finite number has become infinite or 0, so a
    // count from a file is cut there without changing the answer.
    n = std::min(n, 240);
    for (int i = 0; i < n; ++i) x *= up ? 1000.0 : 0.001;
    return x;
}

// Fills in texts and levels only; the part groups are made later, by InitDefaults or by a load.
// Until then components_, probes_ and the other group pointers are null.
CCircuit::CCircuit()
    : sizeManager_(std::make_unique<CCircuitSizeManager>(this)),
      defaultFont_(ProcessDefaultFont()),
      questionSet_(MakeQuestionSet()),
      storedScope_(MakeScopeSettings()),
      solver_(std::make_unique<CMatrix>()) {
    chipType18 = LoadStringResource(kIdsChip18);
    chipType28 = LoadStringResource(kIdsChip28);
    programmer = LoadStringResource(kIdsSelectProgrammer);
    chipPackage = LoadStringResource(kIdsChipPackage);
    productTable_[1] = 0x10B2;
    productTable_[2] = 0x2080;
    ComputeLogicLevels(logicFamily_, logicSupply_, logic_);
    questionSet_->SetDesign(this);
}

CCircuit::~CCircuit() {
    // The groups hold the parts; a selection holder only borrows them.
    if (IsSelectionHolder()) {
        ForgetGroups();
    } else {
        // A wire being drawn from one of the parts that go (the design
        // closed, by Quit among others, while the drawing went on) ends
        // with them: the next press must not read it.
        const CWireDrawState& draw = Ctx().wireDraw;
        // (Compared by address only: the drawn wire may be gone already.)
        const auto mine = [&](const CWire* w) {
            if (!w) return false;
            // This finds parts that stand in a group themselves; the loop below is needed for
            // children of components, which are not in a group's own list.
            if (ContainsPart(w)) return true;
            // (A terminal hangs under its component.)
            for (CPart* p = components_ ? components_->firstChild : nullptr; p; p = p->next)
                for (CPart* t = p->firstChild; t; t = t->next)
                    if (t == w) return true;
            return false;
        };
        // Has to come before DeleteGroups, because the search walks the groups and their parts.
        // Resetting the whole state drops both pointers even if just one of them belongs here.
        if (mine(draw.wire) || mine(draw.clicked)) Ctx().wireDraw = CWireDrawState{};
        DeleteGroups();
    }
    referencePart = nullptr;
    soundProbe = nullptr;
}

void CCircuit::ForgetGroups() {
    NoteDesignChange();
    while (CPart* g = firstChild) {
        // The head moves on before the group is deleted, so the loop condition never reads a freed
        // group. Cutting next and firstChild leaves the group with no link to its siblings or to
        // the borrowed parts.
        firstChild = g->next;
        g->next = nullptr;
        g->firstChild = nullptr;  // the parts are not this design's
        delete g;
    }
    // The named pointers and the name map still refer to the deleted groups, so both must be
    // cleared along with the list.
    ForgetGroupPointers();
    groupNames_.clear();
    referencePart = nullptr;
    soundProbe = nullptr;
}

// Old groups go first, then empty ones are created, and only then is the logic family set. The
// option flags are not assigned here, so a caller that resets a design keeps them.
void CCircuit::InitDefaults() {
    gridSize = 8;
    gridMirror = 1;
    nextFreeNode_ = 1;
    referencePart = nullptr;
    probeSlotsUsed_ = 0;
    recording = 0;
    idleStepRequest = 0;
    buzzerOn = 0;
    reservedPointer = nullptr;
    probeSlots_.fill(0);
    if (IsSelectionHolder()) ForgetGroups();
    else DeleteGroups();
    CreateMissingGroups();
    designFormatVersion_ = 3;
    SetLogicFamily(kLogic74ACT, 5.0, true);
    if (!singleList) RecordUndoSnapshot();
    defaultFont_ = ProcessDefaultFont();
}

int (*CCircuit::undoSnapshotHook)(CCircuit*) = nullptr;
void (*CCircuit::modifiedHook)(CCircuit*) = nullptr;
void (*CCircuit::pendingHook)(CCircuit*) = nullptr;

void CCircuit::MarkPendingChange() {
    if (IsLocked()) return;
    const bool first = pendingChange == 0;
    // Noted for the first change only. Later changes join the same pending step, so they must not
    // alter whether it began inside an open edit.
    if (first) pendingInEdit_ = (flags_ & kEditSuspends) != 0;
    pendingChange = 1;
    if (first && document && pendingHook) pendingHook(this);
}

bool CCircuit::CommitPendingChange() {
    if (!pendingChange) return false;
    SetModifiedAndSnapshot();
    return true;
}

// The pending state is cleared before the hooks run, so a commit requested from inside one finds
// nothing left to do. A locked design is still reported as modified but takes no snapshot.
void CCircuit::SetModifiedAndSnapshot() {
    pendingChange = 0;
    pendingInEdit_ = false;
    ++commitCount;
    if (document && modifiedHook) modifiedHook(this);
    if (!IsLocked()) RecordUndoSnapshot();
}

int CCircuit::RecordUndoSnapshot() {
    // The snapshot is the document's; without one there is nothing to keep.
    if (!document || !undoSnapshotHook) return 0;
    // The snapshot holds the design as not being edited.
    return WriteAsSnapshot([this] { return undoSnapshotHook(this); });
}

// --- Options and levels ---

uint32_t CCircuit::GetFlags() const {
    uint32_t f = flags_;
    // Masks the answer and not flags_, so the display choices return when animation is switched on
    // again. Stored bits 0x31, with animation off, read as 0x01.
    if (!(f & kAnimation)) f &= ~kAnimationOnlyFlags;
    return f;
}

void CCircuit::SetLogicFamily(int family, double supply, bool resetLogicParts) {
    logicFamily_ = static_cast<int16_t>(family);
    logicSupply_ = supply;
    ComputeLogicLevels(family, supply, logic_);
    // Before the groups exist there are no parts to reset, but the levels above are already in
    // place.
    if (!resetLogicParts || !components_) return;
    auto reset = GetCircuitPartHooks().resetState;
    if (!reset) return;
    for (CPart* p = components_->firstChild; p; p = p->next)
        if (ElementKindOf(p) == 7) reset(p);
}

void CCircuit::SetSlowMotion(int on) {
    if (slowMotion_ != on) scopeRedrawRequest = 1;
    slowMotion_ = on;
}

int CCircuit::SetPaused(int on) {
    int old = paused_;
    paused_ = on;
    // Cleared on every call with 0, even if the design was already running, so a temporary hold
    // cannot outlive a restart.
    if (!on) pauseHeld = 0;
    // Compares on and off rather than the numbers, so going from 1 to 2 shows no message.
    if ((old != 0) != (on != 0)) {
        ShowStatusMessage(LoadStringResource(on ? kIdsPaused : kIdsRestarted));
        // Without an armed step timer nothing else here would set the run going again, so an idle
        // step is asked for.
        if (!on && !stepTimer) idleStepRequest = 1;
    }
    return old;
}

void CCircuit::SetProgramLanguage(const std::string& name) {
    if (name == LoadStringResource(kIdsLanguageRevolution))
        programmingLanguage_ = 1;
    else if (name == LoadStringResource(kIdsLanguageAssembly))
        programmingLanguage_ = 2;
    else
        programmingLanguage_ = 0;
}

// --- Nodes and probes ---

int CCircuit::AllocateNode() {
    // The counter stops at 0xFFFF, which makes 0xFFFE the highest number handed out. Callers must
    // check for -1.
    if (nextFreeNode_ >= kNodeCounterLimit) return -1;
    int node = nextFreeNode_++;
    // A design linked to a main design numbers its nodes from the same sequence; copying the
    // counter back keeps the main design from handing out the same number again.
    if (linkedCircuit && linkedCircuit->mainDesign) linkedCircuit->nextFreeNode_ = nextFreeNode_;
    return node;
}

// With nodes 1 to 5 in use the counter is 6; freeing 2 lowers it to 5 and renumbers node 5 to 2. A
// caller that kept the number 5 must therefore look it up again. Node 0 and numbers not yet handed
// out are ignored.
void CCircuit::FreeNode(int node) {
    if (node <= 0 || node >= nextFreeNode_) return;
    --nextFreeNode_;
    int last = nextFreeNode_;
    // Numbers stay dense: the node with the highest number moves into the
    // freed one.
    if (last != node) RenumberNode(last, node);
    if (linkedCircuit && linkedCircuit->mainDesign) linkedCircuit->nextFreeNode_ = nextFreeNode_;
}

int CCircuit::FindFreeProbeColour() const {
    for (int i = 0; i < 4; ++i)
        if (!probeSlots_[static_cast<size_t>(i)]) return i;
    return -1;
}

int CCircuit::AllocateProbeColour() {
    int i = FindFreeProbeColour();
    if (i < 0) return -1;
    probeSlots_[static_cast<size_t>(i)] = 1;
    ++probeSlotsUsed_;
    return i;
}

void CCircuit::MarkProbeColourUsed(int colour) {
    // Marks the slot without counting it; a caller that takes on a new probe this way raises
    // probeSlotsUsed_ itself, as MoveProbesTo does.
    if (colour >= 0 && colour < 4) probeSlots_[static_cast<size_t>(colour)] = 1;
}

void CCircuit::FreeProbeColour(int colour) {
    // A slot that is already free is left alone, so releasing a colour twice lowers the count
    // once.
    if (colour < 0 || colour >= 4 || !probeSlots_[static_cast<size_t>(colour)]) return;
    probeSlots_[static_cast<size_t>(colour)] = 0;
    if (probeSlotsUsed_ > 0) --probeSlotsUsed_;
}

bool CCircuit::IsProbeColourUsed(int colour) const {
    return colour >= 0 && colour < 4 && probeSlots_[static_cast<size_t>(colour)] != 0;
}

CPart* CCircuit::FindProbeByColour(int colour) {
    if (colour == kSoundProbeColour) return soundProbe;
    if (!probes_) return nullptr;
    for (CPart* p = probes_->firstChild; p; p = p->next)
        if (ProbeColourOf(p) == colour) return p;
    return nullptr;
}

CPart* CCircuit::GetFirstProbe() {
    for (int i = 0; i < 4; ++i)
        if (CPart* p = FindProbeByColour(i)) return p;
    return soundProbe;
}

void CCircuit::MoveProbesTo(CCircuit* other) {
    if (!other || other == this || !probes_) return;
    while (CPart* p = probes_->firstChild) {
        // The probe leaves this list before it joins the other, since both lists link parts
        // through the same next pointer. Taking the head each time also ends the loop when the
        // group is empty.
        probes_->RemoveChild(p);
        int colour = ProbeColourOf(p);
        // A colour already marked in the other design is not counted again, but the probe still
        // moves.
        if (colour >= 0 && colour < 4 && !other->IsProbeColourUsed(colour)) {
            other->MarkProbeColourUsed(colour);
            ++other->probeSlotsUsed_;
        }
        FreeProbeColour(colour);
        other->AddChild(p);
    }
}

void CCircuit::RemarkProbeColours() {
    probeSlots_.fill(0);
    if (!probes_) return;
    for (CPart* p = probes_->firstChild; p; p = p->next) MarkProbeColourUsed(ProbeColourOf(p));
}

void CCircuit::NotifyProbes() {
    auto attach = GetCircuitPartHooks().attachProbe;
    if (!attach || !probes_) return;
    for (CPart* p = probes_->firstChild; p; p = p->next) attach(p);
}

void CCircuit::NotifyComponents(int code) {
    auto notify = GetCircuitPartHooks().onSoundEvent;
    if (!notify || !components_) return;
    for (CPart* p = components_->firstChild; p;) {
        // Read before the call, so the walk continues even if the hook takes this component out of
        // the list. It does not cover a hook that removes the following one.
        CPart* following = p->next;
        notify(p, code);
        p = following;
    }
}

// --- Display conversions ---

double CCircuit::ConvertQuantityForDisplay(double value, uint32_t quantity) const {
    switch (quantity) {
        case 0x2: return signedCurrents ? value : std::fabs(value);
        case 0x20: {
            // The sign is turned for display and whole turns are dropped. fmod keeps the sign of
            // its first argument, so the result lies between -360 and 360 degrees: a value of 3π
            // shows as -180.
            double a = std::fmod(-value, kTwoPi);
            return angleUnit ? a : a * 360.0 / kTwoPi;
        }
        // Turns radians per second into revolutions per minute: -2π shows as 60.
        case 0x40: return angularSpeedUnit ? -value : -value * 60.0 / kTwoPi;
        case 0x80: return -value;
        default: return value;
    }
}

// The angle and angular speed cases test the same unit fields as ConvertQuantityForDisplay, so
// number and unit must be changed together. An unknown quantity, or several bits at once, gives an
// empty text.
std::string CCircuit::GetQuantityUnitText(uint32_t quantity) const {
    int id = 0;
    switch (quantity) {
        case 0x1: id = 36533; break;
        case 0x2: id = 36534; break;
        case 0x4:
        case 0x1000: id = 36531; break;
        case 0x8:
        case 0x2000:
        case 0x8000: id = 36530; break;
        case 0x10:
        case 0x4000: id = 220; break;
        case 0x20: id = angleUnit ? 36536 : 36532; break;
        case 0x40: id = angularSpeedUnit ? 36535 : 36573; break;
        case 0x80: id = 224; break;
        case 0x100: id = 221; break;
        case 0x200: id = 223; break;
        case 0x400: id = 222; break;
        case 0x800: id = 243; break;
        case 0x10000: id = 36663; break;
        default: return {};
    }
    return LoadStringResource(id);
}

void CCircuit::ShowStatusMessage(const std::string& text) { Ui().SetStatusText(text); }

// --- Page extent and numbers ---

bool CCircuit::FitsDefaultWidth() const {
    int w = GetExtent().Width();
    return w != 0 && w <= 640;
}

void CCircuit::SnapToGrid(CPoint& p) const {
    if (gridSize == 0) return;
    // g × ((v + g/2) / g) with integer division, as designs have always
    // been snapped (points left of or above the origin move toward it).
    const int64_t g = gridSize;
    // With a grid of 8, 11 becomes 8 and 12 becomes 16, while -11 becomes 0 and -12 becomes -8,
    // because the division truncates toward zero. The 64-bit sum keeps coordinates near the int
    // limit from overflowing.
    auto snap = [g](int v) { return static_cast<int>(g * ((static_cast<int64_t>(v) + g / 2) / g)); };
    p.x = snap(p.x);
    p.y = snap(p.y);
}

CPart* CCircuit::GetActiveCtrlBlock() const { return Ctx().viewedBlock; }

CRect CCircuit::GetActiveBlockRect() const {
    CPart* block = GetActiveCtrlBlock();
    return block ? sizeManager_->GetBlockRect(block) : CRect();
}

CRect CCircuit::GetContentRect(bool activeBlock) {
    if (activeBlock && GetActiveCtrlBlock()) return GetActiveBlockRect();
    // Everything but what lies on the block pages.
    CRect r;
    UnionBoundsExceptBlocks(r, false, nullptr, 0);
    return r;
}

void CCircuit::ResizeExtent(CSize size) {
    sizeManager_->ResizeExtent(size.cx, size.cy);
    CropToExtent();
}

// Uses the selection as its marker for what stays: everything is deselected, parts meeting the
// extent are selected, and the unselected rest is deleted. The user's earlier selection is lost.
void CCircuit::CropToExtent() {
    const uint32_t quiet = GetFlags() | kDrawNoRedraw;
    const CRect extent = GetExtent();
    std::vector<CPart*> all;
    {
        CPartIterator it(this);
        while (CPart* p = it.Next()) all.push_back(p);
    }
    for (CPart* p : all) p->Deselect(quiet);
    for (CPart* p : all) p->SelectIfInRect(extent, quiet, 0);
    // A control block inside keeps what lies on its page.
    std::vector<CPart*> blocks = CollectCtrlBlocks();
    for (CPart* block : blocks) {
        if (!block->IsSelected()) continue;
        for (CPart* p : all)
            if (p->GetControlBlock() == block) p->Select(quiet);
    }
    DeleteUnselected(0);
    // A fresh walk is needed here, because the list collected above still holds pointers to the
    // parts just deleted.
    CPartIterator it(this);
    while (CPart* p = it.Next()) p->Deselect(quiet);
}

uint32_t CCircuit::FindFreeComponentNumber(const CPart* component) {
    auto numberOf = GetCircuitPartHooks().componentNumber;
    std::vector<uint32_t> used;
    if (component && numberOf && components_) {
        const bool inside = IsRectInsideLimits(component->bounds);
        const CRect page = GetPageCellRect(component->bounds.TopLeft());
        const char* cls = component->GetRuntimeClass()->m_lpszClassName;
        for (CPart* p = components_->firstChild; p; p = p->next) {
            if (p == component || std::strcmp(p->GetRuntimeClass()->m_lpszClassName, cls) != 0) continue;
            uint32_t n = 0;
            if (!numberOf(p, &n)) continue;
            bool pInside = IsRectInsideLimits(p->bounds);
            // A component inside the limits competes with all others inside them; one outside
            // competes only with those outside in the same page cell.
            if (inside ? !pInside : (pInside || GetPageCellRect(p->bounds.TopLeft()) != page)) continue;
            used.push_back(n);
        }
    }
    // The smallest positive number nobody uses: duplicates (from a file or
    // a paste) count once.
    std::sort(used.begin(), used.end());
    used.erase(std::unique(used.begin(), used.end()), used.end());
    uint32_t k = 1;
    for (uint32_t n : used) {
        // Passes over a stored 0, which is below the first candidate. For used numbers 0, 1, 2 and
        // 4, k rises to 3, and 4 then ends the search with 3 as the answer.
        if (n < k) continue;
        if (n != k) break;
        ++k;
    }
    return k;
}

uint16_t CCircuit::GetProductTableEntry(int product) const {
    // A product outside the table reads as 0, the same as an entry that was never set.
    return product >= 0 && product < kProductTableSize ? productTable_[static_cast<size_t>(product)] : 0;
}

