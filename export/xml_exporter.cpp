#include "export/xml_exporter.h"

#include <algorithm>
#include <iostream>
#include <sstream>

#include <fmt/format.h>

#include "core/circuit.h"
#include "core/component.h"
#include "core/part_writers.h"
#include "core/terminal.h"
#include "core/wire.h"
#include "export/circuit_options_xml.h"
#include "export/xml_tables.h"
#include "export/xml_text.h"
#include "graphics/visual/visual.h"
#include "text/value_label.h"

namespace {

// The sheet the scroll offset is measured against.
constexpr double kSheetWidth = 1600.0;
constexpr double kSheetHeight = 1400.0;
constexpr double kScrollMargin = 30.0;
// More ends than any sheet can hold at one point: a ring that long is a
// damaged one.
constexpr size_t kMaxRingMembers = 4096;

std::string Attr(const std::string& text) { return XmlEscapeAttribute(text); }
std::string Text(const std::string& text) { return XmlEscapeText(text); }

std::string PointText(double x, double y) {
    return "(" + FormatXmlNumber(x) + "," + FormatXmlNumber(y) + ")";
}

std::string XmlClassNameOf(CPart* part) {
    auto* c = dynamic_cast<CComponent*>(part);
    if (!c) return "unknown";
    std::string name;
    c->GetXmlClassName(name);
    return name;
}

bool IsMechanicalTerminal(const CTerminal* t) { return IsKindOfClassNamed(t, "CMechTerm"); }

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> out;
    std::istringstream in(list);
    for (std::string word; in >> word;) out.push_back(word);
    return out;
}

}  // namespace

// --- Property header ---

std::string CXmlPropertyTag::FormatOpenTag() const {
    std::string s = "<p";
    if (classFlag) s += " class=\"electronics/*\"";
    s += " key=\"" + Attr(key) + "\"";
    if (hasType) s += " type=\"" + Attr(type) + "\"";
    if (uiLocked) s += " flags=\"ui-locked\"";
    s += ">";
    return s;
}

// --- Exporter ---

CXmlExporter::CXmlExporter(std::ostream& out, std::string name, CCircuit* design, std::ostream* diagnostics)
    : out_(&out), name_(std::move(name)), design_(design), diagnostics_(diagnostics ? diagnostics : &std::cerr) {
    // A component without an element of its own is written here.
    GetPartWriters().componentXml = [](CXmlExporter& xml, CComponent& component, bool definitionMode) {
        xml.WriteComponentPart(component, definitionMode);
    };
}

CXmlExporter::~CXmlExporter() = default;

void CXmlExporter::Line(const std::string& text) {
    // The stream records a write error itself; the document goes on so
    // that the result flags are the same whatever happens to the output.
    *out_ << std::string(static_cast<size_t>(std::max(depth_, 0)) * 2, ' ') << text << '\n';
    ++linesWritten_;
}

void CXmlExporter::EmptyLine() {
    *out_ << '\n';
    ++linesWritten_;
}

void CXmlExporter::IndentOnlyLine() { Line(std::string()); }

void CXmlExporter::Report(const std::string& text) { *diagnostics_ << text << '\n'; }

int CXmlExporter::GetPadId(const CTerminal* terminal) const {
    auto it = padIds_.find(terminal);
    return it == padIds_.end() ? 0 : it->second;
}

bool CXmlExporter::Links(const CWire* from, const CWire* to) const {
    return from && to && (from->GetStartLink() == to || from->GetEndLink() == to);
}

CPoint CXmlExporter::MeetingPoint(CWire* previous, CWire* current) const {
    // The end of `current` where `previous` joins (the segment's own end
    // points, which are also right for rising diagonals).
    return current->GetStartLink() == previous ? current->GetStartPoint() : current->GetEndPoint();
}

int CXmlExporter::StableIndex(CWire* wire) {
    auto [it, added] = stableIndex_.try_emplace(wire, nextStableIndex_);
    if (added) ++nextStableIndex_;
    return it->second;
}

