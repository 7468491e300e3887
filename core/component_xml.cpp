// The XML element of a component without properties of its own.
#include "core/component.h"
#include "export/xml_exporter.h"

void CComponent::ExportXml(CXmlExporter& xml) { xml.WriteComponentPart(*this, false); }
