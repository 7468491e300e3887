// The stored form of parts on top of the object archive: the child-list
// markers, the resynchronisation scan, the version record at the head of a
// design, and typed part reads.
#pragma once

#include <cstddef>
#include <cstdint>

class CArchive;
class CPart;

// 8-byte archive markers (no terminator inside the 8).
inline constexpr char kMarkerTopLevelChild[] = "~$+]OB@#";  // after each child of a top-level part
inline constexpr char kMarkerNestedChild[] = "@:!_BM{^";    // after each child of a nested part
inline constexpr char kMarkerGroupEntry[] = "+_@TR#^)";     // after each top-level object of a group
inline constexpr char kMarkerGroupEnd[] = "NULLTREE";       // end of the group list
constexpr size_t kMarkerLength = 8;

// Child-list modes: 0 no markers, 1 kMarkerTopLevelChild, 2 kMarkerNestedChild.
const char* ChildListMarker(int mode);
// The mode of a nested part's child list for a file-version word: markers
// from this edition's number 130 on.
int NestedChildListMode(uint16_t fileVersion);

// Scans forward for the marker and answers whether it was found; the
// archive is left just after it. The marker is found wherever it occurs in
// the stream (a true substring search).
bool SkipToArchiveMarker(CArchive& ar, const char* marker, size_t length);

// Reads an object that must be a part and that the caller will own (null
// for the null tag). Another class, or an object that already has an
// owner, raises the archive exception.
CPart* ReadPartObject(CArchive& ar);

// Reads a reference (a link, an owner, a target; not owned by the
// caller) that must be a part of the named class, which may not be built
// into this program: null, or the part. An object of another class, or any
// object where the class is not built in, reads as null with a load
// warning.
CPart* ReadPartReferenceOfClass(CArchive& ar, const char* className);

// The version record. Writing stores a record with this build's word (in
// the form of a version-2 part) and makes this build's word current.
void WriteVersionRecord(CArchive& ar);
// Reading sets the current word to 2, reads the first object and, when it
// is a version record, takes its word (and answers it through `word`). A
// design from a later version shows message 36528 and answers false: the
// caller abandons the load. Any other first object is deleted.
bool ReadVersionRecord(CArchive& ar, uint16_t* word = nullptr);

constexpr int kIdsLaterVersion = 36528;