bool CXmlExporter::IsExportable(CPart* part) {
    if (!part || part->isBlockCopy || part->GetControlBlock()) return false;
    return XmlClassNameOf(part) != "unknown";
}

bool CXmlExporter::IsLogicPart(CPart* part) { return IsLogicPartClass(part); }

bool CXmlExporter::IsRailThrough(const CPart* part) {
    return IsKindOfClassNamed(part, "CRailThru") && !IsKindOfClassNamed(part, "CCtrlBlockRail");
}

uint32_t CXmlExporter::WriteDocument() {
    ApplyClassOffsets();

    maxX_ = 0;
    minX_ = kSheetWidth;
    maxY_ = 0;
    minY_ = kSheetHeight;
    padCounter_ = 0;
    linkCounter_ = 0;
    depth_ = 0;
    resultFlags_ = 0;
    partOpen_ = false;
    padIds_.clear();
    visited_.clear();
    junctions_.clear();
    railPartners_.clear();
    endPads_.clear();
    stableIndex_.clear();
    nextStableIndex_ = 0;

    Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EmptyLine();
    Line("<document>");
    depth_ = 1;
    Line("<v key=\"Quenthrix Corvane\" >409.0</v>");
    Line("<commands/>");
    Line("<definitions/>");
    EmptyLine();
    Line("<model>");
    depth_ = 2;
    if (design_) ExportRunOptionsXml(*design_, *this);
    EmptyLine();
    Line("<scene id=\"Scene 1\" >");
    depth_ = 3;
    IndentOnlyLine();
    if (design_) ExportOptionsXml(*design_, *this);
    IndentOnlyLine();

    NumberTerminals();
    PairRailThroughTerminals();
    // Junction arms are ordered by these indices: terminals in pad order,
    // then the wires in the order of their group.
    if (design_)
        for (CPart* p = design_->GroupFirst(kGroupWires); p; p = p->next)
            if (auto* w = dynamic_cast<CWire*>(p)) StableIndex(w);
    ExportParts();
    TraceLinksFromTerminals();
    FindJunctionsBetweenWires();
    TraceLinksFromJunctions();
    WriteJunctions();
    visited_.clear();
    WriteScrollOffset();

    depth_ = 2;
    Line("</scene>");
    EmptyLine();
    for (int n = 2; n <= 3; ++n) {
        Line(fmt::format("<scene id=\"Scene {}\" >", n));
        Line("</scene>");
        EmptyLine();
    }
    depth_ = 1;
    Line("</model>");
    depth_ = 0;
    Line("</document>");

    if (design_ && design_->GetFirstProbe()) resultFlags_ |= kXmlHasProbe;
    return resultFlags_;
}

void CXmlExporter::ApplyClassOffsets() {
    if (!design_) return;
    for (CPart* p = design_->GroupFirst(kGroupComponents); p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c) continue;
        std::string name;
        c->GetXmlClassName(name);
        if (auto offset = FindXmlClassOffset(name)) {
            c->refOffsetX = offset->x;
            c->refOffsetY = offset->y;
        }
    }
}

void CXmlExporter::NumberTerminals() {
    if (!design_) return;
    for (CPart* p = design_->GroupFirst(kGroupComponents); p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c) continue;
        for (CTerminal* t : c->Terminals()) {
            padIds_[t] = ++padCounter_;
            StableIndex(t);
        }
    }
}

void CXmlExporter::PairRailThroughTerminals() {
    if (!design_) return;
    for (CPart* p = design_->GroupFirst(kGroupComponents); p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c || !IsRailThrough(c) || c->GetTerminalCount() < 2) continue;
        CTerminal* first = c->GetTerminal(0);
        CTerminal* second = c->GetTerminal(1);
        if (!first || !second || first == second) continue;
        railPartners_[first] = second;
        railPartners_[second] = first;
    }
}

