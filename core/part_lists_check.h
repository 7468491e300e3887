// The last step of a design's load, before anything walks its lists.
#pragma once

class CArchive;
class CCircuit;

// Mends what a damaged file made of the design's lists, each mend with a
// warning in the loading archive, so that no later walk or edit meets it.
// Every group then holds parts only: a plain part such as a group, the
// version record or a design found in one goes. A component found in
// another group moves to the components (taking a part out of its group
// looks for a component among the components only). Every part stands
// once in the lists and below the parts: a chain that meets a part again
// ends before it.
void CheckPartListsAfterLoad(CCircuit& design, CArchive& ar);
