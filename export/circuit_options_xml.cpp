#include "export/circuit_options_xml.h"

#include "core/circuit.h"
#include "export/xml_exporter.h"

namespace {
const char* Bool(bool on) { return on ? "true" : "false"; }
}  // namespace

void ExportRunOptionsXml(CCircuit& design, CXmlExporter& xml) {
    CXmlPropertyTag tag("null");
    tag.SetKey("min-sample-rate");
    tag.SetType("double");
    xml.WriteNumberProperty(tag, ScaleByThousands(design.minimumSampleRate, design.minimumSampleRateExponent, true), 6);
    tag.SetKey("paused");
    tag.SetType("bool");
    xml.WriteTextProperty(tag, Bool(design.IsPaused() != 0));
}

void ExportOptionsXml(CCircuit& design, CXmlExporter& xml) {
    const uint32_t flags = design.GetFlags();
    CXmlPropertyTag tag("null");
    tag.SetKey("width");
    tag.SetType("int");
    xml.WriteNumberProperty(tag, 1600, 6);
    tag.SetKey("height");
    xml.WriteNumberProperty(tag, 1400, 6);

    tag.SetType("");
    tag.classFlag = true;
    tag.SetKey("option-meter-dc");
    xml.WriteTextProperty(tag, Bool(flags & kMetersDc));
    tag.SetKey("meter-nsamples");
    xml.WriteNumberProperty(tag, design.meterSamples, 6);
    tag.SetKey("option-indestructible");
    xml.WriteTextProperty(tag, Bool(flags & kIndestructible));
    tag.SetKey("option-internalres");
    xml.WriteTextProperty(tag, Bool(flags & kBatteryResistance));
    const int family = design.GetLogicFamily();
    if (family == 0 || family == 1 || family == 2) {
        tag.SetKey("logic-family");
        xml.WriteTextProperty(tag, family == 2 ? "4000" : "74HC");
    }
    tag.SetKey("logic-supply-voltage");
    xml.WriteNumberProperty(tag, design.GetLogicSupply(), 6);
}