void CXmlExporter::ExportParts() {
    if (!design_) return;
    const bool fixedFamily = design_->GetLogicFamily() == 0;
    for (CPart* p = design_->GroupFirst(kGroupComponents); p; p = p->next) {
        if (IsExportable(p)) {
            if (fixedFamily && IsLogicPart(p)) resultFlags_ |= kXmlLogicWithFixedFamily;
            p->ExportXml(*this);
            // A writer that left its element open must not break the document.
            while (partOpen_) ClosePart();
            CPoint ref;
            p->GetReferencePoint(ref);
            if (ref.x > maxX_) maxX_ = ref.x;
            if (ref.x < minX_) minX_ = ref.x;
            if (ref.y > maxY_) maxY_ = ref.y;
            if (ref.y < minY_) minY_ = ref.y;
        } else if (IsKindOfClassNamed(p, "CCtrlBlock")) {
            resultFlags_ |= kXmlControlBlockLeftOut;
        } else if (!IsKindOfClassNamed(p, "CCtrlBlockRail")) {
            resultFlags_ |= kXmlPartLeftOut;
        }
    }
}

void CXmlExporter::TraceLinksFromTerminals() {
    if (!design_) return;
    for (CPart* p = design_->GroupFirst(kGroupComponents); p; p = p->next) {
        auto* c = dynamic_cast<CComponent*>(p);
        if (!c || !IsExportable(c) || IsRailThrough(c)) continue;
        for (CTerminal* t : c->Terminals()) {
            if (!t->IsConnected() || visited_.count(t)) continue;
            visited_.insert(t);
            const CPoint start = t->GetFarEnd();
            TraceLink(t, t->GetFarLink(), start.x, start.y, GetPadId(t), false);
        }
    }
}

void CXmlExporter::FindJunctionsBetweenWires() {
    if (!design_) return;
    for (CPart* p = design_->GroupFirst(kGroupWires); p; p = p->next) {
        auto* w = dynamic_cast<CWire*>(p);
        // Flowchart connections join blocks that have no element of their
        // own: their joints are no junctions of the document.
        if (!w || visited_.count(w) || w->kind == kWireKind3) continue;
        for (CWire* neighbour : {w->GetStartLink(), w->GetEndLink()}) {
            if (!neighbour || neighbour == w || Links(neighbour, w)) continue;
            CXmlJunctionRecord scratch;
            RecordJunction(w, neighbour, scratch);
        }
    }
}

void CXmlExporter::TraceLinksFromJunctions() {
    // Records added while this runs are visited too; each names the
    // distinct ends of one ring and no two records name the same ring, so
    // the walk ends.
    for (size_t i = 0; i < junctions_.size(); ++i) {
        const CXmlJunctionRecord record = junctions_[i];  // the vector may grow below
        for (CWire* arm : record.arms) {
            if (visited_.count(arm)) continue;
            if (arm->IsTerminal()) {
                auto* t = static_cast<CTerminal*>(arm);
                auto partner = railPartners_.find(t);
                if (partner == railPartners_.end()) continue;
                CTerminal* other = partner->second;
                if (!other->GetFarLink()) {
                    const int pad = GetPadId(other);
                    endPads_.insert(pad);
                    WriteLink(pad, record.padId, {record.point, other->GetFarEnd()});
                    continue;
                }
                // A rail-through whose other side is wired and that no path
                // has passed yet: the path runs through it from here.
                visited_.insert(t);
                visited_.insert(other);
                TraceLink(other, other->GetFarLink(), record.point.x, record.point.y, record.padId, true);
                continue;
            }
            visited_.insert(arm);
            auto isArm = [&](CWire* w) { return std::find(record.arms.begin(), record.arms.end(), w) != record.arms.end(); };
            CWire* next = nullptr;
            if (!isArm(arm->GetStartLink())) next = arm->GetStartLink();
            else if (!isArm(arm->GetEndLink())) next = arm->GetEndLink();
            TraceLink(arm, next, record.point.x, record.point.y, record.padId, true);
        }
    }
}

