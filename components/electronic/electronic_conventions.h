// What every electronic component of this library shares: how a class
// sets itself up (picture set, allowed orientations, offset row, panel
// place, ratings), how it makes its value label, how it stamps a
// resistance, how it makes the copy a control block shows on its panel,
// how it takes over the layout of a retired class it was created for, how
// it writes its XML element, and how it asks the design for a step after a
// handle changed it. The component classes call these instead of each
// repeating them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "core/component.h"
#include "core/solver/matrix.h"

class CToggle;
class CValue;
class CVisual;
class CXmlExporter;

// --- Construction ---

struct ElectronicClassTraits {
    const char* pictureClass;  // the class whose picture set is drawn (shared sets name their owner)
    uint32_t orientationMask;  // bit n: orientation n may be chosen
    bool onPanel;              // takes a place on a control block's panel
    int ratingsId;             // string-table id of the ratings text
};

// The picture set of a class from the program's picture library (null when
// the library has none for it). The set's nudge row for turned pictures is
// its own (its manifest entry): the pictures of these classes are drawn on
// their terminal lines, so their turned forms meet the turned terminals
// without one.
CVisual* ElectronicPictures(const char* className);

// Sets the class's picture set and its orientation mask, the panel place
// and the ratings, in that order.
void ApplyClassTraits(CComponent& component, const ElectronicClassTraits& traits);

// --- Value labels ---

struct ValueLabelSpec {
    double value;          // base units
    double displayFactor;
    uint8_t prefix;        // Windows-1252 prefix letter, ' ' for none
    const char* unit;      // " " shows no unit
    int placement;         // placement code against the component's bounds
    uint16_t rangeKind;
};

// An editable label placed against the bounds (moved by `shift`), or, for a
// pictorial component, a plain number label that is never placed or drawn.
// The label is added as a child and answered.
CValue* AddValueLabel(CComponent& component, const ValueLabelSpec& spec, CSize shift = CSize(0, 0));
// The component's value label (its first CValue before the terminals).
CValue* ValueLabelOf(CComponent& component);
// The label's value in base units, and that value times the display factor.
double LabelValue(CValue* label);
double EffectiveLabelValue(CValue* label);

// --- Property pages ---

// The control beside a page's value box that shows the unit, and the
// picture of the ohm sign the resistive parts show there.
constexpr int kIdUnitPlaceholder = 45518;
constexpr int kBitmapOhmSign = 355;
// The component's page, then the ohm sign in place of the unit text where
// the page has one.
void InitResistivePage(CComponent& part, PropertyPageHost* page);

// --- Stamps ---

// A resistance between two terminals. A resistance of 0 or below (or not a
// number), which only a damaged file can give, is an ideal short rather
// than a division by zero.
void StampResistance(CMatrix& matrix, double ohms, TerminalRef a, TerminalRef b);

// --- Terminals ---

// Puts a terminal of a class of the part's own in the place of the plain
// terminal the component base has just made for it (CComponent::AddTerminal):
// same node, kind, side, tag and place, with a click area. The plain one is
// deleted; the new one is answered.
CTerminal* ReplacePlainTerminal(CComponent& owner, CTerminal* plain, CTerminal* replacement);

// --- Handles and the network ---

// After a handle changed the component: the design re-evaluates (a step
// when no timer runs).
void RequestStep(CCircuit* circuit);
// The circuit's redraw request: the scope and the view are redrawn after
// the step (parts that animate set it in their after-solve).
void RequestScopeRedraw(CCircuit* circuit);
// The circuit's changed flag: the design's recording flag, which makes the
// step record its results (never the change mask of transmitters and
// receivers).
void MarkRecordingChanged(CCircuit* circuit);
// The component's first handle of the slider family (GetSliderChild).
CToggle* SliderHandleOf(CComponent& component);

// --- Panel copies ---

// A new handle of the same class as `handle`, with no owner, linked to it
// both ways and taking over its state and orientation.
CToggle* CopyHandleForPanel(CToggle* handle);
// A whole pictorial copy: a new component of the same class, made pictorial,
// marked as a panel copy, with its default children, linked to the
// original by pairing the two trees by class name; the copy's slider takes
// over the original's slider state.
CComponent* MakePictorialPanelCopy(CComponent& original);

// --- Retired classes ---

// Turns the component to `orientation` (terminals in their fixed order)
// and gives it the terminal-relative bounds of its current picture.
void AdoptCurrentLayout(CComponent& component, int orientation, const CRect& terminalRelBounds);
// Whether the retired class record has that name.
bool IsRetiredClass(const CRuntimeClass* retired, const char* name);

// --- XML ---

// The XML class name, with "pictorial-" in front while the component is
// pictorial when the class has a pictorial form.
std::string XmlClassNameFor(CComponent& component, const char* xmlName, bool pictorialPrefix);
// The element of a component: opens the part element with its XML class
// name, writes the class's properties, then the placement and the pads,
// and closes the element.
void ExportComponentElement(CComponent& component, CXmlExporter& xml, const std::function<void()>& properties);
// Property writers at the precisions the classes use.
void WriteValueProperty(CXmlExporter& xml, const char* key, CValue* label, int mode);
void WriteNumberPropertyOf(CXmlExporter& xml, const char* key, double value);

// --- Light bars ---

// Draws a part whose light grows from the bottom: while the design
// animates and `level` is above 0, frame 0 for the top rows and frame 1 for
// the bottom level + 1 rows, else `darkFrame` whole; without animation the
// component's own picture.
void DrawLightBar(CComponent& component, uint32_t drawFlags, int level, int darkFrame);

// --- Logic parts ---

struct LogicLevels;
class CLogic;

// The logic levels of the component's design (the fixed family's when it
// has none).
const LogicLevels& LogicLevelsOf(const CComponent& component);
// A Norton logic output at `output`: the output conductance to node 0 and
// a source current of the high-output current when `high`, else none, so
// that an unloaded output sits at the supply or at 0 V.
void StampLogicOutput(CMatrix& matrix, const LogicLevels& levels, bool high, TerminalRef output);
// The output source of a gate model: its deciding input (sensed against
// node 0) drives a current into `output`. Direct (the deciding input's
// polarity is the output's) the ramp itself, inverted the high current
// less the ramp. `sign` -1 takes the model away instead (the exclusive-or's
// second model). The output's conductance is the caller's.
void StampGate(CMatrix& matrix, const CLogic& model, TerminalRef decidingInput, TerminalRef output,
               double sign = 1.0);
// After an accepted step: each model starts the next step from its last
// input.
template <class Model>
void RebaseModels(Model* models, size_t count) {
    for (size_t i = 0; i < count; ++i) models[i].BeginStep();
}
// Whether a terminal's node was above the design's input threshold in the
// last accepted step (false for a missing terminal).
bool IsLogicHigh(const CComponent& component, int terminal);
// Draws a gate or flip-flop: with the non-IEC flag the component's own
// picture (frame from its display state), else the IEC frame 1.
void DrawLogicSymbol(CComponent& component, uint32_t drawFlags);
