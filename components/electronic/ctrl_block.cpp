/*
 * Implements a component that hides a group of parts behind a box: outline terminals on its left
 * and right edges, rails on the block's own page inside the design, and small copies of chosen
 * contents on its panel. The terminal tags and rail tags are matched by PairRails into shorts_,
 * and Stamp hands those pairs to the solver, so a change to terminals or rails has to be followed
 * by a new pairing. RebuildPanel throws the copies away and makes them again from contents_
 * whenever size, layout or membership changes. Rails and contents also stand in the design's own
 * lists; the block holds references to them and deletes them when it is dissolved. Loading runs
 * through Serialize, SerializeChildren and SerializeLinks, and the last one restores membership,
 * title and pairs.
 */
#include "components/electronic/ctrl_block.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <cctype>
#include <cmath>
#include <map>
#include <unordered_set>

#include "components/electronic/electronic_conventions.h"
#include "components/electronic/sources.h"
#include "core/circuit.h"
#include "core/circuit_hooks.h"
#include "core/circuit_size_manager.h"
#include "core/context.h"
#include "core/design_version.h"
#include "core/explode.h"
#include "core/part_archive.h"
#include "core/part_geometry.h"
#include "core/part_links.h"
#include "core/part_view.h"
#include "core/registry.h"
#include "core/solver/matrix.h"
#include "core/terminal.h"
#include "core/view_frame_link.h"
#include "graphics/draw_types.h"
#include "graphics/primitives.h"
#include "platform/property_page.h"
#include "platform/services.h"
#include "platform/string_table.h"
#include "platform/numbers/number_exchange.h"

IMPLEMENT_SERIAL(CBlockContent, CObject, 1)
IMPLEMENT_SERIAL(CBlockTitle, CFlowMeterMessage, 1)
IMPLEMENT_SERIAL(CCtrlBlock, CComponent, 1)

namespace {

// The block's rectangle is shifted down by this much before the title is placed above it, which
// brings the title 16 units lower than a plain placement above the box.
constexpr int kTitleOffsetY = 16;
// The title is this much narrower than the block. Rename and the width step of the property page
// both apply it.
constexpr int kTitleMargin = 10;
// Free border between the panel's edges and the copies; in the grid layout the same two values are
// also passed on as the spacing for the cells.
constexpr int kPanelInsetX = 6;
constexpr int kPanelInsetY = 8;
// Side of the square in the lower right corner where Describe gives the resize text. The overflow
// arrows are drawn between 12 and 4 units from these edges, thus inside it.
constexpr int kHotSpot = 12;
constexpr int kTitleCharWidth = 8;
constexpr int kMaxGridCells = 256;  // columns or rows; a content further out joins the last
constexpr uint32_t kSelectQuietly = kDrawNoRedraw;
constexpr int kMsgBlockCurrent = 11;
constexpr COLORREF kLightGrey = RGB(208, 208, 208);
constexpr COLORREF kArrowGrey = RGB(128, 128, 128);
// Written to the archive for a content that has no name of its own, so that "no name" stays
// distinct from a name that is empty.
const char* const kNoName = "\n";

// Rounds towards minus infinity, which plain integer division does not do below zero: 13 gives 8,
// and -3 gives -((3 + 7) / 8 * 8) = -8.
int DownToEight(int v) { return v >= 0 ? v / 8 * 8 : -((-v + 7) / 8 * 8); }
// A value that is not a multiple of 8 becomes value / 8 * 8 + 8.
// The multiple of 8 at or above v (below zero too: -6 gives 0, not 8).
int UpToEight(int v) { return v >= 0 ? (v + 7) / 8 * 8 : -(-v / 8 * 8); }

// The step along one axis that brings contents spanning [lo, hi] onto the
// page's [areaLo, areaHi]: none when they lie on it already, and none when
// they are longer than the page and start on it, since no step could make
// them fit (a step then would come back on every load).
int StepOntoPage(int lo, int hi, int areaLo, int areaHi) {
    if (lo >= areaLo && hi <= areaHi) return 0;
    if (hi - lo > areaHi - areaLo && lo >= areaLo && lo < areaHi) return 0;
    // The low edge ends 0 to 7 units inside areaLo. With areaLo 0, lo -20 steps by 24 to 4, and lo
    // 603 steps by -600 to 3. A second pass gives UpToEight(-3) = 0, so contents once moved stay
    // put on later loads.
    return UpToEight(areaLo - lo);
}

size_t Utf8Length(const std::string& s) {
    size_t n = 0;
    // Bytes of the form 10xxxxxx continue a character and are skipped, so a two-byte letter counts
    // once. The result feeds the title's width estimate.
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

CRect BoundsWithChildren(CPart* part) {
    // UnionBounds widens the rectangle it is given, so it works on a copy and the part's own
    // bounds stay as they are.
    CRect r = part->bounds;
    part->UnionBounds(r);
    return r;
}

// The name a component shows: its registry row's text after the line
// break with a capital first letter, else its default name.
std::string DisplayNameOf(CComponent* c) {
    const int id = GetPartRegistry().IdOfClass(c->GetRuntimeClass());
    std::string text;
    if (id == 0) {
        c->GetDefaultName(text);
        return text;
    }
    text = LoadStringResource(id);
    // A text without a line break is used whole.
    if (size_t br = text.find('\n'); br != std::string::npos) text = text.substr(br + 1);
    // The cast to unsigned char is required: toupper is undefined for negative values, and bytes
    // of UTF-8 text above 127 are negative where char is signed.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

CCtrlBlock* AsBlock(CPart* part) { return dynamic_cast<CCtrlBlock*>(part); }

void DeleteCopy(CPart* copy) {
    // A panel copy is linked to what it was copied from (Describe follows that link), so the links
    // are cut before the memory goes.
    copy->UnlinkAll();
    delete copy;
}

}  // namespace

// --- CBlockContent ---

void CBlockContent::Serialize(CArchive& ar) {
    // Storing and loading must keep the same order: part, flag in 16 bits, name.
    if (ar.IsStoring()) {
        ar.WriteObject(part);
        ar << static_cast<uint16_t>(panelFlag);
        ar << (name ? *name : std::string(kNoName));
        return;
    }
    // The entry does not own its part, so loading asks for a reference. It can come back null;
    // SerializeLinks then drops the entry.
    part = static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart)));
    uint16_t flag = 0;
    std::string text;
    ar >> flag >> text;
    panelFlag = flag;
    if (text == kNoName) name.reset();
    else name = std::move(text);
}

// With the tag this gives the text used in the property page's list, which is also how a chosen
// entry is checked there; without it, name and number run together. A part that is not a component
// has no number, so withTag makes no difference for it.
std::string CBlockContent::GetName(bool withTag) const {
    if (!part) return {};
    if (auto* c = dynamic_cast<CComponent*>(part)) {
        std::string text = DisplayNameOf(c);
        if (withTag) return text + " " + c->GetNumberTag();
        return text + std::to_string(c->componentNumber);
    }
    std::string text;
    part->GetDefaultName(text);
    return text;
}

// A name the user has set wins; otherwise the name is built anew on each call and so follows a
// change of the component's number.
std::string CBlockContent::GetName() const { return name ? *name : GetName(false); }

// --- CBlockTitle ---

CBlockTitle::CBlockTitle(int left, int top, const std::string& text, int width)
    : CFlowMeterMessage(left, top, text, width, 0, 0) {}

void CBlockTitle::DrawSelectionFrame(uint32_t) {}
bool CBlockTitle::ForwardsClickToParent() { return true; }
int CBlockTitle::OnMouseDown(CCircuit*, int, int) { return 0; }

int CBlockTitle::Describe(std::string& text, int stringId, CCircuit* design, int x, int y) {
    CPart* holder = FindComponentParent(design ? design : GetCircuit(), this);
    // The test for holder == this prevents endless recursion, since the call is passed on to the
    // holder's own Describe. A destroyed holder gives no text.
    if (!holder || holder == this || holder->IsDestroyed()) return 0;
    return holder->Describe(text, stringId, design, x, y);
}

int CBlockTitle::PlaceBeside(int side, CPart* anchor, CPart* owner, const CPoint* offset) {
    CPart* reference = owner ? owner : anchor;
    if (!reference) return side;
    CRect r = reference->bounds;
    if (offset) r.OffsetRect(*offset);
    // The width is an estimate, 8 units a character, capped at the present width: 10 characters
    // ask for 80, but in a title 53 wide they get 53. A title that should become wider must
    // therefore be widened before it is placed.
    int width = static_cast<int>(Utf8Length(GetString())) * kTitleCharWidth;
    if (bounds.Width() > 0) width = std::min(width, bounds.Width());
    SetRectBeside(width, side, r);
    return side;
}

// --- CCtrlBlock::CGridLayout ---

CCtrlBlock::CGridLayout::CGridLayout(int columns, int rows, int x0, int y0)
    : columns_(std::clamp(columns, 1, kMaxGridCells)),
      rows_(std::clamp(rows, 1, kMaxGridCells)),
      origin_(x0, y0),
      cells_(static_cast<size_t>(columns_) * static_cast<size_t>(rows_), nullptr),
      widths_(static_cast<size_t>(columns_), 0),
      heights_(static_cast<size_t>(rows_), 0) {}

std::pair<int, int> CCtrlBlock::CGridLayout::CellOf(CPoint p) const {
    // Clamping puts a point left of or above the origin into the first cell, and one beyond the
    // capped grid into the last, so the indexes are valid for Place.
    return {std::clamp((p.x - origin_.x) / kBlockGridCell, 0, columns_ - 1),
            std::clamp((p.y - origin_.y) / kBlockGridCell, 0, rows_ - 1)};
}