void CXmlExporter::TraceLink(CWire* previous, CWire* current, int x, int y, int startPad, bool fromJunction) {
    std::vector<CPoint> points{CPoint(x, y)};
    int steps = 0;
    int endPad = 0;
    auto dropLink = [&](const char* why) {
        resultFlags_ |= kXmlLinkLeftOut;
        Report(fmt::format("vexo: the wire path from pad {} at ({},{}) {}; its link is not written", startPad, x, y,
                           why));
    };
    for (;;) {
        if (!current) {
            dropLink("ends at a loose wire end");
            return;
        }
        // Junction: the path ends on the joint of two other wires.
        if (Links(previous, current) && !Links(current, previous)) {
            CXmlJunctionRecord record;
            RecordJunction(previous, current, record);
            if (!record.valid) {
                dropLink("runs into a joint without a third wire");
                return;
            }
            points.push_back(record.point);
            endPad = record.padId;
            break;
        }
        if (current->IsTerminal()) {
            auto* t = static_cast<CTerminal*>(current);
            auto partner = railPartners_.find(t);
            if (partner == railPartners_.end()) {
                endPad = GetPadId(t);
                if (endPad == 0) {
                    dropLink("ends at a terminal of no component of the design");
                    return;
                }
                points.push_back(t->GetFarEnd());
                visited_.insert(t);
                break;
            }
            // Through a rail-through part: on along its other terminal.
            if (visited_.count(t)) {
                dropLink("comes back to a part it passed through");
                return;
            }
            ++steps;
            if (steps > 1 || fromJunction) points.push_back(MeetingPoint(previous, current));
            CTerminal* other = partner->second;
            visited_.insert(t);
            visited_.insert(other);
            previous = other;
            current = other->GetFarLink();
            if (!current) {
                endPad = GetPadId(other);
                endPads_.insert(endPad);
                points.push_back(other->GetFarEnd());
                break;
            }
            continue;
        }
        // A plain wire: on to its other end. A wire met before means the
        // links run in a circle (a damaged design).
        if (visited_.count(current)) {
            dropLink("comes back to a wire it passed");
            return;
        }
        ++steps;
        if (steps > 1 || fromJunction) points.push_back(MeetingPoint(previous, current));
        CWire* next = current->GetStartLink() != previous ? current->GetStartLink() : current->GetEndLink();
        visited_.insert(current);
        previous = current;
        current = next;
    }
    WriteLink(endPad, startPad, points);
}

bool CXmlExporter::FindRing(CWire* arriving, CWire* hit, std::vector<CWire*>& members, CPoint& point) const {
    // The ends meet at the end of `arriving` whose link names `hit`; every
    // member's link at that point names the next member, and the last names
    // `arriving` again.
    auto walk = [&](CPoint at) {
        members.assign(1, arriving);
        for (CWire* m = hit; m != arriving; m = m->LinkAt(at)) {
            // A member met twice, or a ring that never closes, is a damaged
            // one: no junction of the document.
            if (!m || std::find(members.begin(), members.end(), m) != members.end() ||
                members.size() > kMaxRingMembers)
                return false;
            members.push_back(m);
        }
        point = at;
        return members.size() >= 3;
    };
    if (arriving->GetStartLink() == hit && walk(arriving->GetStartPoint())) return true;
    if (arriving->GetEndLink() == hit && walk(arriving->GetEndPoint())) return true;
    members.clear();
    return false;
}

