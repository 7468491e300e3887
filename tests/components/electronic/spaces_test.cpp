// The resizable space and the opto containers: the space's stored forms
// (the current one with the frame among the children, the older one with
// the frame right after the sizes, built here from that layout), its frame
// made again without a second one, resizing with its handles and moving it;
// the containers below and from version 402.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "components/electronic/spaces.h"
#include "core/part_resize.h"
#include "core/terminal.h"
#include "electronic_fixture.h"

namespace {

using namespace electronic_test;

class SpaceTest : public ElectronicTest {
protected:
    static int CountChildren(CPart& p, const CRuntimeClass* cls) {
        int n = 0;
        for (CPart* c = p.firstChild; c; c = c->next) n += c->IsKindOf(cls) ? 1 : 0;
        return n;
    }
    // What a loaded space must hold: no terminals, exactly one frame, which
    // is its own and knows it.
    static void ExpectOneFrame(CGenericResizableSpace& space) {
        EXPECT_EQ(space.GetTerminalCount(), 0);
        EXPECT_EQ(CountChildren(space, RUNTIME_CLASS(CTerminal)), 0);
        EXPECT_EQ(CountChildren(space, RUNTIME_CLASS(CPartResize)), 1);
        ASSERT_NE(space.GetResizeFrame(), nullptr);
        EXPECT_EQ(space.GetResizeFrame()->GetOwner(), &space);
        EXPECT_EQ(space.GetResizeFrame()->maxWidth, space.maxWidth);
        EXPECT_EQ(space.GetResizeFrame()->maxHeight, space.maxHeight);
    }
};

TEST_F(SpaceTest, ANewSpaceHasItsSizeAFrameAndNoTerminals) {
    auto* space = Add(new CGenericResizableSpace);
    EXPECT_EQ(space->bounds.Size(), CSize(320, 160));
    EXPECT_EQ(space->maxWidth, 640);
    EXPECT_EQ(space->maxHeight, 320);
    ExpectOneFrame(*space);
    // Making the children again replaces the frame rather than adding one.
    space->CreateDefaultChildren();
    ExpectOneFrame(*space);
    // The tool bar holds the one command.
    CControlToolBarLayout layout;
    space->GetToolbarItems(layout, 0);
    EXPECT_EQ(layout.count, 1);
    EXPECT_TRUE(layout.singleItem);
    EXPECT_EQ(layout.items[0].commandId, kSpaceToolbarCommand);
    EXPECT_EQ(space->GetToolButtons(0, 0), 1);
    EXPECT_EQ(space->OnToolbarCommand(kSpaceToolbarCommand, 0, 0), 0);
    EXPECT_TRUE(space->IsResizable());
}

TEST_F(SpaceTest, TheCurrentFormKeepsSizesMaximaAndItsFrame) {
    auto* space = Add(new CGenericResizableSpace(200, 96, 400, 240));
    space->Offset(CSize(40, 56));
    std::unique_ptr<CCircuit> copy = RoundTrip(*design);
    ASSERT_NE(copy, nullptr);
    auto* read = Find<CGenericResizableSpace>(*copy);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->width, 200);
    EXPECT_EQ(read->height, 96);
    EXPECT_EQ(read->maxWidth, 400);
    EXPECT_EQ(read->maxHeight, 240);
    EXPECT_EQ(read->bounds, space->bounds);
    ExpectOneFrame(*read);
    EXPECT_EQ(read->GetResizeFrame()->bounds, space->GetResizeFrame()->bounds);
}

// Writes a space in the older layout by hand: the component form (here with
// a terminal, which the older form drops), then width, height, maximum
// height and maximum width as DWORDs, then a frame's own stored form in
// place.
class COldFormSpace : public CGenericResizableSpace {
public:
    using CGenericResizableSpace::CGenericResizableSpace;
    const CRuntimeClass* GetRuntimeClass() const override { return RUNTIME_CLASS(CGenericResizableSpace); }
    void Serialize(CArchive& ar) override {
        ASSERT_TRUE(ar.IsStoring());
        CComponent::Serialize(ar);
        ar << static_cast<uint32_t>(width) << static_cast<uint32_t>(height) << static_cast<uint32_t>(maxHeight)
           << static_cast<uint32_t>(maxWidth);
        CPartResize frame(this);
        frame.bounds = bounds;
        frame.minSize = 32;
        frame.Serialize(ar);
    }
};

std::unique_ptr<CGenericResizableSpace> Read(const std::vector<uint8_t>& bytes, uint16_t version, size_t* left) {
    Ctx().fileVersion = version;
    CArchive in(bytes.data(), bytes.size());
    std::unique_ptr<CObject> read(in.ReadObject());
    Ctx().fileVersion = kThisFileVersion;
    *left = in.BytesLeft();
    auto* space = dynamic_cast<CGenericResizableSpace*>(read.get());
    if (space) read.release();
    return std::unique_ptr<CGenericResizableSpace>(space);
}