// Gives back the copy that stood in the cell before, or null; the caller has to delete it. Column
// width and row height only grow, so a displaced copy still counts in the size of its column and
// row.
CPart* CCtrlBlock::CGridLayout::Place(int c, int r, CPart* copy, CSize size) {
    CPart* old = cells_[Index(c, r)];
    cells_[Index(c, r)] = copy;
    widths_[static_cast<size_t>(c)] = std::max(widths_[static_cast<size_t>(c)], static_cast<int>(size.cx));
    heights_[static_cast<size_t>(r)] = std::max(heights_[static_cast<size_t>(r)], static_cast<int>(size.cy));
    return old;
}

// --- CCtrlBlock: construction and destruction ---

CCtrlBlock::CCtrlBlock() {
    isDummyArea = 1;
    propertyPageId = kCtrlBlockPage;
    for (CNumber* n : {&inputCount, &outputCount}) {
        n->SetDisplayFactor(1.0);
        n->SetRangeKind(5);
    }
}

CCtrlBlock::~CCtrlBlock() {
    CoreContext& ctx = Ctx();
    // The pane and the context hold plain pointers to the block; both must let go before the
    // memory does.
    if (ctx.currentBlock == this) {
        ActiveFrameLink().DropBlock(this);
        ActiveFrameLink().RefreshBlockPane();
        ctx.currentBlock = nullptr;
    }
    CPart* design = DesignAsPart(circuit);
    if (circuit) circuit->GetSizeManager().RemoveBlock(this);
    // The qualified call leaves out this class's own override. The panel copies are unlinked one
    // by one later, in DeletePanelCopies.
    CPart::UnlinkAll();
    // While the design still has its groups, the block deletes its rails and contents itself.
    // Without groups, it may only release its references, or the same parts would be deleted
    // twice.
    if (design && design->firstChild) {
        DeleteChildren();
    } else {
        // The whole design is going: its groups delete the rails and contents.
        for (CCtrlBlockRail* r : rails_) ReleaseReference(r);
        rails_.clear();
        for (auto& c : contents_) ReleaseReference(c->part);
        contents_.clear();
        title_ = nullptr;
        DeletePanelCopies();
    }
}

// --- Outline terminals and rails ---

CRect CCtrlBlock::BlockRect() const { return circuit ? circuit->GetSizeManager().GetBlockRect(this) : CRect(); }

bool CCtrlBlock::IsInputTerminal(const CTerminal* t) const {
    // No side is stored with a terminal: it is an input if its middle lies left of the block's
    // middle. In a block from 0 to 100, a terminal from -8 to 0 has its middle at -4 and is an
    // input. Whoever changes the bounds must sort the terminals into sides first.
    const int cx = (t->GetNearEnd().x + t->GetFarEnd().x) / 2;
    return cx < bounds.CenterPoint().x;
}

std::vector<CTerminal*> CCtrlBlock::SideTerminals(bool input) const {
    std::vector<CTerminal*> side;
    for (CTerminal* t : Terminals())
        if (IsInputTerminal(t) == input) side.push_back(t);
    return side;
}

void CCtrlBlock::CountSideTerminals(int& inputs, int& outputs) const {
    inputs = static_cast<int>(SideTerminals(true).size());
    // Outputs are the remainder, so a terminal exactly on the middle line counts as an output, in
    // agreement with IsInputTerminal.
    outputs = GetTerminalCount() - inputs;
}

CTerminal* CCtrlBlock::AddTerminal(int side, int x, int y, int kind, int ownerTag) {
    // The plain terminal the base class makes is exchanged for a CCtrlBlockTerminal, which carries
    // the tag and name. AddOutlineTerminal relies on this for its static_cast.
    return ReplacePlainTerminal(*this, CComponent::AddTerminal(side, x, y, kind, ownerTag), new CCtrlBlockTerminal);
}

void CCtrlBlock::InsertBeforeTerminals(CPart* part) {
    // Walks with a pointer to the link itself, so an empty list and a list without terminals need
    // no special case: the part is then put at the end. Other children, such as the title, keep
    // their place in front.
    CPart** link = &firstChild;
    while (*link && !(*link)->IsTerminal()) link = &(*link)->next;
    part->next = *link;
    *link = part;
    NoteDesignChange();
}

CCtrlBlockTerminal* CCtrlBlock::AddOutlineTerminal(bool input, bool notify, bool withRail, int kind) {
    const std::vector<CTerminal*> side = SideTerminals(input);
    int y = bounds.top;
    // The new terminal goes one pitch below the lowest one on its side; the first on a side starts
    // at a fixed distance from the top. The box is stretched if it ends less than 5 units below
    // that point.
    for (CTerminal* t : side) y = std::max(y, static_cast<int>(t->bounds.CenterPoint().y));
    y += side.empty() ? kBlockFirstTerminal : kBlockTerminalPitch;
    const bool grew = bounds.bottom < y + 5;
    if (grew) bounds.bottom = y + 5;
    auto* t = static_cast<CCtrlBlockTerminal*>(AddTerminal(input ? 3 : 1, input ? bounds.left : bounds.right, y, kind, 0));
    t->name.clear();
    // The tag comes from a counter shared by the blocks in the context. It ties the terminal to
    // its rail independently of position or name.
    t->tag = ++Ctx().lastBlockTerminalTag;
    // The terminal is moved ahead of its siblings in the child list, and the terminal array is
    // then rebuilt starting from it.
    RemoveChild(t);
    InsertBeforeTerminals(t);
    BuildTerminalArray(t);
    if (withRail) {
        if (CCtrlBlockRail* rail = AddRail(input, notify)) {
            // AddRail has already paired and named the rails while this tag was not yet known,
            // possibly by position. The tag set here settles the partner, and RenameRails pairs
            // and names once more.
            rail->panelTag = t->tag;
            RenameRails();
        }
    }
    if (notify) t->OnEditSuspendToggled();
    PairRails();
    if (grew) ActiveFrameLink().RefreshBlockPane();
    return t;
}

CCtrlBlockRail* CCtrlBlock::AddRail(bool input, bool notify) {
    // Without a design there is no page to put a rail on. The outline terminal then exists without
    // one, and PairRails makes no short for it.
    if (!circuit) return nullptr;
    CRect area = BlockRect();
    if (area.IsRectEmpty()) area = circuit->GetSizeManager().PlaceBlock(this);
    auto* rail = new CCtrlBlockRail;
    rail->input = input ? 1 : 0;
    rail->LoadImages();
    rail->AttachToCircuit(circuit);
    circuit->AddChild(rail);
    // Rails stand in two columns on the multiples of 8. For a page starting at x = 13 the input
    // column is at 8 + 32 = 40 and the output column at DownToEight(513) - 32 = 480.
    const int x = input ? DownToEight(area.left) + 32 : DownToEight(area.left + 500) - 32;
    int y0 = DownToEight(area.top) + 64;
    // Looks for the lowest rail of the same side. On a page starting at y = 0 the first rail has
    // its centre at 64 + 32 = 96; a later one goes 32 below the rail the search ends on.
    for (CCtrlBlockRail* r : rails_)
        if ((r->input != 0) == input && r->bounds.top > y0) y0 = r->bounds.CenterPoint().y;
    // The rail's origin lies 6 units inside its left edge, on its centre line.
    const CPoint origin(rail->bounds.left + 6, rail->bounds.CenterPoint().y);
    rail->Offset(CSize(x - origin.x, y0 + 32 - origin.y));
    // Terminal 0 is the rail's inner end; it is the one PairRails joins to the outline terminal.
    if (auto* inner = dynamic_cast<CCBRailTerminal*>(rail->GetTerminal(0))) inner->inner = 1;
    if (notify) rail->OnEditSuspendToggled();
    rail->SetControlBlock(this);
    rail->AssignNumber(circuit);
    rails_.push_back(rail);
    HoldReference(rail);
    RenameRails();
    return rail;
}

void CCtrlBlock::PairRails() {
    // The pairs are built from nothing on each call, since they hold plain pointers to terminals.
    // Tags are matched first, position serves for the rest. With input tags 5 and 6 and rails
    // tagged 6 and 9, the first rail takes 6, the second is left with terminal 5 and is retagged
    // 5.
    shorts_.clear();
    // Outputs are at index 0 and inputs at 1, to match the index made from rail->input below.
    std::vector<CTerminal*> free[2] = {SideTerminals(false), SideTerminals(true)};
    for (auto& side : free)
        std::stable_sort(side.begin(), side.end(), [](CTerminal* a, CTerminal* b) { return a->bounds.top < b->bounds.top; });
    std::vector<CCtrlBlockRail*> unpaired;
    auto take = [&](std::vector<CTerminal*>& side, CCtrlBlockRail* rail, CTerminal* t) {
        // Taking the terminal off the free list keeps two rails from sharing it. A rail that has
        // no terminals still uses up its partner but yields no short.
        side.erase(std::find(side.begin(), side.end(), t));
        if (rail->GetTerminalCount() > 0) shorts_.emplace_back(t, rail->GetTerminal(0));
    };
    for (CCtrlBlockRail* rail : rails_) {
        std::vector<CTerminal*>& side = free[rail->input ? 1 : 0];
        auto it = std::find_if(side.begin(), side.end(), [&](CTerminal* t) {
            auto* o = dynamic_cast<CCtrlBlockTerminal*>(t);
            return o && o->tag == rail->panelTag;
        });
        if (it != side.end()) take(side, rail, *it);
        else unpaired.push_back(rail);
    }
    // Rails whose tag matches no terminal of their side: by side and position.
    for (CCtrlBlockRail* rail : unpaired) {
        std::vector<CTerminal*>& side = free[rail->input ? 1 : 0];
        if (side.empty()) continue;
        CTerminal* t = side.front();
        // The rail takes over the tag, so the next pairing finds the same partner by tag even if
        // the terminals have moved by then.
        if (auto* o = dynamic_cast<CCtrlBlockTerminal*>(t)) rail->panelTag = o->tag;
        take(side, rail, t);
    }
}