void CXmlExporter::RecordJunction(CWire* arriving, CWire* hit, CXmlJunctionRecord& record) {
    record = CXmlJunctionRecord{};
    if (!arriving || !hit || arriving == hit) return;
    std::vector<CWire*> arms;
    CPoint point;
    if (!FindRing(arriving, hit, arms, point)) {
        // Three ends whose points disagree with their links: the third is
        // the neighbour of `hit` that links to `arriving`.
        CWire* third = nullptr;
        if (CWire* n = hit->GetStartLink(); n && Links(n, arriving)) {
            third = n;
            point = hit->GetStartPoint();
        } else if (CWire* m = hit->GetEndLink(); m && Links(m, arriving)) {
            third = m;
            point = hit->GetEndPoint();
        }
        if (!third || third == arriving || third == hit) return;
        arms = {arriving, hit, third};
    }

    std::sort(arms.begin(), arms.end(), [this](CWire* a, CWire* b) { return StableIndex(a) < StableIndex(b); });
    for (const CXmlJunctionRecord& existing : junctions_) {
        if (existing.arms == arms) {
            record = existing;
            return;
        }
    }
    record.arms = std::move(arms);
    record.valid = true;
    record.padId = ++padCounter_;
    record.point = point;
    record.network = arriving->node;
    junctions_.push_back(record);
}

void CXmlExporter::WriteLink(int endPad, int startPad, const std::vector<CPoint>& points) {
    ++linkCounter_;
    Line(fmt::format("<link end-pad=\"//pad[@pid='{}']\" class=\"electronics/link\" start-pad=\"//pad[@pid='{}']\" "
                     "id=\"LINK{}\" >",
                     endPad, startPad, linkCounter_));
    ++depth_;
    const CPoint first = points.empty() ? CPoint(0, 0) : points.front();
    Line("<p key=\"pos\" >" + PointText(first.x, first.y) + "</p>");
    // Only the bends: a point stays when the segments on either side of it
    // differ in being horizontal.
    std::string path = "(0,0)";
    auto relative = [&](CPoint p) { return "," + PointText(p.x - first.x, p.y - first.y); };
    for (size_t i = 2; i < points.size(); ++i) {
        const bool horizontal = points[i].x - points[i - 1].x != 0;
        const bool before = points[i - 1].x - points[i - 2].x != 0;
        if (horizontal != before) path += relative(points[i - 1]);
    }
    if (points.size() >= 2) path += relative(points.back());
    Line("<p key=\"path\" >" + path + "</p>");
    if (endPads_.count(endPad)) {
        const CPoint last = points.empty() ? first : points.back();
        Line(fmt::format("<pad class=\"electronics/terminal\" pid=\"{}\" role=\"end\">", endPad));
        ++depth_;
        Line(fmt::format("<p key=\"pos\" >({},{})</p>", last.x - first.x, last.y - first.y));
        --depth_;
        Line("</pad>");
    }
    --depth_;
    Line("</link>");
}

void CXmlExporter::WriteJunctions() {
    EmptyLine();
    for (const CXmlJunctionRecord& j : junctions_) {
        Line("<junction class=\"electronics/junction\" >");
        ++depth_;
        WritePointProperty(CXmlPropertyTag("pos"), j.point.x, j.point.y);
        Line(fmt::format("<pad class=\"electronics/junction-terminal\" role=\"pad\" pid=\"{}\">", j.padId));
        ++depth_;
        Line(fmt::format("<p key=\"network\">{}</p>", j.network));
        --depth_;
        Line("</pad>");
        --depth_;
        Line("</junction>");
    }
}

void CXmlExporter::WriteScrollOffset() {
    minX_ = std::max(minX_ - kScrollMargin, 0.0);
    maxX_ = std::min(maxX_ + kScrollMargin, kSheetWidth);
    minY_ = std::max(minY_ - kScrollMargin, 0.0);
    maxY_ = std::min(maxY_ + kScrollMargin, kSheetHeight);
    // Parts that span the whole sheet leave nothing to scroll: 0.
    const double dx = kSheetWidth - (maxX_ - minX_);
    const double dy = kSheetHeight - (maxY_ - minY_);
    const double sx = dx == 0.0 ? 0.0 : minX_ / dx;
    const double sy = dy == 0.0 ? 0.0 : minY_ / dy;
    WriteTextProperty(CXmlPropertyTag("scroll-offset"), PointText(sx, sy));
}

