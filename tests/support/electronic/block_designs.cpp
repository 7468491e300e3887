/*
 * Builds the design in two stages. The block is added, numbered and moved first, because the inner
 * parts are placed relative to its page rectangle. Once they are wired to the output rail, they
 * are made members of the block; then the load is attached outside and the panel is rebuilt last,
 * when the contents are complete.
 */
#include "support/electronic/block_designs.h"

#include "components/electronic/ctrl_block.h"
#include "components/electronic/resistive.h"
#include "components/electronic/sources.h"
#include "core/circuit_size_manager.h"
#include "core/part_links.h"
#include "core/terminal.h"
#include "support/electronic/electronic_designs.h"
#include "platform/numbers/number.h"

std::unique_ptr<CCircuit> BuildBlockPotentiometerDesign() {
    auto design = NewElectronicDesign();
    design->SetTitle("A potentiometer in a block");
    auto* block = new CCtrlBlock;
    block->AttachToCircuit(design.get());
    design->AddChild(block);
    block->AssignNumber(design.get());
    // Shifts by the difference, so the block's top left corner lands at (160, 96) wherever it
    // started: a left edge at 40 would move by 120.
    block->Offset(CSize(160 - block->bounds.left, 96 - block->bounds.top));
    block->Rename("Divider");
    ElectronicLayout lay(*design);

    // Inside, on the block's page: the divider, its wiper to the output rail.
    const CRect page = design->GetSizeManager().GetBlockRect(block);
    CCtrlBlockRail* output = nullptr;
    // There is no break, so with several output rails the last one is used.
    for (CCtrlBlockRail* r : block->Rails())
        if (!r->input) output = r;
    auto* rail = lay.Place(new CVoltRail, CPoint(page.left + 160, page.top + 96));
    auto* pot = lay.Place(new CPot, ElectronicLayout::FarEnd(*rail, 0));
    lay.Place(new CEarth, ElectronicLayout::FarEnd(*pot, 1));
    const CPoint wiper = ElectronicLayout::FarEnd(*pot, 2);
    if (output) {
        CTerminal* inside = output->GetTerminal(1);  // the end that takes wires
        lay.Hold(inside, inside->GetFarEnd());
        // Runs level from the wiper to the rail's x, then vertically to its end, so both legs are
        // straight.
        lay.Path({wiper, CPoint(inside->GetFarEnd().x, wiper.y), inside->GetFarEnd()});
    }
    CPartIterator it(design.get());
    std::vector<CPart*> inPage;
    // Picks parts that touch the page and belong to no block yet, leaving out the block itself.
    // They are gathered first so that membership does not change while the iterator is walking the
    // design.
    while (CPart* p = it.Next())
        if (p != block && !p->GetControlBlock() && p->bounds.Intersects(page)) inPage.push_back(p);
    for (CPart* p : inPage) UpdateBlockMembershipInDesign(p, design.get());

    // Outside: the block's output through a 1k load to earth.
    for (CTerminal* t : block->Terminals()) {
        // Only outputs get a load; each has its own resistor and earth.
        if (block->IsInputTerminal(t)) continue;
        lay.Hold(t, t->GetFarEnd());
        auto* load = lay.Place(new CResistor, t->GetFarEnd(), 1, 1);
        SetLabelValue(*load, 1.0, kPrefixKilo);
        lay.Place(new CEarth, ElectronicLayout::FarEnd(*load, 0));
    }
    block->RebuildPanel();
    return design;
}