CCtrlBlockRail* CCtrlBlock::RailOf(const CTerminal* terminal) const {
    // Goes by way of the pair: from the outline terminal to the rail end, and from there to the
    // rail whose terminal 0 it is. Null means that the terminal is unpaired.
    for (const auto& [t, railEnd] : shorts_)
        if (t == terminal)
            for (CCtrlBlockRail* r : rails_)
                if (r->GetTerminalCount() > 0 && r->GetTerminal(0) == railEnd) return r;
    return nullptr;
}

void CCtrlBlock::RenameRails() {
    PairRails();
    int inputs = 1, outputs = 1;
    // Numbers are given from the back of the list. With rails_ holding input, output, input, the
    // third becomes input 1, the second output 1 and the first input 2. railIndex keeps the list
    // position, so AddRailFromMembership can restore the order.
    for (size_t i = rails_.size(); i-- > 0;) {
        CCtrlBlockRail* rail = rails_[i];
        const bool input = rail->input != 0;
        rail->name = fmt::format("{}{}", LoadStringResource(input ? kIdsRailInput : kIdsRailOutput),
                                 input ? inputs++ : outputs++);
        rail->railIndex = static_cast<int32_t>(i);
    }
    // Outline terminals show the name of their rail; those without a rail keep the name they have.
    for (const auto& [t, railEnd] : shorts_)
        if (auto* o = dynamic_cast<CCtrlBlockTerminal*>(t))
            if (CCtrlBlockRail* rail = RailOf(t)) o->name = rail->name;
}

void CCtrlBlock::DeleteRailFromDesign(CCtrlBlockRail* rail) {
    auto it = std::find(rails_.begin(), rails_.end(), rail);
    if (it != rails_.end()) {
        // The rail leaves the list before it is detached, so that callbacks during its removal no
        // longer find it there. Pairs are not rebuilt here; RemoveSideTerminal does that
        // afterwards through RenameRails.
        rails_.erase(it);
        ReleaseReference(rail);
    }
    rail->detached = 1;  // it must not come back to the block while it goes
    if (circuit) circuit->DetachPart(rail, 0);
    delete rail;
}

void CCtrlBlock::RemoveTerminal(CTerminal* terminal) {
    // CPart::HasChild is called on purpose: the override in this class would also accept a panel
    // copy.
    if (!terminal || !CPart::HasChild(terminal)) return;
    RemoveChild(terminal);
    terminal->DetachConnections(circuit);
    terminal->Erase();
    // The node number goes back to the design only if it is in use there: 0 means no node, and
    // numbers from GetNextFreeNode upwards have not been handed out.
    if (circuit && terminal->node != 0 && terminal->node < circuit->GetNextFreeNode()) circuit->FreeNode(terminal->node);
    terminal->node = 0;
    delete terminal;  // it leaves the terminal array too
    // The array is rebuilt from the first terminal left in the child list, or from null when the
    // last one has gone. Then the gap is closed and the rails are paired again.
    CTerminal* first = nullptr;
    for (CPart* c = firstChild; c && !first; c = c->next)
        if (c->IsTerminal()) first = static_cast<CTerminal*>(c);
    BuildTerminalArray(first);
    LayoutOutlineTerminals();
    PairRails();
}

void CCtrlBlock::RemoveSideTerminal(bool input) {
    for (CTerminal* t : Terminals()) {
        if (IsInputTerminal(t) != input) continue;
        // The rail must be looked up before the terminal goes, because RemoveTerminal rebuilds the
        // pairs without it.
        CCtrlBlockRail* rail = RailOf(t);
        RemoveTerminal(t);
        if (rail) DeleteRailFromDesign(rail);
        RenameRails();
        // The loop must end here: the removal has changed the terminal array it runs over.
        return;
    }
}

void CCtrlBlock::RemoveTerminalByTag(int tag) {
    // If there are as many rails as terminals, the rail with this tag is taken off the list too.
    // It is released, not deleted, and stays in the design.
    if (rails_.size() == Terminals().size()) {
        auto it = std::find_if(rails_.begin(), rails_.end(), [&](CCtrlBlockRail* r) { return r->panelTag == tag; });
        if (it != rails_.end()) {
            ReleaseReference(*it);
            rails_.erase(it);
        }
    }
    for (CTerminal* t : Terminals())
        if (auto* o = dynamic_cast<CCtrlBlockTerminal*>(t); o && o->tag == tag) {
            RemoveTerminal(t);
            return;
        }
}

int CCtrlBlock::SetTerminalCount(int newCount, int oldCount, bool input) {
    // A negative count changes nothing and reports the old one. Otherwise terminals come and go
    // one at a time, each with its rail: from 2 to 4 adds two, from 4 to 1 removes three. oldCount
    // has to be the true count of that side.
    if (newCount < 0) return oldCount;
    for (int n = oldCount; n < newCount; ++n) AddOutlineTerminal(input, true, true, 0);
    for (int n = oldCount; n > newCount; --n) RemoveSideTerminal(input);
    ActiveFrameLink().RefreshBlockPane();
    return newCount;
}

void CCtrlBlock::LayoutOutlineTerminals() {
    int lowest = bounds.top;
    for (bool input : {true, false}) {
        std::vector<CTerminal*> side = SideTerminals(input);
        std::stable_sort(side.begin(), side.end(), [](CTerminal* a, CTerminal* b) { return a->bounds.top < b->bounds.top; });
        // Slots run down each side at one pitch apart, and a terminal moves up when it lies below
        // its slot. After the middle one of three is removed, the third moves up by one pitch. A
        // terminal above its slot stays where it is.
        int slot = bounds.top + kBlockFirstTerminal;
        for (CTerminal* t : side) {
            const int y = t->GetNearEnd().y;
            if (y > slot) t->Offset(CSize(0, slot - y));
            slot = std::max(slot, static_cast<int>(t->GetNearEnd().y)) + kBlockTerminalPitch;
            lowest = std::max(lowest, static_cast<int>(t->bounds.bottom));
        }
    }
    // The box shrinks with its terminals, though not below minHeight.
    bounds.bottom = std::max(lowest + 4, bounds.top + minHeight);
}

void CCtrlBlock::AddRailFromMembership(CCtrlBlockRail* rail) {
    rail->SetControlBlock(this);
    if (std::find(rails_.begin(), rails_.end(), rail) == rails_.end()) {
        rails_.push_back(rail);
        HoldReference(rail);
    }
    // A rail that rejoins the block returns to the place its railIndex names. Equal indexes keep
    // their order of arrival, as the sort is stable.
    std::stable_sort(rails_.begin(), rails_.end(),
                     [](CCtrlBlockRail* a, CCtrlBlockRail* b) { return a->railIndex < b->railIndex; });
    PairRails();
}

void CCtrlBlock::RemoveRail(CCtrlBlockRail* rail, bool renumber) {
    // The partner is looked up first, as the pairing is lost once the rail has left the list.
    CTerminal* paired = nullptr;
    for (const auto& [t, railEnd] : shorts_)
        if (rail->GetTerminalCount() > 0 && railEnd == rail->GetTerminal(0)) paired = t;
    auto it = std::find(rails_.begin(), rails_.end(), rail);
    if (it == rails_.end()) return;
    rails_.erase(it);
    ReleaseReference(rail);
    if (renumber) {
        // A rail selected while the block is not leaves its outline terminal standing; otherwise
        // the terminal goes with it. Without renumber neither terminals nor names are touched.
        if (paired && !(rail->IsSelected() && !IsSelected())) RemoveTerminal(paired);
        RenameRails();
    }
    PairRails();
    ActiveFrameLink().RefreshBlockPane();
}

// --- Contents ---

CBlockContent* CCtrlBlock::FindContent(const CPart* part) const {
    for (const auto& c : contents_)
        if (c->part == part) return c.get();
    return nullptr;
}

void CCtrlBlock::AddContent(CPart* part) {
    if (!part || part == this) return;
    if (auto* rail = dynamic_cast<CCtrlBlockRail*>(part)) {
        AddRailFromMembership(rail);
        return;
    }
    // Membership is set before the test for a duplicate, so a part already listed is bound to the
    // block again without a second entry.
    part->SetControlBlock(this);
    if (FindContent(part)) return;
    contents_.push_back(std::make_unique<CBlockContent>(part, part->panelId));
    HoldReference(part);
}

void CCtrlBlock::RemoveContent(CPart* part) {
    if (auto* rail = dynamic_cast<CCtrlBlockRail*>(part)) {
        RemoveRail(rail, true);
        return;
    }
    auto it = std::find_if(contents_.begin(), contents_.end(), [&](const auto& c) { return c->part == part; });
    if (it == contents_.end()) return;
    contents_.erase(it);
    // The part itself stays alive; the block gives up its entry and reference. The panel is
    // rebuilt only if the part has a panelId.
    ReleaseReference(part);
    if (part->panelId) RebuildPanel();
}

bool CCtrlBlock::GetContentName(CPart* part, std::string& text) const {
    const CBlockContent* c = FindContent(part);
    if (!c) return false;
    text = c->GetName();
    return true;
}

