// The XML document form of a design.
//
// CXmlExporter writes one design as an XML document in one pass: the head
// with the run options, the first scene with the scene options, one part
// element per exportable component (each part writes its own element
// through the writers below), the links that the wires make between pads,
// the junctions where three or more wire ends meet (each arm's path a link
// of its own to the junction's pad), and the scroll offset. Every
// terminal gets a pad id; a link follows a wire path from its start pad to
// its end pad. WriteDocument answers result flags that the command-line
// conversion turns into the process exit code.
//
// Everything written is well-formed UTF-8: texts and attribute values are
// escaped and characters that XML 1.0 forbids are dropped. Whatever is
// ordered for output is ordered by stable indices (pad ids, positions in a
// group), so that one design always gives the same bytes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <set>
#include <vector>

#include "platform/geometry.h"

class CCircuit;
class CComponent;
class CPart;
class CTerminal;
class CValue;
class CWire;

// Result flags of WriteDocument.
enum XmlResultFlag : uint32_t {
    kXmlLogicWithFixedFamily = 0x08,  // a logic part while the logic family index is 0
    kXmlControlBlockLeftOut = 0x10,   // a control block was not exported
    kXmlPartLeftOut = 0x20,           // another component was not exported
    kXmlHasProbe = 0x40,              // the design has a probe
    kXmlLinkLeftOut = 0x80,           // a wire path that reaches no pad was left out
};

// The header of one property element: <p class=... key=... type=... flags=...>.
class CXmlPropertyTag {
public:
    explicit CXmlPropertyTag(std::string key) : key(std::move(key)) {}

    void SetKey(std::string k) { key = std::move(k); }
    // An empty type drops the type attribute.
    void SetType(std::string t) {
        type = std::move(t);
        hasType = !type.empty();
    }
    std::string FormatOpenTag() const;
    std::string FormatCloseTag() const { return "</p>"; }

    bool uiLocked = false;   // flags="ui-locked"
    bool classFlag = false;  // class="electronics/*"
    bool hasType = false;
    std::string key;
    std::string type;
};

// One place where three or more wire ends meet (a ring of ends).
struct CXmlJunctionRecord {
    bool valid = false;
    // The wires whose ends meet there (terminals count as wires), in the
    // order of their stable indices, so that the same ring always gives an
    // equal list.
    std::vector<CWire*> arms;
    int padId = 0;
    CPoint point;
    uint16_t network = 0;  // node number of the wire that arrived
};

// What the pad of one microcontroller pin needs to know of the pin and its
// port; the chip part fills one per pin.
struct CXmlChipPin {
    enum PortKind : int { kInput = 0, kOutput = 1, kReset = 2, kReceive = 3, kSend = 4 };
    // Roles a pin can take (HasRole codes).
    enum Role : int { kRoleDigitalInput = 0, kRoleAnalogueInput = 1, kRoleOutput = 2, kRoleReceive = 4, kRoleSend = 5 };

    int kind = kInput;
    bool digital = true;
    bool used = false;
    std::string portName;
    CTerminal* terminal = nullptr;  // null for internal ports
    int number = 0;
    uint32_t roles = 0;  // bit (1 << Role) for each role the pin can take

    bool HasRole(int role) const { return role >= 0 && role < 32 && (roles >> role) & 1u; }
};

class CXmlExporter {
public:
    // Writes to `out` (not owned); `diagnostics` (not owned, standard error
    // when null) takes a line for every link that could not be written.
    CXmlExporter(std::ostream& out, std::string name, CCircuit* design, std::ostream* diagnostics = nullptr);
    ~CXmlExporter();
    CXmlExporter(const CXmlExporter&) = delete;
    CXmlExporter& operator=(const CXmlExporter&) = delete;

    // The whole document; answers the result flags.
    uint32_t WriteDocument();

    // --- The steps of WriteDocument. ---
    // Sets the reference offsets of every component whose XML class the
    // offset table holds (the design keeps them).
    void ApplyClassOffsets();
    void NumberTerminals();
    void PairRailThroughTerminals();
    // Follows one wire path from `previous` into `current`, starting at
    // (x, y) and the pad `startPad`, and writes its link. A path that runs
    // into a loose wire end, a junction without a third arm, a wire met
    // before or a terminal without a pad is not written; a line on the
    // diagnostics stream says so.
    void TraceLink(CWire* previous, CWire* current, int x, int y, int startPad, bool fromJunction);
    // Finds or creates the junction where `arriving` ends in the ring of
    // `hit` and the other ends met at that point (any number of them); the
    // record stays invalid when there is none.
    void RecordJunction(CWire* arriving, CWire* hit, CXmlJunctionRecord& record);
    static bool IsExportable(CPart* part);
    // A rail-through part (control-block rails excepted): links pass
    // through it from one of its terminals to the other.
    static bool IsRailThrough(const CPart* part);
    static bool IsLogicPart(CPart* part);
    void WriteLink(int endPad, int startPad, const std::vector<CPoint>& points);
    void WriteJunctions();

