// Design-wide checks of the wire network.
#pragma once

class CCircuit;

// Checks the node numbers of a loaded design against its node counter and
// against the links: every net (segments and terminals joined by links)
// must carry one number, below the counter, that no other net carries
// (node 0 at most once). Where that does not hold, the nets are numbered
// anew from 1 (a net that holds node 0 keeps it) and the counter follows.
// Answers whether it renumbered. The design calls it after a load.
bool RenumberNetsIfInconsistent(CCircuit& circuit);