CRect CCtrlBlock::GetContentRect() const { return BlockRect(); }

void CCtrlBlock::ShowInBlockPane() { ActiveFrameLink().ShowBlock(this); }

int CCtrlBlock::CountSelectedPanelParts() const {
    int n = 0;
    for (CPart* p = panel_; p; p = p->next)
        if (p->IsSelected()) ++n;
    return n;
}

void CCtrlBlock::MoveContentsIntoArea(CCircuit* design) {
    if (!design) return;
    CRect area = design->GetSizeManager().GetBlockRect(this);
    if (area.IsRectEmpty()) area = design->GetSizeManager().PlaceBlock(this);
    if (rails_.empty() && contents_.empty()) return;
    // Rails and contents move as one group by a single step, so their places relative to each
    // other and the wiring between them are kept. Placeholders neither count in the extent nor
    // move.
    std::vector<CPart*> members(rails_.begin(), rails_.end());
    for (const auto& c : contents_)
        if (c->part && !(c->part->options & kPartPlaceholder)) members.push_back(c->part);
    if (members.empty()) return;
    CRect all = BoundsWithChildren(members.front());
    for (CPart* p : members) all.UnionRect(all, BoundsWithChildren(p));
    CSize delta(StepOntoPage(all.left, all.right, area.left, area.right),
                StepOntoPage(all.top, all.bottom, area.top, area.bottom));
    // The stored form keeps coordinates in 16 bits: contents that a step
    // would carry past that range (a damaged part of a huge size) stay
    // where they are, or every save and load would move them again.
    auto fits = [](int lo, int hi, int step) {
        // With hi at 32760 a step of 24 would give 32784, above the limit of 32767. The two axes
        // are judged apart, so the other one may still move.
        return lo + step >= std::numeric_limits<int16_t>::min() && hi + step <= std::numeric_limits<int16_t>::max();
    };
    if (!fits(all.left, all.right, delta.cx)) delta.cx = 0;
    if (!fits(all.top, all.bottom, delta.cy)) delta.cy = 0;
    if (delta.cx == 0 && delta.cy == 0) return;
    // If the block itself is selected, its members move together; if not, members that are
    // selected on their own stay where they are.
    const bool all_ = IsSelected();
    std::vector<CComponent*> renumber;
    for (CPart* p : members) {
        if (!all_ && p->IsSelected()) continue;
        p->Offset(delta);
        p->SetControlBlock(this);
        if (auto* c = dynamic_cast<CComponent*>(p)) renumber.push_back(c);
    }
    // Numbers are assigned anew from the highest old number to the lowest.
    std::stable_sort(renumber.begin(), renumber.end(),
                     [](CComponent* a, CComponent* b) { return a->componentNumber > b->componentNumber; });
    for (CComponent* c : renumber) c->AssignNumber(design);
}

void CCtrlBlock::SelectContents(bool select, uint32_t flags) {
    auto apply = [&](CPart* p) {
        if (select) p->Select(flags | kSelectQuietly);
        else p->Deselect(flags);
    };
    for (CCtrlBlockRail* r : rails_) apply(r);
    for (const auto& c : contents_)
        if (c->part) apply(c->part);
}

int CCtrlBlock::CountSelectedContents() {
    int n = 0;
    for (CCtrlBlockRail* r : rails_)
        if (r->IsSelected()) ++n;
    for (const auto& c : contents_)
        if (c->part && c->part->IsSelected()) ++n;
    return n;
}

void CCtrlBlock::ExplodePanelCopies() {
    copiesDestroyed = 1;
    for (CPart* p = panel_; p; p = p->next) {
        // A copy whose first child is already an explosion marker is passed over, so a repeated
        // call does not give it a second one.
        if (p->firstChild && p->firstChild->GetRuntimeClass() == RUNTIME_CLASS(CExplode)) continue;
        auto* marker = new CExplode(nullptr, p->bounds, 2 * maxI, maxI, kMsgBlockCurrent, 'A');
        marker->frameCounter = 0;
        p->AddChild(marker);
    }
}

// --- Panel ---

std::vector<CPart*> CCtrlBlock::PanelCopies() const {
    std::vector<CPart*> copies;
    for (CPart* p = panel_; p; p = p->next) copies.push_back(p);
    return copies;
}

void CCtrlBlock::DeletePanelCopies() {
    while (CPart* p = panel_) {
        // The copy is taken off the list before it is deleted, so nothing that runs during its
        // destruction meets it in panel_.
        panel_ = p->next;
        p->next = nullptr;
        DeleteCopy(p);
    }
}

void CCtrlBlock::AddPanelPart(CPart* part) {
    if (!part) return;
    // The newest copy comes first in the list. isBlockCopy is more than a mark for drawing:
    // SerializeChildren uses it to sort a loaded part into panel_ instead of the child list.
    part->next = panel_;
    panel_ = part;
    part->isBlockCopy = 1;
    part->SetCircuit(circuit);
}

int CCtrlBlock::RemovePanelPart(CPart* part) {
    for (CPart** link = &panel_; *link; link = &(*link)->next) {
        if (*link != part) continue;
        *link = part->next;
        part->next = nullptr;
        // The caller keeps the removed copy and has to delete it. While DeleteChildren is at work
        // no rebuild may start, since it would make copies of contents that are just being
        // deleted.
        if (!dissolving_) RebuildPanel();
        return 1;
    }
    return 0;
}

void CCtrlBlock::SelectInRect(CCircuit* design, uint32_t flags) {
    const CRect area = BlockRect();
    if (!design || area.IsRectEmpty()) return;
    CPartIterator it(design);
    while (CPart* p = it.Next()) p->SelectIfInRect(area, flags, 1);
}

CRect CCtrlBlock::GetPanelArea() const {
    // Gives the room still free, not the whole panel: it begins behind the furthest copy already
    // placed. In the horizontal layout, with the block at x = 0 and a copy ending at 60, the next
    // one starts at 66. The rectangle can turn out negative, and then nothing fits.
    const int titleBottom = title_ ? title_->bounds.bottom : bounds.top + kBlockTitleBar;
    int left = bounds.left;
    int top = titleBottom;
    if (layoutMode == kLayoutHorizontal) {
        for (CPart* p = panel_; p; p = p->next) left = std::max(left, static_cast<int>(BoundsWithChildren(p).right));
    } else {
        for (CPart* p = panel_; p; p = p->next) top = std::max(top, static_cast<int>(BoundsWithChildren(p).bottom));
    }
    return CRect(left + kPanelInsetX, top + kPanelInsetY, bounds.right - kPanelInsetX, bounds.bottom - kPanelInsetY);
}

CPart* CCtrlBlock::CopyForPanel(CBlockContent& content) {
    if (!content.part) return nullptr;
    // A part may have no copy to offer, and the result is null. The caller owns the copy until
    // AddPanelPart takes it or DeleteCopy destroys it.
    CPart* copy = content.part->CreateBlockCopy();
    if (copy) {
        copy->isBlockCopy = 1;
        copy->SetCircuit(circuit);
    }
    return copy;
}

void CCtrlBlock::RebuildPanel() {
    // The overflow flags describe the latest layout, so they are cleared together with the old
    // copies and set again below.
    overflowX = overflowY = 0;
    DeletePanelCopies();
    if (layoutMode >= kLayoutGrid) {
        LayoutGrid();
    } else {
        const bool across = layoutMode == kLayoutHorizontal;
        std::vector<CBlockContent*> shown;
        for (const auto& c : contents_)
            if (c->part && c->part->panelId && c->panelFlag) shown.push_back(c.get());
        auto centre = [&](CBlockContent* c) {
            const CPoint m = c->part->bounds.CenterPoint();
            return across ? m.x : m.y;
        };
        // Copies follow the order of the original parts on the block's page, left to right or top
        // to bottom, not the order in which they joined.
        std::stable_sort(shown.begin(), shown.end(), [&](CBlockContent* a, CBlockContent* b) { return centre(a) < centre(b); });
        for (CBlockContent* c : shown) {
            CPart* copy = CopyForPanel(*c);
            if (!copy) continue;
            // Asked for again on each turn, because the free room shrinks with each copy added.
            const CRect area = GetPanelArea();
            const CRect cb = BoundsWithChildren(copy);
            const int w = cb.Width(), h = cb.Height();
            // In a free area of 100 by 40, a copy of 120 by 30 sets overflowX, 120 by 50 sets both
            // flags, and 80 by 50 sets overflowY. A copy that does not fit is dropped, but the
            // loop goes on and a smaller one may still find room.
            if (w > area.Width()) {
                overflowX = 1;
                if (h > area.Height()) overflowY = 1;
                DeleteCopy(copy);
            } else if (h <= area.Height()) {
                const CPoint to = across ? CPoint(area.left, area.top + (area.Height() - h) / 2)
                                         : CPoint(area.left + (area.Width() - w) / 2, area.top);
                copy->Offset(CSize(to.x - cb.left, to.y - cb.top));
                AddPanelPart(copy);
            } else {
                overflowY = 1;
                DeleteCopy(copy);
            }
        }
    }
    // New copies carry no explosion markers, so a destroyed block puts them back. explosionHold is
    // restored so that a mere rebuild leaves it unchanged.
    if (IsDestroyed() && copiesDestroyed && circuit) {
        const int hold = circuit->explosionHold;
        ExplodePanelCopies();
        circuit->explosionHold = hold;
    }
}