    // --- Element writers that parts call from ExportXml. ---
    // <part class="electronics/CLASS">, one level deeper.
    void OpenPart(const std::string& className);
    // One level up, </part> and an empty line.
    void ClosePart();
    void WriteTextProperty(const CXmlPropertyTag& tag, const std::string& text);
    void WriteNumberProperty(const CXmlPropertyTag& tag, double value, int precision);
    void WritePointProperty(const CXmlPropertyTag& tag, int x, int y);
    // A number property (precision 6) of the label's number: mode 0 its
    // value, 1 its value times its display factor, 2 its display factor;
    // another mode writes 0; nothing without a label.
    void WriteComponentValue(const CXmlPropertyTag& tag, CValue* label, int mode);
    // <v type="TYPE">TEXT</v>, or <v>TEXT</v> without a type.
    void WriteValueElement(const std::string& text, const std::string& type);
    // The pad of a terminal (nothing for a mechanical terminal).
    void WriteTerminalPad(CTerminal* terminal, const std::string& name);
    void WriteMcuPinPad(const CXmlChipPin& pin);
    // The part base's placement properties: "pos", "orientation" and, for
    // mirrored orientations, "mirror-y".
    void WritePlacement(CPart& part);
    // The standard element of a component: opens the element unless one is
    // open (and then closes it), the placement, then one pad per terminal
    // with the class's pad names. In definition mode only the definition
    // pads are written.
    void WriteComponentPart(CComponent& component, bool definitionMode);

    // Copies a part-definition file line by line and puts the definition
    // pads of the design's component of each part class where the file
    // marks them.
    void WriteTerminalDefinitions(std::istream& in);

    // --- State that writers and tests read. ---
    bool IsPartOpen() const { return partOpen_; }
    int GetDepth() const { return depth_; }
    uint32_t GetResultFlags() const { return resultFlags_; }
    // The pad id of a terminal; 0 when it has none.
    int GetPadId(const CTerminal* terminal) const;
    const std::vector<CXmlJunctionRecord>& GetJunctions() const { return junctions_; }
    const std::string& GetName() const { return name_; }

private:
    void Line(const std::string& text);
    void EmptyLine();
    void IndentOnlyLine();
    void Report(const std::string& text);
    bool Links(const CWire* from, const CWire* to) const;
    // The ends in the ring where `arriving` names `hit`, `arriving` first,
    // and the point they meet at; false unless the links close a ring of
    // three or more there.
    bool FindRing(CWire* arriving, CWire* hit, std::vector<CWire*>& members, CPoint& point) const;
    CPoint MeetingPoint(CWire* previous, CWire* current) const;
    // The order of wires and terminals in a junction's arm list.
    int StableIndex(CWire* wire);
    void WriteDefinitionPad(CComponent& component, CTerminal* terminal, const std::string& name, bool first);
    void ExportParts();
    void TraceLinksFromTerminals();
    void FindJunctionsBetweenWires();
    void TraceLinksFromJunctions();
    void WriteScrollOffset();

    bool partOpen_ = false;
    std::ostream* out_;
    std::string name_;
    CCircuit* design_;
    std::ostream* diagnostics_;
    int padCounter_ = 0;
    int linkCounter_ = 0;
    std::unordered_map<const CTerminal*, int> padIds_;
    std::unordered_set<const CWire*> visited_;
    std::vector<CXmlJunctionRecord> junctions_;
    std::unordered_map<const CTerminal*, CTerminal*> railPartners_;
    std::set<int> endPads_;
    std::unordered_map<const CWire*, int> stableIndex_;
    int nextStableIndex_ = 0;
    int depth_ = 0;
    uint32_t resultFlags_ = 0;
    double maxX_ = 0, minX_ = 0, maxY_ = 0, minY_ = 0;
    uint64_t linesWritten_ = 0;
};
