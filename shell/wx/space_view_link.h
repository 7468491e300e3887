// The Space page's way to the design view: the root view that shows a
// design, found when the page asks (ui/space_page.h's SpacePageView).
#pragma once

class CMainFrame;

// The page finds its views through the main frame's document windows
// from now on; removing it leaves the page without views.
void InstallSpaceViewLink(CMainFrame* frame);
void RemoveSpaceViewLink(CMainFrame* frame);
