/*
 * Gives the component classes free functions for the work they have in common, from picking
 * pictures and making labels to stamping currents, drawing and XML output. They act on the
 * component, terminal, matrix or circuit passed in and keep no state of their own beyond one
 * constant set of logic levels. Changes reach the simulation as requests left on the circuit, and
 * a component without a circuit makes those requests do nothing. Values flow from a part's label
 * through the label readers into the stamps and exports.
 */
#include "components/electronic/electronic_conventions.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "components/electronic/handles.h"
#include "core/circuit.h"
#include "core/part_links.h"
#include "platform/property_page.h"
#include "core/solver/state.h"
#include "core/terminal.h"
#include "export/xml_exporter.h"
#include "graphics/visual/picture_library.h"
#include "graphics/visual/visual.h"
#include "text/value_label.h"

CVisual* ElectronicPictures(const char* className) { return CPictureLibrary::Instance().FindClass(className); }

// LoadRatings is virtual, so when this runs inside a constructor it reaches the version of the
// class being constructed, not one from a class derived further.
void ApplyClassTraits(CComponent& c, const ElectronicClassTraits& t) {
    c.SetVisual(ElectronicPictures(t.pictureClass));
    c.SetImageVariants(t.orientationMask);
    if (t.onPanel) c.panelId = 1;
    c.LoadRatings(t.ratingsId);
}

CValue* AddValueLabel(CComponent& c, const ValueLabelSpec& s, CSize shift) {
    CValue* label = nullptr;
    // The kind of label is settled here once, so a component has to be made pictorial before its
    // labels are added.
    if (c.IsPictorial()) {
        label = new CDummyValue(s.value, s.displayFactor, s.prefix, s.unit, s.rangeKind);
    } else {
        CRect against = c.bounds;
        against.OffsetRect(shift.cx, shift.cy);
        label = new CValue(s.value, s.displayFactor, s.prefix, s.unit, s.placement, against, s.rangeKind);
    }
    c.AddChild(label);
    label->SetCircuit(c.circuit);
    return label;
}

CValue* ValueLabelOf(CComponent& c) {
    // The value child's class record derives from the value label's, so the
    // cast needs no run-time check (parts read their label in every step).
    CPart* label = c.GetValueChild();
    // A missing label passes, because both casts turn null into null; LabelValue then reads it as
    // 0.
    assert(dynamic_cast<CValue*>(label) == static_cast<CValue*>(label));
    return static_cast<CValue*>(label);
}

double LabelValue(CValue* label) { return label ? label->number.GetValue() : 0.0; }

// A stored value of 1000 with a display factor of 0.5 gives 500, where LabelValue gives 1000, so
// the two are not interchangeable.
double EffectiveLabelValue(CValue* label) {
    return label ? label->number.GetValue() * label->number.GetDisplayFactor() : 0.0;
}

void StampResistance(CMatrix& m, double ohms, TerminalRef a, TerminalRef b) {
    if (ohms > 0.0) m.AddConductance(1.0 / ohms, a, b);
    else m.AddShort(a, b);  // also for NaN: never a division by zero
}

void RequestStep(CCircuit* circuit) {
    if (circuit) circuit->RunControl(CCircuit::kRunChanged);
}

void RequestScopeRedraw(CCircuit* circuit) {
    if (circuit) circuit->scopeRedrawRequest = 1;
}

void MarkRecordingChanged(CCircuit* circuit) {
    if (circuit) circuit->recording = 1;
}

CToggle* SliderHandleOf(CComponent& c) { return dynamic_cast<CToggle*>(c.GetSliderChild()); }

CToggle* CopyHandleForPanel(CToggle* handle) {
    if (!handle) return nullptr;
    CObject* made = handle->GetRuntimeClass()->CreateObject();
    auto* copy = dynamic_cast<CToggle*>(made);
    // This covers both a failed creation and an object of another class; deleting null is
    // harmless.
    if (!copy) {
        delete made;
        return nullptr;
    }
    copy->state = handle->state;
    copy->orientation = handle->orientation;
    copy->bounds = handle->bounds;
    if (handle->pictorial) copy->SetPictorial();
    copy->AddLink(handle);
    handle->AddLink(copy);
    return copy;
}

CComponent* MakePictorialPanelCopy(CComponent& original) {
    CObject* made = original.GetRuntimeClass()->CreateObject();
    auto* copy = dynamic_cast<CComponent*>(made);
    if (!copy) {
        delete made;
        return nullptr;
    }
    // Pictorial comes before attaching, so that a label made through AddValueLabel from here on is
    // the undrawn kind.
    copy->SetPictorial();
    copy->isBlockCopy = 1;
    copy->AttachToCircuit(original.circuit);
    // Linking pairs existing children, so it has to follow the attachment that gives the copy its
    // own.
    LinkPartsByName(copy, &original);
    CToggle* mine = SliderHandleOf(*copy);
    CToggle* theirs = SliderHandleOf(original);
    if (mine && theirs) mine->state = theirs->state;
    return copy;
}

void AdoptCurrentLayout(CComponent& c, int orientation, const CRect& terminalRelBounds) {
    c.SetOrientation(orientation);
    // Set after the turn, so that the given bounds replace whatever SetOrientation left there.
    c.terminalRelBounds = terminalRelBounds;
}

bool IsRetiredClass(const CRuntimeClass* retired, const char* name) {
    return retired && retired->m_lpszClassName && std::strcmp(retired->m_lpszClassName, name) == 0;
}

std::string XmlClassNameFor(CComponent& c, const char* xmlName, bool pictorialPrefix) {
    std::string name = xmlName;
    if (pictorialPrefix && c.IsPictorial()) name = "pictorial-" + name;
    return name;
}