// --- Element writers ---

void CXmlExporter::OpenPart(const std::string& className) {
    Line("<part class=\"electronics/" + Attr(className) + "\">");
    ++depth_;
    partOpen_ = true;
}

void CXmlExporter::ClosePart() {
    --depth_;
    Line("</part>");
    EmptyLine();
    partOpen_ = false;
}

void CXmlExporter::WriteTextProperty(const CXmlPropertyTag& tag, const std::string& text) {
    Line(tag.FormatOpenTag() + Text(text) + tag.FormatCloseTag());
}

void CXmlExporter::WriteNumberProperty(const CXmlPropertyTag& tag, double value, int precision) {
    Line(tag.FormatOpenTag() + FormatXmlNumber(value, precision) + tag.FormatCloseTag());
}

void CXmlExporter::WritePointProperty(const CXmlPropertyTag& tag, int x, int y) {
    Line(tag.FormatOpenTag() + fmt::format("({},{})", x, y) + tag.FormatCloseTag());
}

void CXmlExporter::WriteComponentValue(const CXmlPropertyTag& tag, CValue* label, int mode) {
    if (!label) return;
    const double value = label->number.GetValue();
    const double factor = label->number.GetDisplayFactor();
    double written = 0.0;
    switch (mode) {
        case 0: written = value; break;
        case 1: written = value * factor; break;
        // The factor as the product over the value gives it, also for a
        // value of 0 (where the quotient would be no number at all).
        case 2: written = factor; break;
        default: break;
    }
    WriteNumberProperty(tag, written, 6);
}

void CXmlExporter::WriteValueElement(const std::string& text, const std::string& type) {
    if (type.empty()) Line("<v>" + Text(text) + "</v>");
    else Line("<v type=\"" + Attr(type) + "\">" + Text(text) + "</v>");
}

void CXmlExporter::WriteTerminalPad(CTerminal* terminal, const std::string& name) {
    if (!terminal || IsMechanicalTerminal(terminal)) return;
    const std::string role = name.empty() ? "terminal" : "terminal," + name;
    Line(fmt::format("<pad class=\"electronics/terminal\" role=\"{}\" pid=\"{}\">", Attr(role), GetPadId(terminal)));
    ++depth_;
    const CPoint pos = terminal->GetOwnerRelativePoint(design_);
    WritePointProperty(CXmlPropertyTag("pos"), pos.x, pos.y);
    --depth_;
    Line("</pad>");
}

