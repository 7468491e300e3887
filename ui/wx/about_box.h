// Dialog 100, the home box: the program's title and build, a link to the
// licence and one to the help pages, and the buttons that start the
// user's work (a blank model, the example models, the quickstart). With a
// design open only one button shows, "OK".
#pragma once

#include <string>

#include "ui/wx/centered_dialog.h"

class CHyperLink;

class CAboutBox : public CCenteredDialog {
public:
    // What the caller does next.
    enum Result { kNothing = 0, kNewDesign = 1, kQuickstart = 2, kExampleModels = 3 };

    // `licencePage` empty: the licence link is hidden.
    CAboutBox(wxWindow* parent, bool designActive, const std::string& licencePage, const std::string& helpPage);
    int Result() const { return result_; }
    CHyperLink* LicenceLink() const { return licence_; }
    CHyperLink* HelpLink() const { return help_; }

protected:
    bool OnInitDialog() override;

private:
    void Choose(int choice);

    bool designActive_;
    std::string licencePage_;
    std::string helpPage_;
    int result_ = kNothing;
    CHyperLink* licence_ = nullptr;
    CHyperLink* help_ = nullptr;
};