void CCtrlBlock::LayoutGrid() {
    std::vector<CBlockContent*> members;
    for (const auto& c : contents_)
        if (c->part) members.push_back(c.get());
    if (members.empty()) return;
    // One rectangle, the parts' bounds with their children, both sizes the
    // grid and places the cells.
    CRect u = BoundsWithChildren(members.front()->part);
    // Hidden contents count in the rectangle too, so hiding one does not shift the cells of the
    // others.
    for (CBlockContent* c : members) u.UnionRect(u, BoundsWithChildren(c->part));
    // The 1 added gives contents narrower than one cell a column, and lets a centre near the far
    // edge have a cell of its own.
    CGridLayout grid(u.Width() / kBlockGridCell + 1, u.Height() / kBlockGridCell + 1, u.left, u.top);
    for (CBlockContent* c : members) {
        if (!c->panelFlag) continue;
        CPart* copy = CopyForPanel(*c);
        if (!copy) continue;
        const auto [col, row] = grid.CellOf(BoundsWithChildren(c->part).CenterPoint());
        const CRect cb = BoundsWithChildren(copy);
        // Two originals whose centres fall in the same cell compete for it: the later one in
        // contents_ stays and the earlier copy is deleted.
        if (CPart* old = grid.Place(col, row, copy, cb.Size())) DeleteCopy(old);
    }
    const int titleBottom = title_ ? title_->bounds.bottom : bounds.top + kBlockTitleBar;
    const int left = bounds.left + kPanelInsetX, right = bounds.right - kPanelInsetX;
    const int top = titleBottom + kPanelInsetY, bottom = bounds.bottom - kPanelInsetY;
    // Ownership passes to the callback: it either deletes the copy or hands it to the panel. A
    // cell that sticks out of the panel is dropped whole and sets the flag of its direction.
    grid.Walk(CPoint(left, top), kPanelInsetX, kPanelInsetY, [&](CPart* copy, const CRect& cell) {
        const bool outX = cell.left < left || cell.right > right;
        const bool outY = cell.top < top || cell.bottom > bottom;
        if (outX) overflowX = 1;
        if (outY) overflowY = 1;
        if (outX || outY) {
            DeleteCopy(copy);
            return;
        }
        const CPoint from = BoundsWithChildren(copy).CenterPoint(), to = cell.CenterPoint();
        copy->Offset(CSize(to.x - from.x, to.y - from.y));
        AddPanelPart(copy);
    });
}

void CCtrlBlock::PlaceTitle() {
    if (!title_) return;
    const CPoint offset(0, kTitleOffsetY);
    title_->PlaceBeside(kPlaceAbove, this, nullptr, &offset);
}

void CCtrlBlock::Rename(const std::string& text) {
    name_ = text;
    if (!title_) return;
    // The title is first widened to the block's full width less the margin. It may have been
    // fitted to a shorter name, and PlaceBeside does not go beyond the present width.
    title_->bounds = CRect(title_->bounds.left, title_->bounds.top, title_->bounds.left + bounds.Width() - kTitleMargin,
                           title_->bounds.bottom);
    title_->SetMessage(text, DesignFlags(circuit));
    title_->FitMessage();
    PlaceTitle();
    ActiveFrameLink().RefreshBlockPane();
}

// --- Part and component operations ---

int CCtrlBlock::AttachToCircuit(CCircuit* design) {
    SetCircuit(design);
    ResetState();
    // The block needs a page for its contents before it joins the design; if none can be placed,
    // it is not attached and the answer is 0.
    if (!design || design->GetSizeManager().PlaceBlock(this).IsRectEmpty()) return 0;
    const int answer = CPartCircuit::AttachToCircuit(design);
    propertyPageId = kCtrlBlockPage;
    return answer;
}

void CCtrlBlock::CreateDefaultChildren() {
    bounds = CRect(0, 0, kBlockDefaultSize, kBlockDefaultSize);
    // The terminals come before the title, because CreateTerminals shifts the block. The title's
    // coordinates given here are provisional; PlaceTitle sets it to the final position of the box.
    CreateTerminals(0);
    name_ = LoadStringResource(kIdsNewBlock);
    title_ = new CBlockTitle(33, -18, name_, 63);
    title_->SetCircuit(circuit);
    AddChild(title_);
    PlaceTitle();
}

void CCtrlBlock::CreateTerminals(int kind) {
    // A copy on a panel is a picture of the block and gets no terminals or rails of its own.
    if (isBlockCopy) return;
    AddOutlineTerminal(true, false, true, kind);
    AddOutlineTerminal(false, false, true, kind);
    Offset(CSize(4, -27));
}

void CCtrlBlock::LoadImages() {
    CComponent::LoadImages();
    for (CPart* p = panel_; p; p = p->next) p->LoadImages();
}

void CCtrlBlock::Serialize(CArchive& ar) {
    CComponent::Serialize(ar);
    if (ar.IsStoring()) {
        // This order and these widths are the stored form, and the loading branch below reads them
        // in the same sequence.
        ar << blockValue << name_ << static_cast<uint16_t>(editingEnabled) << static_cast<uint16_t>(overflowX)
           << static_cast<uint16_t>(overflowY) << minHeight << layoutMode << static_cast<uint16_t>(copiesDestroyed);
        return;
    }
    uint16_t editing = 0, ox = 0, oy = 0, destroyed = 0;
    ar >> blockValue >> name_ >> editing >> ox >> oy >> minHeight >> layoutMode >> destroyed;
    editingEnabled = editing;
    overflowX = ox != 0;
    overflowY = oy != 0;
    copiesDestroyed = destroyed != 0;
    // Values from a file are forced into range before use: LayoutOutlineTerminals takes minHeight
    // as it is, and an unknown layout falls back to the vertical one.
    minHeight = std::clamp(minHeight, 0, kMainAreaLimit);
    if (layoutMode < kLayoutVertical || layoutMode > kLayoutGrid) layoutMode = kLayoutVertical;
    // The title sits above the block also when the links section does not
    // come (an older file) or is damaged: saving it where it stood would
    // move it on the next load.
    for (CPart* c = firstChild; c && !title_; c = c->next) title_ = dynamic_cast<CBlockTitle*>(c);
    PlaceTitle();
}

void CCtrlBlock::SerializeChildren(CArchive& ar, int mode) {
    const char* marker = ChildListMarker(mode);
    if (ar.IsStoring()) {
        // Children and panel copies go into one stream, ended by a null object. No count or
        // divider is written, so loading depends on isBlockCopy to tell them apart.
        for (CPart* list : {firstChild, panel_})
            for (CPart* c = list; c; c = c->next) {
                ar.WriteObject(c);
                if (marker) ar.Write(marker, kMarkerLength);
            }
        ar.WriteObject(nullptr);
        return;
    }
    // The base version is called on purpose: the override in this class would delete the rails and
    // contents as well.
    CPart::DeleteChildren();
    DeletePanelCopies();
    title_ = nullptr;
    CPart* last = nullptr;
    CPart* lastCopy = nullptr;
    while (CPart* child = ReadChildEntry(ar, mode)) {
        NoteDesignChange();
        child->next = nullptr;
        // tail refers to the end pointer of the list the child belongs to, so both lists are
        // rebuilt in their stored order with a single append.
        CPart*& tail = child->isBlockCopy ? lastCopy : last;
        if (tail) tail->next = child;
        else if (child->isBlockCopy) panel_ = child;
        else firstChild = child;
        tail = child;
    }
}

void CCtrlBlock::SerializeLinks(CArchive& ar) {
    for (CPart* list : {firstChild, panel_})
        for (CPart* c = list; c; c = c->next) c->SerializeLinks(ar);
    // Files from before this section end here. Such a block keeps its children but gets no rails,
    // contents or pairs from the file.
    if (!IsFileVersionAtLeast(Ctx().fileVersion, 0x1FFF, 0x20BE)) return;
    if (ar.IsStoring()) {
        ar << static_cast<uint32_t>(GetLinks().size());
        for (CPart* p : GetLinks()) ar.WriteObject(p);
        ar << static_cast<uint32_t>(rails_.size());
        for (CCtrlBlockRail* r : rails_) ar.WriteObject(r);
        ar << static_cast<uint32_t>(contents_.size());
        for (const auto& c : contents_) ar.WriteObject(c.get());
        return;
    }
    uint32_t count = 0;
    ar >> count;
    ar.CheckCount(count, 2);
    for (uint32_t i = 0; i < count; ++i)
        if (auto* p = static_cast<CPart*>(ar.ReadReference(RUNTIME_CLASS(CPart)))) AddLink(p);
    // Rails and contents are parts of the design's own lists: the block
    // deletes them with itself, so a reference to anything else (a part's
    // terminal or label, a part of another design) is left out, or it would
    // be deleted a second time by its owner. (While the design is read, its
    // groups are its children, not yet bound to their names.)
    std::unordered_set<const CPart*> members;
    CPart* design = DesignAsPart(circuit);
    if (design)
        for (CPart* group = design->firstChild; group; group = group->next)
            for (CPart* p = group->firstChild; p; p = p->next) members.insert(p);
    const auto isMember = [&](const CPart* p, const char* what) {
        if (!design || members.count(p)) return true;
        ar.AddWarning(fmt::format("a control block names a {} as its {} that is not a part of the design; it is left out",
                                  p->GetRuntimeClass()->m_lpszClassName, what));
        return false;
    };
    for (CCtrlBlockRail* r : rails_) ReleaseReference(r);
    rails_.clear();
    ar >> count;
    ar.CheckCount(count, 2);
    for (uint32_t i = 0; i < count; ++i) {
        auto* rail = static_cast<CCtrlBlockRail*>(ar.ReadReference(RUNTIME_CLASS(CCtrlBlockRail)));
        // Null references, repeated rails and parts from outside the design are skipped. A
        // repeated rail would otherwise be deleted twice when the block goes.
        if (!rail || std::find(rails_.begin(), rails_.end(), rail) != rails_.end() || !isMember(rail, "rail")) continue;
        rails_.push_back(rail);
        HoldReference(rail);
    }
    for (auto& c : contents_) ReleaseReference(c->part);
    contents_.clear();
    ar >> count;
    ar.CheckCount(count, 2);
    for (uint32_t i = 0; i < count; ++i) {
        std::unique_ptr<CBlockContent> content(ar.ReadOwnedObjectOf<CBlockContent>());
        if (!content || !content->part || content->part == this || FindContent(content->part) ||
            !isMember(content->part, "content"))
            continue;
        HoldReference(content->part);
        contents_.push_back(std::move(content));
    }
    // Must wait until rails and contents are both read, since the step is worked out from their
    // common extent.
    MoveContentsIntoArea(circuit);
    if (IsSelected()) Ctx().currentBlock = this;
    title_ = nullptr;
    for (CPart* c = firstChild; c && !title_; c = c->next) title_ = dynamic_cast<CBlockTitle*>(c);
    PlaceTitle();
    // The pairs are not stored; they follow from the tags just loaded.
    PairRails();
}

