// Process-wide state of the part model, kept in one object so that tests
// can reset it: the file-version word of the design being transferred, the
// two switches of the part chain's stored form, the hovered part, the block
// the active view shows and the hit-test filter.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/part_view.h"
#include "core/wire.h"
#include "platform/geometry.h"

class CCircuit;
class CObject;
class CPart;
class ViewFrameLink;

// The file-version word: bits 15-12 the product (0 older files with a plain
// number, 1 the sibling edition, 2 this edition, 3-15 other products of the
// family), bits 11-0 the number within the product.
constexpr uint16_t kThisFileVersion = 0x20C1;  // product 2, number 193 (8385)
constexpr uint16_t kNoVersionRecordFileVersion = 2;

constexpr uint16_t FileVersionProduct(uint16_t word) { return word >> 12; }
constexpr uint16_t FileVersionNumber(uint16_t word) { return word & 0x0FFF; }
constexpr bool HasProductNibble(uint16_t word) { return FileVersionProduct(word) != 0; }

// Whether a file of that word is at least the given version of its product:
// the sibling edition's number against the first minimum, this edition's
// against the second; older files without a product never, other products
// always. Minimums are written as whole words (0x10BF, 0x20BE).
bool IsFileVersionAtLeast(uint16_t word, uint16_t siblingMinimum, uint16_t thisMinimum);

// The process-wide filter of a hit test: which hit classes a search admits,
// which extra tests it makes, and the best background-kind part met so far.
struct CPartHitTest {
    uint32_t classMask = 1;       // bit 0 admits every class
    uint16_t searchOptions = 0;   // 1: editable parts only; 2: parts that take a probe at the point
    CPart* best = nullptr;

    // Offers a part that passed the filter. Answers null while the search
    // must go on (the part is of the background kind), else the best part.
    CPart* Consider(CPart* part);
    // The best part collected (and forgets it), else the fallback.
    CPart* TakeResult(CPart* fallback);
    void Reset() { *this = CPartHitTest{}; }
};

// Why the last drop test refused the dragged part, for the message that
// tells the user.
enum class DropRefusal : int {
    None = 0,        // no reason recorded (or the drop was allowed)
    OutsidePage,     // it would not lie wholly on the page (or its block)
    Overlap,         // it would overlap another part
    TerminalOnWire,  // a terminal would end on a wire's middle or lie across a wire
    BadJoin,         // a terminal's end would meet a pin or wire it cannot join
    SecondProbe,     // the pin under the probe has a probe already
};

// The drag of a part with the mouse: where it was picked up (snapped to the
// grid), whether a drag is under way and whether the part may be dropped
// where it is; and the two states in which a release must not drop it.
struct CDragState {
    CPoint origin;
    CPoint lastPoint;  // where the dragged selection was moved to last
    bool dragging = false;
    bool dropAllowed = false;
    bool endingByCommand = false;  // the view ends the drag through a command
    bool dropSuppressed = false;   // the view has refused drops for this drag
    DropRefusal refusal = DropRefusal::None;  // the last drop test's reason to refuse
    std::unique_ptr<CPartSprite> sprite;  // the dragged part's image
    // Parts the drop test lets the dropped part overlap: while a part is
    // rebuilt where it stands, those it overlapped already there.
    std::vector<const CPart*> overlapsKept;
};

// Notes why a drop test refuses and answers false, for the drop tests'
// `return RefuseDrop(...)`.
bool RefuseDrop(DropRefusal why);

struct CoreContext {
    // The file-version word every Serialize reads while a design is
    // transferred; this build's word outside a transfer once a design
    // has been loaded or saved.
    uint16_t fileVersion = 4;
    // Set by the design's group writer and reader before each top-level
    // object; the next CPart::Serialize consumes it.
    bool topLevelObject = false;
    // Set while a whole design is transferred: selections are stored as 0.
    bool wholeDesignTransfer = false;

    CPart* hoveredPart = nullptr;  // the part under the resting mouse
    CPart* viewedBlock = nullptr;  // the control block the active view shows, or null
    CPartHitTest hitTest;
    CDragState drag;
    // The active design view as the part model sees it (core/part_view.h);
    // null without one (a headless default answers then).
    CPartViewHost* view = nullptr;
    // The side or direction code of the part a wire is being drawn from;
    // 19 while no wire is being drawn.
    int wireDrawStartSide = 19;
    // The frame of the active view as the part model sees it
    // (core/view_frame_link.h); null without one.
    ViewFrameLink* frameLink = nullptr;
    // The control block the frame's block pane shows (set by selecting a
    // block), or null.
    CPart* currentBlock = nullptr;
    // The last tag given to a control block's outline terminal; loading
    // moves it past every tag met, so that new terminals get new tags.
    int32_t lastBlockTerminalTag = 0;
    CWireDrawState wireDraw;
    // Set while the selected parts prepare for a copy: the parts stay in
    // the design, so they widen the selection but skip what a removal does.
    bool copyWithoutRemoval = false;
    // Set by parts that must be drawn once more after every other part
    // (a second pass of the design's redraw).
    bool redrawSecondPass = false;
    // Set while a flowchart message (a head's title) is edited in place.
    bool flowMessageEditing = false;
    // Set while a probe's drop is tested: the click areas about terminals'
    // ends, where a probe is put onto a net, are no parts it could cover.
    bool terminalClickAreasOpen = false;
};

CoreContext& Ctx();
void ResetCoreContext();

// The design root (CCircuit) is a part defined on top of the part base, so
// the part base reaches it through these functions, which the design root's
// module installs. Until they are installed a design is not reachable as a
// part and has no option flags.
struct DesignRootAccess {
    CPart* (*asPart)(CCircuit* circuit) = nullptr;
    CCircuit* (*fromPart)(CPart* part) = nullptr;  // null when the part is no design
    uint32_t (*flags)(const CCircuit* circuit) = nullptr;
};
DesignRootAccess& GetDesignRootAccess();

CPart* DesignAsPart(CCircuit* circuit);
CCircuit* DesignFromPart(CPart* part);
// The design's option word (CCircuit::GetFlags); 0 without a design.
uint32_t DesignFlags(const CCircuit* circuit);

// Option bits of the design that the part base tests.
constexpr uint32_t kDesignEditLocked = 0x4000;
constexpr uint32_t kDesignValuesLocked = 0x4000000;
