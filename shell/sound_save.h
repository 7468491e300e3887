// Saving the loudspeaker's sound: after the "Save Sound" dialog's choice
// (the complete sample or the selection), the save-file dialog of string
// 130 ("Sound Files(*.wav)") names the file, which the replacing write
// fills.
#pragma once

class CPart;

// True when the file was written; a failed write shows its reason.
bool SaveProbeSound(CPart& soundProbe, bool selection);