bool CCtrlBlock::CanDropHere(CCircuit* design) {
    if (!IsPartInsideLimits(this)) return RefuseDrop(DropRefusal::OutsidePage);
    return CComponent::CanDropHere(design);
}

void CCtrlBlock::Drop(CCircuit* design) {
    MoveContentsIntoArea(design);
    CComponent::Drop(design);
}

// The block is thus no target for a probe: HitTestExcluding passes it over when the search asks
// for probe targets, though its copies and terminals are still tested on their own.
bool CCtrlBlock::AcceptsProbeAt(int, int) { return false; }

bool CCtrlBlock::HasChild(CPart* part) {
    if (CPart::HasChild(part)) return true;
    for (CPart* p = panel_; p; p = p->next)
        if (p == part) return true;
    return false;
}

CPart* CCtrlBlock::FindParentOf(CPart* part) {
    if (HasChild(part)) return this;
    for (CPart* list : {firstChild, panel_})
        for (CPart* c = list; c; c = c->next)
            if (CPart* found = c->FindParentOf(part)) return found;
    return nullptr;
}

bool CCtrlBlock::Overlaps(CPart* other) {
    if (!other || other == this) return false;
    for (CPart* c = firstChild; c; c = c->next)
        if (c != title_ && c->Overlaps(other)) return true;
    return bounds.Intersects(other->bounds);
}

bool CCtrlBlock::IntersectsRect(int left, int top, int right, int bottom) {
    if (GetHitClass() & 0x10) return false;
    for (CPart* c = firstChild; c; c = c->next)
        if (c != title_ && c->IntersectsRect(left, top, right, bottom)) return true;
    return !bounds.IsRectNull() && bounds.Intersects(CRect(left, top, right, bottom));
}

CPart* CCtrlBlock::HitTestExcluding(CPoint point, CPart* excluded) {
    // Copies are tested first, then the block's children, and the box last, so a click on a copy
    // reaches the copy and not the block beneath it. The filter tests below apply to the box
    // alone.
    for (CPart* p = panel_; p; p = p->next)
        if (CPart* hit = p->HitTestExcluding(point, excluded)) return hit;
    for (CPart* c = firstChild; c; c = c->next)
        if (c != title_)
            if (CPart* hit = c->HitTestExcluding(point, excluded)) return hit;
    if (this == excluded || bounds.IsRectEmpty() || !bounds.PtInRect(point)) return nullptr;
    CPartHitTest& filter = Ctx().hitTest;
    if (!(filter.classMask & 1) && !(filter.classMask & GetHitClass())) return nullptr;
    if ((filter.searchOptions & 1) && !IsEditablePart()) return nullptr;
    if ((filter.searchOptions & 2) && !AcceptsProbeAt(point.x, point.y)) return nullptr;
    return filter.Consider(this);
}

CPart* CCtrlBlock::HitTest(CPoint point) { return HitTestExcluding(point, nullptr); }

int CCtrlBlock::UnionBounds(CRect& rect) {
    CComponent::UnionBounds(rect);
    // Panel copies are not in the child list, so this and the overrides that follow repeat their
    // operation over panel_. Without that in Offset, for example, the copies would stay behind
    // when the block moves.
    for (CPart* p = panel_; p; p = p->next) p->UnionBounds(rect);
    return !rect.IsRectEmpty();
}

void CCtrlBlock::Erase() {
    CComponent::Erase();
    for (CPart* p = panel_; p; p = p->next) p->Erase();
}

void CCtrlBlock::Offset(CSize delta) {
    CComponent::Offset(delta);
    for (CPart* p = panel_; p; p = p->next) p->Offset(delta);
}

void CCtrlBlock::OffsetExceptBlocks(CSize delta, CPart* const* blocks, int count) {
    CComponent::OffsetExceptBlocks(delta, blocks, count);
    for (CPart* p = panel_; p; p = p->next) p->OffsetExceptBlocks(delta, blocks, count);
}

void CCtrlBlock::SetCircuit(CCircuit* design) {
    CComponent::SetCircuit(design);
    for (CPart* p = panel_; p; p = p->next) p->SetCircuit(design);
}

void CCtrlBlock::UnlinkAll() {
    CComponent::UnlinkAll();
    for (CPart* p = panel_; p; p = p->next) p->UnlinkAll();
}

void CCtrlBlock::RedrawInRect(uint32_t drawFlags, int mode, const CRect* rect, CPart* excluded) {
    CComponent::RedrawInRect(drawFlags, mode, rect, excluded);
    for (CPart* p = panel_; p; p = p->next) p->RedrawInRect(drawFlags, mode, rect, excluded);
}

void CCtrlBlock::RedrawIfOverlapping(CPart* other, uint32_t drawFlags) {
    // If the other part touches the box, the block is redrawn whole, copies included; otherwise
    // only children or copies that reach outside can be affected.
    if (other && bounds.Intersects(other->bounds)) {
        Redraw(drawFlags);
        return;
    }
    for (CPart* list : {firstChild, panel_})
        for (CPart* c = list; c; c = c->next) c->RedrawIfOverlapping(other, drawFlags);
}

void CCtrlBlock::Redraw(uint32_t drawFlags) {
    if (IsSelected()) {
        CRect bar(bounds.left, bounds.top, bounds.right, bounds.top + kBlockTitleBar);
        CRect body(bounds.left, bounds.top + kBlockTitleBar, bounds.right, bounds.bottom);
        // One unit is kept free on each side so that the hatching does not cover the outline or
        // the line under the title bar.
        bar.DeflateRect(1, 1);
        body.DeflateRect(1, 1);
        FrameRectHatched(bar, nullptr, kWhite);
        FrameRectHatched(body, nullptr, kWhite);
    }
    for (CPart* c = firstChild; c; c = c->next) c->Redraw(drawFlags);
    Draw(drawFlags);
    // Drawn last, so the copies lie on top of the hatching and the box.
    for (CPart* p = panel_; p; p = p->next) p->Redraw(drawFlags);
}

void CCtrlBlock::Draw(uint32_t drawFlags) {
    const bool destroyed = IsDestroyed();
    if (IsSelected()) {
        DrawSelectionFrame(drawFlags);
    } else {
        const COLORREF ink = destroyed ? kLightGrey : RGB(0, 0, 0);
        // The right and bottom edges of bounds lie outside the box: for bounds from 0 to 100 the
        // outline is drawn at 99.
        const int r = bounds.right - 1, b = bounds.bottom - 1;
        DrawLine(bounds.left, bounds.top, r, bounds.top, ink, 0, 1);
        DrawLine(r, bounds.top, r, b, ink, 0, 1);
        DrawLine(r, b, bounds.left, b, ink, 0, 1);
        DrawLine(bounds.left, b, bounds.left, bounds.top, ink, 0, 1);
    }
    const COLORREF line = destroyed ? kLightGrey : RGB(0, 0, 0);
    DrawLine(bounds.left, bounds.top + kBlockTitleBar, bounds.right - 1, bounds.top + kBlockTitleBar, line, 0, 1);
    const COLORREF grey = destroyed ? kLightGrey : kArrowGrey;
    if (overflowX) {
        // With right and bottom at 100, the shaft runs from x = 88 to 96 at y = 91, and the two
        // strokes of the tip start 3 units back.
        const int y = bounds.bottom - 9, x1 = bounds.right - 12, x2 = bounds.right - 4;
        DrawLine(x1, y, x2, y, grey, 0, 1);
        DrawLine(x2 - 3, y - 3, x2, y, grey, 0, 1);
        DrawLine(x2 - 3, y + 3, x2, y, grey, 0, 1);
    }
    if (overflowY) {
        const int x = bounds.right - 8, y1 = bounds.bottom - 12, y2 = bounds.bottom - 4;
        DrawLine(x, y1, x, y2, grey, 0, 1);
        DrawLine(x - 3, y2 - 3, x, y2, grey, 0, 1);
        DrawLine(x + 3, y2 - 3, x, y2, grey, 0, 1);
    }
}

void CCtrlBlock::Select(uint32_t drawFlags) {
    CComponent::Select(drawFlags);
    // A panel copy must not become the current block, and the block that is current already needs
    // nothing more.
    if (isBlockCopy || Ctx().currentBlock == this) return;
    // The top bit of drawFlags makes the value negative; the block then becomes current without
    // being shown in the pane.
    if (static_cast<int32_t>(drawFlags) >= 0) ShowInBlockPane();
    Ctx().currentBlock = this;
}

