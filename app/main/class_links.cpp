/*
 * Links every part family's classes; loading a design calls this before reading objects.
 */
#include "core/class_links.h"

void LinkAllPartClasses() {
    LinkTextPartClasses();
    LinkWireAndComponentClasses();
    LinkElectronicClasses();
    LinkFlowchartClasses();
    LinkMechanicalClasses();
    LinkChipClasses();
    LinkInstrumentClasses();
    LinkMovieViewerClasses();
}
