/*
 * Parses wx XRC resource files with libxml2 into flat PageTemplate records. ReadTemplateFolder
 * lists and sorts a folder's .xrc files and passes each to ReadTemplateFile, which turns a
 * root-level object into one page and lets ReadControls walk the tree beneath it. Text and
 * attributes are copied into std::string as they are read, so no record points into the XML tree,
 * which is freed when ReadTemplateFile returns. Id 0 stands for "no numeric name" throughout:
 * Number yields it, Find refuses it and the folder reader drops such pages.
 */
#include "ui/page_templates.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>
#include <string_view>

namespace {

std::string_view NameOf(const xmlNode* n) { return reinterpret_cast<const char*>(n->name); }

// xmlGetProp returns an allocated copy that the caller must free. A missing attribute and an empty
// one both come back as an empty string.
std::string Attribute(const xmlNode* n, const char* name) {
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// The content is the joined text of the node and its descendants, with white space kept, so a
// padded " 0 " does not equal "0".
std::string Text(const xmlNode* n) {
    xmlChar* v = xmlNodeGetContent(n);
    if (!v) return {};
    std::string s(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return s;
}

// The first child element called `name`.
const xmlNode* Child(const xmlNode* n, std::string_view name) {
    for (const xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && NameOf(c) == name) return c;
    return nullptr;
}

// A whole decimal number, or 0 (no id).
int Number(std::string_view s) {
    int v = 0;
    // from_chars stops at the first character that is no digit, so the end check turns "12a" into
    // 0; an overflowing number sets ec and gives 0 too, and "-5" fails the v > 0 test.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && end == s.data() + s.size() && v > 0 ? v : 0;
}

// "x,yd" in dialog units; false when the text is not of that form.
bool Pair(std::string s, int& a, int& b) {
    if (s.empty() || s.back() != 'd') return false;
    // One 'd' closes the whole pair and is dropped once: "4,14d" becomes "4,14" and splits into 4
    // and 14, while "4d,14d" fails because the first half is not all number.
    s.pop_back();
    const size_t comma = s.find(',');
    if (comma == std::string::npos) return false;
    const std::string_view first(s.data(), comma), second(s.data() + comma + 1, s.size() - comma - 1);
    auto r1 = std::from_chars(first.data(), first.data() + first.size(), a);
    auto r2 = std::from_chars(second.data(), second.data() + second.size(), b);
    return r1.ec == std::errc() && r2.ec == std::errc() && r1.ptr == first.data() + first.size() &&
           r2.ptr == second.data() + second.size();
}

// Walks depth first and appends a control before its descendants, which gives the flat list its
// file order. Nesting is not recorded.
void ReadControls(const xmlNode* parent, PageTemplate& page) {
    for (const xmlNode* n = parent->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        if (NameOf(n) != "object") continue;
        const std::string cls = Attribute(n, "class");
        // Sizer items carry their window one level down.
        if (cls == "sizeritem" || cls.find("Sizer") != std::string::npos) {
            // This sizer draws a captioned box of its own, so it is listed as a group ahead of the
            // controls inside it. Its name is not read: the entry keeps id 0 and Find cannot
            // return it.
            if (cls == "wxStaticBoxSizer") {
                TemplateControl group;
                group.xrcClass = cls;
                group.kind = TemplateControlKind::kGroup;
                if (const xmlNode* l = Child(n, "label")) group.label = Text(l);
                page.controls.push_back(group);
            }
            ReadControls(n, page);
            continue;
        }
        TemplateControl c;
        c.id = Number(Attribute(n, "name"));
        c.xrcClass = cls;
        // The kind taken from the class is provisional, since the id test after it may replace it:
        // a wxCheckBox named 46010 ends as kGroup.
        c.kind = KindOfXrcClass(cls);
        // The group band holds group boxes whatever stands in their place.
        if (c.id >= 46000 && c.id <= 46999) c.kind = TemplateControlKind::kGroup;
        if (const xmlNode* l = Child(n, "label")) c.label = Text(l);
        // Only the exact text "0" sets the marker; without an <enabled> child it stays false.
        if (const xmlNode* e = Child(n, "enabled")) c.marker = Text(e) == "0";
        int x = 0, y = 0, w = 0, h = 0;
        const xmlNode* pos = Child(n, "pos");
        const xmlNode* size = Child(n, "size");
        // Position and size must both parse, or the rectangle stays as constructed. "4,4d" with
        // "50,14d" gives left 4, top 4, right 54, bottom 18.
        if (pos && size && Pair(Text(pos), x, y) && Pair(Text(size), w, h)) c.rect = CRect(x, y, x + w, y + h);
        page.controls.push_back(c);
        ReadControls(n, page);
    }
}

}  // namespace

// Returns the first match in file order. The pointer leads into the controls vector, so it holds
// only until that vector changes or the page goes away. Ids of 0 are refused because many unnamed
// controls may share that value.
const TemplateControl* PageTemplate::Find(int controlId) const {
    if (controlId <= 0) return nullptr;
    for (const TemplateControl& c : controls)
        if (c.id == controlId) return &c;
    return nullptr;
}

// Names are compared whole and case-sensitively; a class not listed here becomes kOther.
TemplateControlKind KindOfXrcClass(const std::string& cls) {
    if (cls == "wxTextCtrl") return TemplateControlKind::kEdit;
    if (cls == "wxStaticText" || cls == "wxStaticBitmap") return TemplateControlKind::kStatic;
    if (cls == "wxButton" || cls == "wxBitmapButton") return TemplateControlKind::kButton;
    if (cls == "wxCheckBox") return TemplateControlKind::kCheck;
    if (cls == "wxRadioButton") return TemplateControlKind::kRadio;
    if (cls == "wxComboBox" || cls == "wxChoice" || cls == "wxListBox" || cls == "wxBitmapComboBox")
        return TemplateControlKind::kList;
    if (cls == "wxStaticBox") return TemplateControlKind::kGroup;
    return TemplateControlKind::kOther;
}

bool ReadTemplateFile(const std::string& path, std::vector<PageTemplate>& out, std::string* error) {
    // The smart pointer frees the tree on each return path. The options forbid network access and
    // keep libxml2 from printing, so a failure is told through `error` alone.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING), xmlFreeDoc);
    if (!doc) {
        if (error) *error = path + ": not readable or not well-formed";
        return false;
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root || NameOf(root) != "resource") {
        if (error) *error = path + ": no <resource> element";
        return false;
    }
    for (const xmlNode* n = root->children; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE || NameOf(n) != "object") continue;
        PageTemplate page;
        page.name = Attribute(n, "name");
        page.id = Number(page.name);
        page.xrcClass = Attribute(n, "class");
        page.file = path;
        // from_chars leaves its target alone when it finds no number, so a size without digits
        // keeps the default 0.
        if (const xmlNode* size = Child(n, "size")) Pair(Text(size), page.width, page.height);
        if (const xmlNode* font = Child(n, "font")) {
            page.hasFont = true;
            if (const xmlNode* face = Child(font, "face")) page.fontFace = Text(face);
            if (const xmlNode* size = Child(font, "size")) page.fontSize = Number(Text(size));
        }
        ReadControls(n, page);
        out.push_back(std::move(page));
    }
    return true;
}

bool ReadTemplateFolder(const std::string& folder, std::map<int, PageTemplate>& out, std::string* error) {
    std::vector<std::string> files;
    std::error_code ec;
    // When the folder cannot be opened, the constructor sets ec and yields an end iterator, so the
    // loop is skipped and the test after it reports the failure. The extension match is
    // case-sensitive.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.path().extension() == ".xrc") files.push_back(entry.path().string());
    if (ec) {
        if (error) *error = folder + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting makes the file named in an error the same on each
    // run.
    std::sort(files.begin(), files.end());
    for (const std::string& f : files) {
        std::vector<PageTemplate> pages;
        // The first bad file ends the read, but pages added from earlier files stay in `out`.
        if (!ReadTemplateFile(f, pages, error)) return false;
        for (PageTemplate& p : pages) {
            if (p.id == 0) continue;
            // The check also catches an id repeated within one file and one that was in `out`
            // before the call.
            if (out.count(p.id)) {
                if (error) *error = f + ": template " + std::to_string(p.id) + " is also in " + out[p.id].file;
                return false;
            }
            out.emplace(p.id, std::move(p));
        }
    }
    return true;
}