std::vector<uint8_t> Write(CPart& part, uint16_t version) {
    std::vector<uint8_t> bytes;
    Ctx().fileVersion = version;
    {
        CArchive out(bytes);
        out.WriteObject(&part);
    }
    Ctx().fileVersion = kThisFileVersion;
    return bytes;
}

TEST_F(SpaceTest, TheOlderFormReadsItsFrameInPlaceAndDropsTheTerminals) {
    // This edition before 0x20BC and the sibling edition before 0x10BE.
    for (uint16_t version : {uint16_t{0x20BB}, uint16_t{0x10BD}, uint16_t{401}}) {
        SCOPED_TRACE(version);
        COldFormSpace old(240, 120, 480, 360);
        old.Offset(CSize(16, 24));
        old.AddTerminal(0, 100, 24, 0, 0);
        old.BuildTerminalArray(dynamic_cast<CTerminal*>(old.firstChild));
        ASSERT_EQ(old.GetTerminalCount(), 1);
        const std::vector<uint8_t> bytes = Write(old, version);
        size_t left = 1;
        std::unique_ptr<CGenericResizableSpace> read = Read(bytes, version, &left);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(left, 0u);
        EXPECT_EQ(read->width, 240);
        EXPECT_EQ(read->height, 120);
        EXPECT_EQ(read->maxWidth, 480);
        EXPECT_EQ(read->maxHeight, 360);
        ExpectOneFrame(*read);
        EXPECT_EQ(read->GetResizeFrame()->minSize, 32);
        EXPECT_EQ(read->GetResizeFrame()->bounds, old.bounds);

        // Stored again in the older form, it reads back the same: the frame
        // in place, not among the children.
        const std::vector<uint8_t> again = Write(*read, version);
        std::unique_ptr<CGenericResizableSpace> second = Read(again, version, &left);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(left, 0u);
        ExpectOneFrame(*second);
        EXPECT_EQ(second->GetResizeFrame()->minSize, 32);
        EXPECT_EQ(second->maxHeight, 360);
        // The space still holds its frame after the store.
        ExpectOneFrame(*read);
    }
}

TEST_F(SpaceTest, HandlesResizeWithinTheMaximaAndAPressInsideMoves) {
    design->SetExtent(CRect(0, 0, 2000, 1500));
    design->SetFlags2(design->GetFlags2() & ~0x4u);
    auto* space = Add(new CGenericResizableSpace);
    space->Offset(CSize(100, 100));
    space->selected = 1;
    CPartResize* frame = space->GetResizeFrame();
    ASSERT_NE(frame, nullptr);
    // Drag the bottom-right handle far out: the size stops at 640 x 320.
    const CPoint at = frame->GetHandleRect(kHandleBottomRight).CenterPoint();
    space->OnMouseDown(design.get(), at.x, at.y);
    ASSERT_EQ(frame->activeHandle, kHandleBottomRight);
    space->OnMouseDrag(design.get(), at.x + 900, at.y + 900);
    EXPECT_EQ(space->bounds.Width(), 640);
    EXPECT_EQ(space->bounds.Height(), 320);
    space->OnMouseUp(design.get(), at.x + 900, at.y + 900);
    EXPECT_EQ(space->width, 640);
    EXPECT_EQ(space->height, 320);
    // A press in the middle, away from the handles, starts a move.
    Ctx().drag.dragging = false;
    const CPoint middle = space->bounds.CenterPoint();
    space->OnMouseDown(design.get(), middle.x, middle.y);
    EXPECT_FALSE(frame->CanResizeNow());
    EXPECT_TRUE(Ctx().drag.dragging);
    Ctx().drag.dragging = false;
}

TEST_F(SpaceTest, ContainersReadTheDesignLinkFromVersion402) {
    COptoContainerList list;
    list.bounds = CRect(1, 2, 3, 4);
    COptoContainer container;
    container.bounds = CRect(5, 6, 70, 80);
    const std::vector<uint8_t> before = Write(container, 401);
    const std::vector<uint8_t> from = Write(container, 402);
    // The later form adds the design reference (a null object).
    EXPECT_EQ(from.size(), before.size() + 2);
    for (auto [bytes, version] : {std::pair{before, uint16_t{401}}, std::pair{from, uint16_t{402}}}) {
        SCOPED_TRACE(version);
        Ctx().fileVersion = version;
        CArchive in(bytes.data(), bytes.size());
        std::unique_ptr<CObject> read(in.ReadObject());
        Ctx().fileVersion = kThisFileVersion;
        EXPECT_EQ(in.BytesLeft(), 0u);
        auto* c = dynamic_cast<COptoContainer*>(read.get());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->bounds, container.bounds);
        EXPECT_EQ(c->circuit, nullptr);
    }
    const std::vector<uint8_t> listBytes = Write(list, kThisFileVersion);
    CArchive in(listBytes.data(), listBytes.size());
    std::unique_ptr<CObject> read(in.ReadObject());
    EXPECT_EQ(in.BytesLeft(), 0u);
    auto* l = dynamic_cast<COptoContainerList*>(read.get());
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->bounds, list.bounds);
}

}  // namespace