void CCtrlBlock::Deselect(uint32_t drawFlags) {
    // Ctx().currentBlock is left as it is, so the block stays current after it is deselected.
    CComponent::Deselect(drawFlags);
    for (CPart* p = panel_; p; p = p->next) p->Deselect(drawFlags);
}

void CCtrlBlock::OnDetach(int flag) {
    ActiveFrameLink().DropBlock(this);
    if (!flag) ActiveFrameLink().RefreshBlockPane();
}

void CCtrlBlock::ResetState() {
    for (CPart* p = panel_; p; p = p->next)
        if (auto* c = dynamic_cast<CComponent*>(p)) c->ResetState();
    ResetDisplayState();
}

void CCtrlBlock::Stamp(CMatrix& matrix) {
    // Only the pairs that exist: a block can have fewer rails than terminals.
    for (const auto& [outline, rail] : shorts_) matrix.AddShort(outline, rail);
}

void CCtrlBlock::AfterSolve() {
    if (GetTerminalCount() > 0) {
        CComponent::AfterSolve();
    } else {
        // Without terminals the base step is skipped, and the two parts of it that still matter
        // are done here.
        if (IsSelected()) DrawSelectionFrame(0);
        if (IsDestroyed()) power = 0.0;
    }
    if (IsDestroyed()) return;
    for (const auto& c : contents_) {
        // One exploding content destroys the whole block, so the search ends at the first. On
        // later steps the test above returns early, and the block is not destroyed again.
        if (!c->part || !c->part->IsExploding()) continue;
        Destroy(2 * maxI, maxI, kMsgBlockCurrent, 'A');
        ExplodePanelCopies();
        return;
    }
}

void CCtrlBlock::RemoveExplosion() {
    CComponent::RemoveExplosion();
    for (const auto& c : contents_)
        if (c->part) c->part->RemoveExplosion();
    for (CPart* p = panel_; p; p = p->next) {
        // A component removes its own explosion; from other parts the marker that
        // ExplodePanelCopies added is taken off by hand.
        if (auto* c = dynamic_cast<CComponent*>(p)) {
            c->RemoveExplosion();
        } else if (CPart* marker = p->firstChild; marker && marker->GetRuntimeClass() == RUNTIME_CLASS(CExplode)) {
            p->RemoveChild(marker);
            delete marker;
        }
    }
    // Cleared so that the next RebuildPanel does not put the markers back.
    copiesDestroyed = 0;
}

void CCtrlBlock::DeleteChildren() {
    // Keeps RemovePanelPart from rebuilding the panel while the contents are being deleted.
    dissolving_ = true;
    // The pairs point at terminals about to be deleted, so they go first.
    shorts_.clear();
    const bool blockSelected = IsSelected();
    // One at a time from the lists themselves, first to last (they are
    // turned round so that each is taken from the back): a part that goes
    // takes the wires run to it along, and a rail or content among them
    // leaves the lists (ForgetPart) before its turn comes.
    std::reverse(rails_.begin(), rails_.end());
    std::reverse(contents_.begin(), contents_.end());
    while (!rails_.empty()) {
        CCtrlBlockRail* rail = rails_.back();
        // Taken off the list and released before it is detached, so that the removal does not come
        // back to this entry.
        rails_.pop_back();
        ReleaseReference(rail);
        // A rail selected on its own, without the block, outlives it: it is only unbound.
        if (rail->IsSelected() && !blockSelected) {
            rail->SetControlBlock(nullptr);
            continue;
        }
        rail->detached = 1;
        if (circuit) circuit->DetachPart(rail, 0);
        delete rail;
    }
    while (!contents_.empty()) {
        const std::unique_ptr<CBlockContent> c = std::move(contents_.back());
        contents_.pop_back();
        CPart* part = c->part;
        if (!part) continue;
        ReleaseReference(part);
        // Wires, and contents selected without the block, are likewise unbound and left to the
        // design.
        if (part->IsWire() || (part->IsSelected() && !blockSelected)) {
            part->SetControlBlock(nullptr);
            continue;
        }
        if (circuit) circuit->DetachPart(part, 0);
        delete part;
    }
    // title_ merely points into the child list; the title itself is not deleted here.
    title_ = nullptr;
    DeletePanelCopies();
    dissolving_ = false;
}

int CCtrlBlock::PrepareDelete(CCircuit* design) {
    // The lambda receives itself as an argument because it has no name to call itself by. It
    // selects what lies below each copy, not the copy itself.
    auto selectTree = [](auto& self, CPart* p) -> void {
        for (CPart* c = p->firstChild; c; c = c->next) {
            if (!c->isBlockCopy) c->Select(kSelectQuietly);
            self(self, c);
        }
    };
    for (CPart* p = panel_; p; p = p->next) selectTree(selectTree, p);
    // With the contents selected too, the deletion that follows covers them along with the block.
    SelectContents(true, 0);
    return CComponent::PrepareDelete(design);
}

int CCtrlBlock::Describe(std::string& text, int, CCircuit*, int x, int y) {
    const CPoint point(x, y);
    // The most specific area is tried first: title, resize corner, panel copies, and at last the
    // box itself with its number tag.
    if (title_ && title_->bounds.PtInRect(point)) {
        text = GetNumberTag() + " : " + title_->GetFullMessage();
        return 0;
    }
    const CRect hotSpot(bounds.right - kHotSpot, bounds.bottom - kHotSpot, bounds.right, bounds.bottom);
    if ((overflowX || overflowY) && hotSpot.PtInRect(point)) {
        text = LoadStringResource(kIdsResizeBlock);
        return 0;
    }
    for (CPart* copy = panel_; copy; copy = copy->next) {
        if (!BoundsWithChildren(copy).PtInRect(point)) continue;
        text.clear();
        // The link leads back to the original. It may be a piece inside a content, hence the
        // search through FindParentOf. A copy without a link, or without a matching content, gives
        // an empty text.
        CPart* copied = copy->GetFirstLink(false);
        if (!copied) return 0;
        for (const auto& c : contents_)
            if (c->part && (c->part == copied || c->part->FindParentOf(copied))) {
                text = c->GetName();
                break;
            }
        return 0;
    }
    text = GetNumberTag();
    return 0;
}

std::string& CCtrlBlock::GetTypeName(std::string& out) { return out = "Block"; }

void CCtrlBlock::ForgetPart(CPart* gone) {
    // The part is already on its way out, so it is compared by address and struck from the lists
    // without releasing a reference or deleting anything.
    if (gone == title_) title_ = nullptr;
    auto r = std::find(rails_.begin(), rails_.end(), gone);
    const bool wasRail = r != rails_.end();
    if (wasRail) rails_.erase(r);
    contents_.erase(std::remove_if(contents_.begin(), contents_.end(), [&](const auto& c) { return c->part == gone; }),
                    contents_.end());
    const size_t pairs = shorts_.size();
    shorts_.erase(std::remove_if(shorts_.begin(), shorts_.end(),
                                 [&](const auto& s) { return s.first == gone || s.second == gone; }),
                  shorts_.end());
    CComponent::ForgetPart(gone);
    // Pairs are rebuilt only if a rail or a paired terminal has gone; the partner left over may
    // then be matched anew.
    if (wasRail || shorts_.size() != pairs) PairRails();
}

// --- The design's hooks ---

void InstallControlBlockHooks() {
    // The design calls blocks through these functions with plain CPart pointers. AsBlock gives
    // null for another kind of part and for a null pointer: then nothing happens, except that
    // addContent still records the membership and isOpen answers true.
    ControlBlockHooks& h = GetControlBlockHooks();
    h.addContent = [](CPart* block, CPart* part) {
        if (CCtrlBlock* b = AsBlock(block)) b->AddContent(part);
        else part->SetControlBlock(block);
    };
    h.removeContent = [](CPart* block, CPart* part) {
        if (CCtrlBlock* b = AsBlock(block)) b->RemoveContent(part);
    };
    h.rebuildPanel = [](CPart* block) {
        if (CCtrlBlock* b = AsBlock(block)) b->RebuildPanel();
    };
    h.removePanelPart = [](CPart* block, CPart* copy) {
        if (CCtrlBlock* b = AsBlock(block)) b->RemovePanelPart(copy);
    };
    // A block whose "Enable editing" is off keeps its contents as they are.
    h.isOpen = [](CPart* block) {
        CCtrlBlock* b = AsBlock(block);
        return !b || b->editingEnabled != 0;
    };
    GetCircuitPartHooks().countSelectedContents = [](CPart* block) {
        CCtrlBlock* b = AsBlock(block);
        return b ? b->CountSelectedContents() : 0;
    };
}

namespace {
struct HookInstaller {
    // Runs during static initialisation, so the hooks are in place without a call from elsewhere,
    // provided this object file is linked into the program.
    HookInstaller() { InstallControlBlockHooks(); }
};
const HookInstaller installHooks;
}  // namespace

// --- Property page ---