void ExportComponentElement(CComponent& c, CXmlExporter& xml, const std::function<void()>& properties) {
    std::string name;
    c.GetXmlClassName(name);
    xml.OpenPart(name);
    // Calling an empty std::function throws, so a class without properties may pass an empty one.
    if (properties) properties();
    xml.WriteComponentPart(c, false);
    xml.ClosePart();
}

void WriteValueProperty(CXmlExporter& xml, const char* key, CValue* label, int mode) {
    xml.WriteComponentValue(CXmlPropertyTag(key), label, mode);
}

void WriteNumberPropertyOf(CXmlExporter& xml, const char* key, double value) {
    xml.WriteNumberProperty(CXmlPropertyTag(key), value, 6);
}

void DrawLightBar(CComponent& c, uint32_t drawFlags, int level, int darkFrame) {
    CVisual* v = c.GetVisual();
    if (!(drawFlags & kAnimation) || !v) {
        // The qualified call skips the virtual dispatch, so a class whose own Draw calls this
        // function does not recurse.
        c.CComponent::Draw(drawFlags);
        return;
    }
    const int h = v->GetFrameHeight();
    // With h = 20 and level = 5, frame 0 fills the top 14 rows and frame 1 the bottom 6, starting
    // at offset 14. Levels of 19 and above are capped at 19, which leaves frame 0 no rows and
    // lights all 20. A level of 0 or below takes the dark branch.
    const int a = std::min(level, h - 1);
    VisualDrawArgs args;
    args.destX = c.bounds.left;
    args.destY = c.bounds.top;
    args.recolour = c.IsDestroyed() ? c.pictorial + 1 : 0;
    args.width = v->GetFrameWidth();
    if (a > 0) {
        args.frame = 0;
        args.height = h - a - 1;
        v->Draw(args);
        args.frame = 1;
        args.offsetY = h - a - 1;
        args.height = a + 1;
        v->Draw(args);
    } else {
        args.frame = darkFrame;
        args.height = h;
        v->Draw(args);
    }
    if (c.IsSelected()) c.DrawSelectionFrame(drawFlags);
}

// --- Terminals ---

CTerminal* ReplacePlainTerminal(CComponent& owner, CTerminal* plain, CTerminal* t) {
    t->node = plain->node;
    t->kind = plain->kind;
    t->direction = kDirectionEditing;
    t->logicLevel = kLogicLow;
    t->markerCode = kMarkerNone;
    t->ownerTag = plain->ownerTag;
    t->orientation = plain->orientation;
    t->PlaceAt(plain->GetNearEnd(), nullptr);
    t->CreateClickArea(0);
    // The plain terminal leaves the child list before it is deleted, so the owner keeps no
    // dangling child. Pointers to it held elsewhere are invalid after this call.
    owner.RemoveChild(plain);
    plain->node = 0;  // the number now belongs to the new terminal
    delete plain;
    owner.AddChild(t);
    t->SetOwner(&owner);
    return t;
}

// --- Logic parts ---

const LogicLevels& LogicLevelsOf(const CComponent& c) {
    static const LogicLevels fixed;
    return c.circuit ? c.circuit->GetLogicLevels() : fixed;
}

void StampLogicOutput(CMatrix& m, const LogicLevels& levels, bool high, TerminalRef output) {
    // The conductance is stamped in both states, so a low output is still tied to 0 V. With a
    // conductance of 0.1 and a high current of 0.5, the unloaded high output sits at 0.5 / 0.1 = 5
    // V.
    m.AddBranch(levels.outputConductance, high ? levels.highOutputCurrent : 0.0, output, nullptr, output, nullptr);
}

void StampGate(CMatrix& m, const CLogic& model, TerminalRef input, TerminalRef output, double sign) {
    // With slope 2, intercept 1 and m_intercept1 5, the direct form is 2x + 1 and the inverted
    // form 4 - 2x; at any input x the two add up to m_intercept1.
    if (model.m_decidingPolarity == model.m_outputPolarity)
        m.AddBranch(sign * model.m_slope, sign * model.m_intercept, input, nullptr, output, nullptr);
    else
        m.AddBranch(-sign * model.m_slope, sign * (model.m_intercept1 - model.m_intercept), input, nullptr, output,
                    nullptr);
}

bool IsLogicHigh(const CComponent& c, int terminal) {
    const CTerminal* t = c.GetTerminal(terminal);
    // The comparison is strict, so a terminal exactly at the threshold reads as low.
    return t && t->Value() > LogicLevelsOf(c).inputThreshold;
}

void DrawLogicSymbol(CComponent& c, uint32_t drawFlags) {
    if (drawFlags & kLogicNonIec) {
        c.CComponent::Draw(drawFlags);
        return;
    }
    if (CVisual* v = c.GetVisual()) {
        // A picture set with a single frame has no separate IEC picture, so its frame 0 is used.
        const int frame = v->GetFrameCount() > 1 ? 1 : 0;
        const int variant = c.IsDestroyed() ? 1 : 0;
        v->BlitOriented(c.bounds.left, c.bounds.top, frame, variant, c.orientation);
    }
    if (c.IsSelected()) c.DrawSelectionFrame(drawFlags);
}

void InitResistivePage(CComponent& part, PropertyPageHost* page) {
    // The base page is set up first, so the placeholder can be looked up on the finished page.
    part.CComponent::InitPropertyPage(page);
    if (page && page->HasControl(kIdUnitPlaceholder)) page->ReplaceWithStaticBitmap(kIdUnitPlaceholder, kBitmapOhmSign);
}
