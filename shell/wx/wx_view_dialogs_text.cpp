// The default-font chooser of the view: the desktop's font dialog on the
// design's default text font, kept for the next start.
#include "shell/wx/wx_view_dialogs.h"

#include "shell/view_dialogs.h"

bool CWxViewDialogs::ChooseDefaultFont(CCircuit& design) { return ChooseDesignDefaultFont(design); }
