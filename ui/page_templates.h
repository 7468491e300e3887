// The dialog and property-page templates (resources/ui/*.xrc) as plain
// data, read without a toolkit: which templates a file holds and, for each,
// its controls by numeric id with their kind, caption, rectangle in dialog
// units and placeholder marker. The desktop builds its windows from the
// same files through wx's XRC loader; this reader serves the checks that
// every part's page exists and holds what the part uses.
//
// The form of a template: a root object named by the template id (a
// number), children named by control id (XRC takes a number as the id),
// positions and sizes in dialog units ("4,4d"), `<enabled>0</enabled>` as
// the placeholder marker. Children without a numeric name (labels) are
// kept with id 0.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/geometry.h"

enum class TemplateControlKind {
    kEdit,    // wxTextCtrl: an edit, or a number-box placeholder
    kStatic,  // wxStaticText, wxStaticBitmap
    kButton,  // wxButton, wxBitmapButton
    kCheck,   // wxCheckBox
    kRadio,   // wxRadioButton
    kList,    // wxComboBox, wxChoice, wxListBox, wxBitmapComboBox
    kGroup,   // wxStaticBox: a group-box placeholder
    kOther,
};

struct TemplateControl {
    int id = 0;                  // 0 for a control without a numeric name
    std::string xrcClass;        // "wxTextCtrl", ...
    TemplateControlKind kind = TemplateControlKind::kOther;
    std::string label;
    bool marker = false;         // <enabled>0</enabled>
    CRect rect;                  // dialog units; empty when not given
};

struct PageTemplate {
    int id = 0;
    std::string name;            // the root's name as written
    std::string xrcClass;        // "wxPanel", "wxDialog"
    std::string file;            // the file it came from
    int width = 0, height = 0;   // dialog units, 0 when not given
    bool hasFont = false;
    std::string fontFace;
    int fontSize = 0;
    std::vector<TemplateControl> controls;  // every descendant, in file order

    const TemplateControl* Find(int controlId) const;
    bool Has(int controlId) const { return Find(controlId) != nullptr; }
};

// The kind of an XRC class name.
TemplateControlKind KindOfXrcClass(const std::string& xrcClass);

// Reads the templates of one XRC file into `out` (appended). Roots whose
// name is not a number are read with id 0. False with `error` set when the
// file cannot be read or is not well-formed XML.
bool ReadTemplateFile(const std::string& path, std::vector<PageTemplate>& out, std::string* error);

// Every template with a numeric id in the *.xrc files of a folder, by id.
// False with `error` set when a file cannot be read or an id repeats.
bool ReadTemplateFolder(const std::string& folder, std::map<int, PageTemplate>& out, std::string* error);
