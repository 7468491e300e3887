// Every class a design file can name must be in the program, also when no
// code refers to it but by its stored name. The model libraries are static
// archives, so each offers a function that refers to its class records;
// calling it pulls those classes into the program. LinkAllPartClasses
// (app/main/class_links.cpp) refers to all of them and is compiled into
// every program that links the application or the test support
// (vexo_part_classes in CMakeLists.txt), so any program that loads designs
// has all of them; the core itself stands below the model libraries.
#pragma once

void LinkAllPartClasses();

// One function per library, defined in that library.
void LinkTextPartClasses();
// Wires, terminals, cross-overs, the destroyed-part marker and the
// component base (core/part_classes.cpp).
void LinkWireAndComponentClasses();
// Handles, resistive components, sources and rails
// (components/electronic/electronic_classes.cpp).
void LinkElectronicClasses();
// Flowchart blocks, the flowchart head and their panel parts
// (programming/flowchart/flowchart_classes.cpp).
void LinkFlowchartClasses();
// Mechanical components and their terminals
// (components/mechanical/mechanical_classes.cpp).
void LinkMechanicalClasses();
// The microcontroller chip part (programming/chip/chip.cpp).
void LinkChipClasses();
// The probe and the scope settings part (instruments/instrument_classes.cpp).
void LinkInstrumentClasses();
// The Flash viewer part (swf/viewer/flash_viewer.cpp).
void LinkMovieViewerClasses();
