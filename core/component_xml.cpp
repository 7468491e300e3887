// The XML element of a component without properties of its own.
#include "core/component.h"
#include "core/part_writers.h"

void CComponent::ExportXml(CXmlExporter& xml) {
    if (auto write = GetPartWriters().componentXml) write(xml, *this, false);
}
