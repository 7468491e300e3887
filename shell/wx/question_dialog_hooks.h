// The desktop's question dialogs and font dialog behind the question side's
// hooks (text/question_dialogs.h): the label's and the picture's dialogs,
// the results of command 34205, the font dialog of the remark editor and
// the default font, and the font rescale factor of document command 38002.
#pragma once

// Fills the hooks (true) or empties them (false).
void InstallQuestionDialogs(bool on);
