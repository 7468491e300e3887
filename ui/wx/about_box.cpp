/*
 * Fills the home dialog and turns the user's button press into a result. The constructor binds the
 * start buttons to Choose, which stores the result and ends the modal loop, so the caller reads
 * Result() once the dialog has closed. OnInitDialog looks up each control by its resource name and
 * fills it from the string table, the picture folder and the two page paths; a control that is not
 * found is skipped.
 */
#include "ui/wx/about_box.h"

#include <wx/button.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "platform/string_table.h"
#include "ui/wx/hyperlink.h"
#include "ui/wx/wx_bitmaps.h"

namespace {
constexpr int kIdsAppTitle = 57344;
constexpr int kIdsVersion = 37010;
constexpr int kIdsBuild = 37005;
constexpr int kIdsLicenceTip = 61218;
constexpr int kPicture = 654;

wxString Wx(const std::string& text) { return wxString::FromUTF8(text.c_str()); }
}  // namespace

CAboutBox::CAboutBox(wxWindow* parent, bool designActive, const std::string& licencePage, const std::string& helpPage)
    : CCenteredDialog(parent, "AboutBox"), designActive_(designActive), licencePage_(licencePage), helpPage_(helpPage) {
    if (!Ok()) return;
    const std::pair<const char*, int> buttons[] = {
        {"button_38372", kNewDesign}, {"button_38369", kExampleModels}, {"button_38368", kQuickstart}};
    for (const auto& [name, choice] : buttons)
        if (wxWindow* button = FindWindow(XRCID(name))) {
            // Before C++20 a lambda cannot portably capture a structured binding, so the value
            // goes through a plain variable, held by copy as the array is gone when the click
            // comes.
            const int c = choice;
            button->Bind(wxEVT_BUTTON, [this, c](wxCommandEvent&) { Choose(c); });
        }
}

void CAboutBox::Choose(int choice) {
    // With a design open each button means no more than closing: kExampleModels (3) is stored as
    // kNothing (0).
    result_ = designActive_ ? kNothing : choice;
    EndModal(wxID_OK);
}

bool CAboutBox::OnInitDialog() {
    const std::string title = LoadStringResource(kIdsAppTitle) + " " + LoadStringResource(kIdsVersion);
    if (auto* line = dynamic_cast<wxStaticText*>(FindWindow(XRCID("title_38344")))) {
        wxFont font = GetFont();
        // A width of 0 lets wxWidgets choose the width that suits the height of 16 pixels.
        font.SetPixelSize(wxSize(0, 16));
        font.SetWeight(wxFONTWEIGHT_BOLD);
        line->SetFont(font);
        line->SetLabel(Wx(title));
    }
    SetTitle(Wx("About " + title));
    if (auto* picture = dynamic_cast<wxStaticBitmap*>(FindWindow(XRCID("picture_464")))) {
        wxImage image;
        if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
        const wxString file = Wx(UiResourcePath("ui/bitmaps/" + std::to_string(kPicture) + ".png"));
        // The existence test comes first because LoadFile reports an error for a missing file;
        // without a picture the control stays as the resource made it.
        if (wxFileExists(file) && image.LoadFile(file, wxBITMAP_TYPE_PNG)) picture->SetBitmap(wxBitmap(image));
    }
    if (auto* build = dynamic_cast<wxStaticText*>(FindWindow(XRCID("build_38371"))))
        build->SetLabel(Wx("Build " + LoadStringResource(kIdsBuild)));
    if (wxWindow* placeholder = FindWindow(XRCID("link_38374"))) {
        // Without a licence page licence_ stays null, so users of LicenceLink() must allow for
        // that.
        if (licencePage_.empty()) {
            placeholder->Hide();
        } else {
            licence_ = CHyperLink::ReplaceStatic(placeholder, licencePage_);
            licence_->SetTooltipText(LoadStringResource(kIdsLicenceTip));
            licence_->SetUnderline(false);
        }
    }
    if (wxWindow* placeholder = FindWindow(XRCID("link_38359"))) {
        help_ = CHyperLink::ReplaceStatic(placeholder, helpPage_);
        help_->SetUnderline(false);
    }
    if (designActive_) {
        if (wxWindow* blank = FindWindow(XRCID("button_38372"))) blank->Hide();
        if (wxWindow* quick = FindWindow(XRCID("button_38368"))) quick->Hide();
        // The examples button serves as "OK": its click still goes to Choose, which gives kNothing
        // while a design is open.
        if (auto* examples = dynamic_cast<wxButton*>(FindWindow(XRCID("button_38369")))) examples->SetLabel("OK");
    }
    return CCenteredDialog::OnInitDialog();
}