void CXmlExporter::WriteMcuPinPad(const CXmlChipPin& pin) {
    const bool reset = pin.kind == CXmlChipPin::kReset;
    const std::string elementClass = reset ? "microcontroller-reset-pin" : "microcontroller-pin";
    std::string typeLabel;
    std::string role;
    bool locked = false;
    if (!pin.digital) {
        typeLabel = "Analogue input";
        role = "analogue-input";
    } else {
        switch (pin.kind) {
            case CXmlChipPin::kInput: typeLabel = "Digital input"; role = "input"; break;
            case CXmlChipPin::kOutput: typeLabel = "Output"; role = "output"; break;
            case CXmlChipPin::kReset: role = "reset"; break;
            case CXmlChipPin::kReceive: typeLabel = " "; role = "receive"; locked = true; break;
            case CXmlChipPin::kSend: typeLabel = " "; role = "send"; locked = true; break;
            default: break;
        }
    }
    role += "," + std::to_string(pin.number);
    const int pad = pin.terminal ? GetPadId(pin.terminal) : ++padCounter_;
    CPoint pos(0, 0);
    if (pin.terminal) pos = pin.terminal->GetOwnerRelativePoint(design_);
    const std::string number = std::to_string(pin.number);
    std::string name;
    const bool canOutput = pin.HasRole(CXmlChipPin::kRoleOutput);
    if (pin.HasRole(CXmlChipPin::kRoleDigitalInput)) name = (canOutput ? "Pin" : "Input") + number;
    else if (pin.HasRole(CXmlChipPin::kRoleAnalogueInput)) name = (canOutput ? "Pin" : "a_Input") + number;
    else if (canOutput) name = "Output" + number;
    else if (reset) name = "Reset";

    Line(fmt::format("<pad class=\"electronics/{}\" role=\"mcu-pin,terminal,{}\" pid=\"{}\">", elementClass, Attr(role),
                     pad));
    ++depth_;
    WritePointProperty(CXmlPropertyTag("pos"), pos.x, pos.y);
    if (pin.terminal) {
        WritePointProperty(CXmlPropertyTag("start"), pos.x > 0 ? pos.x - 64 : pos.x + 64, pos.y);
        if (pos.x < 0) WriteTextProperty(CXmlPropertyTag("orientation"), "PI");
    }
    CXmlPropertyTag tag("hidden");
    tag.uiLocked = locked;
    WriteTextProperty(tag, pin.used ? "false" : "true");
    tag.SetKey("label");
    WriteTextProperty(tag, pin.portName);
    if (!typeLabel.empty()) {
        Line(locked ? "<p key=\"type\" flags=\"ui-locked\">" : "<p key=\"type\">");
        ++depth_;
        Line("<validator label=\"set-validator\">");
        ++depth_;
        Line("<v type=\"string-array\">");
        ++depth_;
        if (locked) {
            WriteValueElement(" ", "string");
        } else {
            if (pin.HasRole(CXmlChipPin::kRoleDigitalInput)) WriteValueElement("Digital input", "string");
            if (canOutput) WriteValueElement("Output", "string");
            if (pin.HasRole(CXmlChipPin::kRoleAnalogueInput)) WriteValueElement("Analogue input", "string");
        }
        --depth_;
        Line("</v>");
        --depth_;
        Line("</validator>");
        WriteValueElement(typeLabel, "");
        --depth_;
        Line("</p>");
    }
    WriteTextProperty(CXmlPropertyTag("name"), name);
    Line("<p key=\"possible-roles\">");
    ++depth_;
    if (pin.HasRole(CXmlChipPin::kRoleDigitalInput)) WriteValueElement("input", "string");
    if (canOutput) WriteValueElement("output", "string");
    if (pin.HasRole(CXmlChipPin::kRoleAnalogueInput)) WriteValueElement("analogue-input", "string");
    if (pin.HasRole(CXmlChipPin::kRoleReceive)) WriteValueElement("receive", "string");
    if (pin.HasRole(CXmlChipPin::kRoleSend)) WriteValueElement("send", "string");
    if (reset) WriteValueElement("reset", "string");
    --depth_;
    Line("</p>");
    WriteNumberProperty(CXmlPropertyTag("number"), pin.number, 6);
    --depth_;
    Line("</pad>");
}

void CXmlExporter::WritePlacement(CPart& part) {
    const CXmlPlacement placement = part.GetXmlPlacement();
    WritePointProperty(CXmlPropertyTag("pos"), placement.pos.x, placement.pos.y);
    WriteTextProperty(CXmlPropertyTag("orientation"), placement.orientation);
    if (placement.mirrorY) {
        CXmlPropertyTag tag("mirror-y");
        tag.SetType("bool");
        WriteTextProperty(tag, "true");
    }
}

