// Control ids of property pages run from 40000 to 50001, above the window
// ids wx accepts (below 32767). Such a control gets a window id of wx's own
// choosing and carries its control id as client data; every lookup of a
// page's controls goes through these functions.
#pragma once

#include <wx/window.h>

// The window id to create a control with: the control id itself when wx
// takes it, else wxID_ANY.
int WxIdFor(int controlId);
// Gives the window its control id (kept with the window).
void SetControlId(wxWindow* window, int controlId);
// The control id the window carries; its window id when it carries none.
int ControlIdOf(const wxWindow* window);
// The direct child of `parent` with the control id, or null.
wxWindow* FindChildByControlId(const wxWindow* parent, int controlId);
// Moves a control of a page by dy pixels, same size. Unlike wxWindow::Move,
// a control that lands on -1 goes there too (Move keeps the old place for
// a coordinate of -1), so that scrolling and folding never lose a control.
void MoveControlBy(wxWindow* window, int dy);