void CCtrlBlock::InitPropertyPage(PropertyPageHost* page) {
    CComponent::InitPropertyPage(page);
    if (!page) return;
    page->SetCheck(kIdBlockEditing, editingEnabled ? 1 : 0);
    int inputs = 0, outputs = 0;
    CountSideTerminals(inputs, outputs);
    inputCount.SetScaledValue(inputs, nullptr);
    outputCount.SetScaledValue(outputs, nullptr);
    page->ReplaceWithStaticBitmap(kIdBlockPicture, kBlockPageBitmap);
    if (contents_.empty()) return;
    const std::vector<CBlockContent*> listed = ListedContents();
    page->ClearList(kIdBlockContents);
    // The index stored with each item is the place in ListedContents. DoPropertyExchange looks it
    // up in the same order, so both must use that function.
    for (size_t i = 0; i < listed.size(); ++i)
        page->AddListItem(kIdBlockContents, listed[i]->GetName(true), static_cast<intptr_t>(i));
    if (listed.empty()) return;
    page->SetListSelection(kIdBlockContents, 0);
    // The page was filled before the list had entries: "Show" and "Label"
    // show the first entry now, or the next save would read an unticked
    // "Show" and drop the entry's copy from the panel.
    page->SetCheck(kIdBlockShow, listed.front()->panelFlag ? 1 : 0);
    page->SetControlText(kIdBlockLabel, listed.front()->GetName());
}

std::vector<CBlockContent*> CCtrlBlock::ListedContents() const {
    std::vector<CBlockContent*> listed;
    for (const auto& c : contents_)
        if (c->part && c->part->panelId) listed.push_back(c.get());
    auto number = [](CBlockContent* c) {
        auto* comp = dynamic_cast<CComponent*>(c->part);
        return comp ? comp->componentNumber : 0u;
    };
    // Parts without a number count as 0 and come first: numbers 3, none, 1 are listed as none, 1,
    // 3. Equal numbers keep their order in contents_.
    std::stable_sort(listed.begin(), listed.end(), [&](CBlockContent* a, CBlockContent* b) { return number(a) < number(b); });
    return listed;
}

void CCtrlBlock::OnPropertyCommand(PropertyPageHost* page, int controlId) {
    // Set before the base call, so that an exchange started from there already sees it.
    if (controlId == kIdBlockContents) comboChanged = 1;
    CComponent::OnPropertyCommand(page, controlId);
}

int CCtrlBlock::GetEditDecimals(int controlId) {
    // Whole numbers for the ids from kIdBlockInputs to kIdBlockMinHeight. The test relies on these
    // ids following one another without strangers in between.
    return controlId >= kIdBlockInputs && controlId <= kIdBlockMinHeight ? 0 : -1;
}

void CCtrlBlock::DoPropertyExchange(PropertyExchange& dx) {
    const bool saving = dx.IsSaving();
    // The page itself, where the exchange is one (the combo box's text and
    // the refresh of "Show" and "Label" need it).
    auto* page = dynamic_cast<PropertyPageHost*>(&dx);
    // changed asks for a new panel; either of the two asks for the test whether the box still
    // fits.
    bool changed = false, grew = false;

    // 1. Name.
    std::string text = name_;
    dx.ExchangeText(kIdBlockName, text);
    if (saving && text != name_) Rename(text);

    // 2. "Enable editing".
    bool editing = editingEnabled != 0;
    dx.ExchangeCheck(kIdBlockEditing, editing);
    if (saving) editingEnabled = editing ? 1 : 0;

    // 3. Width and minimum height in steps of 8 units.
    const CRect extent = circuit ? circuit->GetExtent() : kDefaultPageExtent;
    int inputs = 0, outputs = 0;
    CountSideTerminals(inputs, outputs);
    auto eighths = [&](int controlId, int value, int limit) {
        CNumber n;
        n.SetRangeKind(CNumber::kCustomRangeKind);
        // The box shows units of 8: a width of 96 appears as 12, and an entry of 15 gives 120. The
        // least entry is 4, thus 32 units, and the upper limit does not fall below that even on a
        // tiny page.
        n.SetValue(value / 8);
        const CNumber::Range range{32.0 / 8, std::max(4.0, limit / 8.0), kPrefixNone, kPrefixNone};
        const int result = DDX_NumberBox(dx, controlId, n, nullptr, &range);
        return std::make_pair(result, static_cast<int>(std::lround(n.GetValue())) * 8);
    };
    const auto [widthResult, width] = eighths(kIdBlockWidth, bounds.Width(), extent.Width());
    const auto [heightResult, height] = eighths(kIdBlockMinHeight, minHeight, extent.Height());
    if (saving && !IsNumberEntryFlagged(widthResult) && width != bounds.Width()) {
        const int dw = width - bounds.Width();
        // The middle is taken before the right edge moves, because it decides which terminals are
        // outputs. From 96 to 120 wide at x = 0, terminals to the right of 48 move by 24 and stay
        // on the edge.
        const int centre = bounds.CenterPoint().x;
        for (CTerminal* t : Terminals())
            if ((t->GetNearEnd().x + t->GetFarEnd().x) / 2 > centre) t->Offset(CSize(dw, 0));
        bounds.right = bounds.left + width;
        if (title_) {
            title_->bounds.right = title_->bounds.left + width - kTitleMargin;
            title_->SetMessage(name_, DesignFlags(circuit));
            title_->FitMessage();
            PlaceTitle();
        }
        grew |= dw > 0;
        changed = true;
    }
    if (saving && !IsNumberEntryFlagged(heightResult) && height != minHeight) {
        minHeight = height;
        // Room for the fuller side: with 3 inputs and 2 outputs, three pitches. A lower height is
        // kept as minHeight for later layouts, but the box does not change now.
        const int need = kBlockTerminalPitch * std::max(1, std::max(inputs, outputs));
        if (height >= need) {
            grew |= bounds.top + height > bounds.bottom;
            bounds.bottom = bounds.top + height;
            changed = true;
        }
    }

    // 4. Terminal counts: capped at what fits down the block's page.
    auto count = [&](int controlId, CNumber& number, int old, bool input) {
        if (!saving) number.SetValue(old);
        const int result = DDX_NumberBox(dx, controlId, number);
        if (!saving || !dx.HasControl(controlId)) return;
        const double v = number.GetValue();
        // Accepted are whole numbers from 0 to the limit. Otherwise the field is marked and the
        // old count put back, so terminals are not added or removed for a bad entry.
        const bool accepted = (result == kNumberSet || result == kNumberUnchanged) && v >= 0 &&
                              v <= kMaxBlockSideTerminals && v == std::floor(v);
        dx.MarkInvalid(controlId, !accepted);
        if (!accepted) {
            number.SetValue(old);
            return;
        }
        const int n = static_cast<int>(v);
        if (n == old) return;
        // Remembered because adding terminals may stretch the box, and that calls for the fit
        // test.
        const int bottom = bounds.bottom;
        SetTerminalCount(n, old, input);
        grew |= bounds.bottom > bottom;
        changed = true;
    };
    count(kIdBlockInputs, inputCount, inputs, true);
    count(kIdBlockOutputs, outputCount, outputs, false);

    // 5. Layout.
    int mode = layoutMode;
    dx.ExchangeInt(kIdBlockLayout, mode);
    if (saving && mode != layoutMode && mode >= kLayoutVertical && mode <= kLayoutGrid) {
        layoutMode = mode;
        changed = true;
    }

    // 6. The chosen control or indicator: "Show" and "Label".
    if (!contents_.empty() && page && page->GetListCount(kIdBlockContents) > 0) {
        const int sel = page->GetListSelection(kIdBlockContents);
        const std::vector<CBlockContent*> listed = ListedContents();
        CBlockContent* content = nullptr;
        // The entry's item data is its place in the list; names alone can
        // repeat (parts without numbers).
        const intptr_t index = sel >= 0 ? page->GetListItemData(kIdBlockContents, sel) : -1;
        const std::string chosen = sel >= 0 ? page->GetListItemText(kIdBlockContents, sel) : page->GetControlText(kIdBlockContents);
        // The index counts only if the text agrees as well. If the list has changed since the page
        // was filled, the first entry with the same name is taken instead.
        if (index >= 0 && index < static_cast<intptr_t>(listed.size()) && listed[static_cast<size_t>(index)]->GetName(true) == chosen)
            content = listed[static_cast<size_t>(index)];
        for (size_t i = 0; i < listed.size() && !content; ++i)
            if (listed[i]->GetName(true) == chosen) content = listed[i];
        if (content) {
            bool show = content->panelFlag != 0;
            std::string label = content->GetName();
            // After another entry is chosen the boxes still show the values of the previous one;
            // reading them now would write those into the new entry.
            if (comboChanged || !saving) {
                // Choosing another entry only refreshes the two boxes.
                comboChanged = 0;
                page->SetCheck(kIdBlockShow, show ? 1 : 0);
                page->SetControlText(kIdBlockLabel, label);
            } else {
                dx.ExchangeCheck(kIdBlockShow, show);
                dx.ExchangeText(kIdBlockLabel, label);
                if (show != (content->panelFlag != 0)) {
                    content->panelFlag = show ? 1 : 0;
                    changed = true;
                }
                // Compared with the name now shown, so an untouched default is not stored as a
                // name of its own and goes on following the component's number.
                if (show && label != content->GetName()) content->SetName(label);
            }
        }
    }

    // 7. The box must still fit where it is.
    if (saving && (grew || changed)) {
        const bool inside = bounds.left >= extent.left && bounds.top >= extent.top && bounds.right <= extent.right &&
                            bounds.bottom <= extent.bottom;
        if (circuit && (OverlapsOtherParts(this, circuit) || !inside)) {
            Ui().MessageBox(LoadStringResource(kIdsPartGrewTooBig), MessageStyle::Ok, MessageAnswer::Ok);
            ActiveViewHost().ApplyPartSetting(this, std::string(), circuit);
        }
        // Done once at the end, when width, height, terminals and layout are settled.
        if (changed) RebuildPanel();
    }

    // 8. The lock options.
    CComponent::DoPropertyExchange(dx);
}