void CXmlExporter::WriteComponentPart(CComponent& component, bool definitionMode) {
    bool opened = false;
    if (!definitionMode) {
        if (!partOpen_) {
            std::string name;
            component.GetXmlClassName(name);
            OpenPart(name);
            opened = true;
        }
        WritePlacement(component);
    }
    const std::vector<CTerminal*>& terminals = component.Terminals();
    std::vector<std::string> names;
    if (terminals.size() >= 2)
        names = SplitNames(TerminalNamesFor(&component, static_cast<int>(terminals.size())));
    for (size_t i = 0; i < terminals.size(); ++i) {
        // A list shorter than the terminals repeats its last name.
        const std::string name = names.empty() ? std::string() : names[std::min(i, names.size() - 1)];
        if (definitionMode) WriteDefinitionPad(component, terminals[i], name, i == 0);
        else WriteTerminalPad(terminals[i], name);
    }
    if (opened) ClosePart();
}

void CXmlExporter::WriteDefinitionPad(CComponent& component, CTerminal* terminal, const std::string& name,
                                      bool first) {
    if (!terminal) return;
    if (IsMechanicalTerminal(terminal)) {
        Line("<pad class=\"electronics/mechanical-terminal\" role=\"terminal,mechanical\"/>");
        return;
    }
    const CPoint origin(component.bounds.left + component.refOffsetX, component.bounds.top + component.refOffsetY);
    static const char* const kDirections[] = {"-0.5*PI", "0.", "0.5*PI", "PI"};  // north, east, south, west
    static const CSize kInwards[] = {{0, 10}, {-10, 0}, {0, -10}, {10, 0}};
    const int side = ((terminal->orientation % 4) + 4) % 4;
    const CRect& b = terminal->bounds;
    const CPoint start((b.left + b.right) / 2 - origin.x + kInwards[side].cx,
                       (b.top + b.bottom) / 2 - origin.y + kInwards[side].cy);
    if (first) {
        CPoint setOrigin(0, 0);
        if (CVisual* v = component.GetVisual()) setOrigin = v->GetBorderInset();
        Line(fmt::format("<p key=\"offset\" type=\"point\">{},{}</p>", setOrigin.x + component.refOffsetX,
                         setOrigin.y + component.refOffsetY));
    }
    Line("<pad class=\"electronics/terminal\" role=\"" + Attr(name.empty() ? "terminal" : "terminal," + name) + "\">");
    ++depth_;
    Line(fmt::format("<p key=\"start\">{},{}</p>", start.x, start.y));
    Line(std::string("<p key=\"orientation\">") + kDirections[side] + "</p>");
    --depth_;
    Line("</pad>");
}

void CXmlExporter::WriteTerminalDefinitions(std::istream& in) {
    depth_ = 2;
    enum { kOutside, kInside, kSkipping } state = kOutside;
    std::string className;
    for (std::string line; std::getline(in, line);) {
        if (state == kSkipping) {
            if (line.find("<!--") != std::string::npos && line.find("terminals_end") != std::string::npos) {
                *out_ << line << '\n';
                state = kInside;
            }
            continue;
        }
        *out_ << line << '\n';
        if (state == kOutside) {
            if (line.compare(0, 12, "<part class=") == 0 && line.size() > 25) {
                const size_t end = line.find('"', 25);
                className = line.substr(25, end == std::string::npos ? std::string::npos : end - 25);
                state = kInside;
            }
            continue;
        }
        if (line.compare(0, 7, "</part>") == 0) {
            state = kOutside;
            continue;
        }
        if (line.find("<!--") == std::string::npos || line.find("terminals_begin") == std::string::npos) continue;
        std::string wanted = className;
        if (wanted == "discrete-led") wanted = "red-led";
        else if (wanted == "pictorial-led") wanted = "pictorial-red-led";
        else if (wanted == "mosfet") wanted = "mosfetn";
        else if (wanted == "logic-input") wanted = "latching-logic-input";
        if (!design_) continue;
        for (CPart* p = design_->GroupFirst(kGroupComponents); p; p = p->next) {
            if (XmlClassNameOf(p) != wanted) continue;
            WriteComponentPart(*static_cast<CComponent*>(p), true);
            state = kSkipping;
            break;
        }
    }
}
