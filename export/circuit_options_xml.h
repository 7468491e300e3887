// The design's own contributions to its XML document: the run options in
// the model element and the scene options in the first scene.
#pragma once

class CCircuit;
class CXmlExporter;

// "min-sample-rate" and "paused".
void ExportRunOptionsXml(CCircuit& design, CXmlExporter& xml);
// "width", "height" (the sheet the document is laid out on, whatever the
// design's page), the meter, destruction and battery options, the logic
// family and the logic supply.
void ExportOptionsXml(CCircuit& design, CXmlExporter& xml);
