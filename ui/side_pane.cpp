/*
 * Switches the left strip between the side tool bar and the property bar through ordered calls to
 * a SidePaneHost. width_ carries the strip's width across: it is read from a visible bar before
 * that bar is zeroed or destroyed, and hidden_ makes an incoming bar start at width 0. Attach must
 * come first, as the calls that drive windows do nothing without a host. The tool bar is disabled
 * rather than destroyed while properties show, so its enabled state tells which bar is current.
 */
#include "ui/side_pane.h"

#include <algorithm>

#include "ui/property_protocol.h"
#include "ui/space_page.h"

// A null host is accepted and resets the width to 0. Template widths of 200 and 260 give a
// starting width of 270.
bool CSidePane::Attach(SidePaneHost* host) {
    host_ = host;
    // The Space page is wider than the other pages and does not shrink:
    // the strip starts wide enough for it, so that nothing of it is cut.
    width_ = host_ ? std::max(host_->TemplateWidth(kPagesTemplate), host_->TemplateWidth(space_page::kTemplateId)) + 10
                   : 0;
    return true;
}

bool CSidePane::ShowPartProperties(int templateId, CPart* part) {
    if (!host_) return false;
    if (host_->PropertyBarExists() && host_->PropertyBarPart() == part) return false;
    if (host_->SideBarExists()) {
        // The width must be read before it is set to 0. A hidden or disabled tool bar already
        // stands at 0, and reading it then would lose the remembered width.
        if (!hidden_ && host_->IsSideBarEnabled()) width_ = host_->SideBarWidth();
        host_->SetSideBarWidth(0);
        host_->PostRelayout();
        host_->EnableSideBar(false);
        host_->ShowSideBar(false);
    }
    if (host_->PropertyBarExists()) host_->DestroyPropertyBar();
    // On failure the tool bar is still disabled, which is what lets HidePartProperties go on to
    // enable it and give it its width again.
    if (!host_->CreatePropertyBar(templateId, part)) {
        // No page to show: the tool bar comes back rather than leaving the
        // strip empty.
        HidePartProperties();
        return false;
    }
    host_->SetPropertyBarWidth(hidden_ ? 0 : width_);
    propertiesShown_ = true;
    host_->RecalcLayout();
    return true;
}

bool CSidePane::HidePartProperties() {
    if (!host_) return false;
    if (host_->PropertyBarExists()) {
        if (!hidden_) width_ = host_->PropertyBarWidth();
        host_->DestroyPropertyBar();
    }
    if (host_->SideBarExists()) {
        // An enabled tool bar is already the current one, so there is nothing to switch and the
        // answer is false.
        if (host_->IsSideBarEnabled()) {
            propertiesShown_ = false;
            return false;
        }
        host_->EnableSideBar(true);
        host_->ShowSideBar(true);
        if (hidden_) {
            host_->SetSideBarWidth(0);
            host_->ShowSideBar(false);
        } else {
            host_->SetSideBarWidth(width_);
        }
    } else {
        // Reached when no tool bar exists yet. If it cannot be created the strip stays without
        // one, and the frame is laid out again around that.
        if (!host_->CreateSideBar()) {
            propertiesShown_ = false;
            host_->RecalcLayout();
            return false;
        }
        host_->SetSideBarWidth(hidden_ ? 0 : width_);
        if (hidden_) host_->ShowSideBar(false);
        host_->PostRelayout();
    }
    propertiesShown_ = false;
    host_->RepaintFrame();
    host_->RecalcLayout();
    return true;
}

void CSidePane::HidePartPropertiesFor(const void* part) {
    // The part is matched by address alone, so any pointer type serves and a part that is not on
    // show changes nothing.
    if (host_ && part && host_->PropertyBarExists() && host_->PropertyBarPart() == part) HidePartProperties();
}

bool CSidePane::RefreshPartProperties(const CPart* part) {
    if (!host_ || !host_->PropertyBarExists()) return false;
    // The write is skipped while an exchange runs, since it would start another one inside it; the
    // answer is still true because the bar exists.
    if (!property_protocol::IsExchangeRunning() && (!part || part == host_->PropertyBarPart()))
        host_->WritePropertyBar();
    return true;
}

void CSidePane::ToggleVisible() {
    if (!host_) return;
    // The flag flips first, so the branches after it test the new state: hiding stores the current
    // bar's width before zeroing it, and showing gives that width back.
    hidden_ = !hidden_;
    if (host_->SideBarExists() && host_->IsSideBarEnabled()) {
        if (hidden_) {
            width_ = host_->SideBarWidth();
            host_->SetSideBarWidth(0);
            host_->PostRelayout();
            host_->ShowSideBar(false);
        } else {
            host_->SetSideBarWidth(width_);
            host_->PostRelayout();
            host_->ShowSideBar(true);
        }
    } else if (host_->PropertyBarExists()) {
        if (hidden_) {
            width_ = host_->PropertyBarWidth();
            host_->SetPropertyBarWidth(0);
        } else {
            host_->SetPropertyBarWidth(width_);
        }
    }
    host_->RecalcLayout();
}

void CSidePane::TogglePage(int bit) {
    if (host_ && host_->SideBarExists()) host_->TogglePages(bit);
}

bool CSidePane::SetSpaceCircuit(CCircuit* design) {
    if (!host_ || !host_->SideBarExists()) return false;
    host_->BindSpaceCircuit(design);
    host_->PostRelayout();
    return true;
}

void CSidePane::RefreshPartsPane(CDocumentView* view) {
    if (host_ && host_->SideBarExists() && host_->PartsPageExists()) host_->RefreshPartsPage(view);
}

void CSidePane::RefreshSpacePage() {
    // The page is reset only while it is the active one.
    if (host_ && host_->SideBarExists() && host_->IsSpacePageActive()) host_->ResetSpacePage();
}

void CSidePane::SetModelsFolder(const std::string& path) {
    if (host_ && host_->SideBarExists()) host_->RootModelsPage(path);
}

void CSidePane::SelectModelsFile(const std::string& path) {
    if (host_ && host_->SideBarExists()) host_->SelectModelsItem(path);
}

void CSidePane::SetBlocksFolder(const std::string& path) {
    if (host_ && host_->SideBarExists()) host_->RootBlocksPage(path);
}

void CSidePane::SelectBlocksFile(const std::string& path) {
    if (host_ && host_->SideBarExists()) host_->SelectBlocksItem(path);
}

void CSidePane::ReloadFolders() {
    if (!host_ || !host_->SideBarExists()) return;
    // Rooting a page at its configured folder again is what reloads its tree; a page that does not
    // exist is passed over.
    if (host_->ModelsPageExists()) host_->RootModelsPage(host_->ModelsFolder());
    if (host_->BlocksPageExists()) host_->RootBlocksPage(host_->BlocksFolder());
}
