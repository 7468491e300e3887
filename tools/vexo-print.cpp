// Prints a design through the program's print loop into a PDF file, as
// the print command does with "Print to File": A4 at 300 dots per inch,
// the design view's pages (the view is 800 x 600 pixels, never shown). The
// whole design is printed: a design too large for a page at the smallest
// scale goes on pages across and then down.
//
//   vexo-print DESIGN OUT.pdf
//
// Standard output gets the number of pages. Exit codes: 0 written, 1 the
// design could not be read or printed, or the PDF or standard output not
// written, 2 usage.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/vexo_doc.h"
#include "platform/tool_output.h"
#include "shell/view_print.h"
#include "shell/view_window.h"
#include "shell/vexo_view.h"

namespace {

constexpr const char* kUsage = "usage: vexo-print DESIGN OUT.pdf\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

// A window of a view that is never shown but has a client area.
class SizedWindow : public ViewWindow {
public:
    CSize GetClientSize() const override { return CSize(800, 600); }
};

int Run(int argc, char** argv) {
    if (AnswerHelp(argc, argv, kUsage)) return 0;
    std::string in, out;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (!a.empty() && a[0] == '-') return Usage();
        if (in.empty()) in = a;
        else if (out.empty()) out = a;
        else return Usage();
    }
    if (in.empty() || out.empty()) return Usage();

    // The document's own message says why a design could not be read,
    // in one line in the tool's name.
    ToolUiService ui("vexo-print");
    ServiceScope services(&ui);
    CVexoDoc document;
    if (!document.OnOpenDocument(in)) {
        if (!ui.Shown()) std::fprintf(stderr, "vexo-print: cannot read %s\n", in.c_str());
        return 1;
    }
    SizedWindow window;
    int pages = 0;
    std::string reason;
    {
        CVexoView view(&window);
        view.SetDocument(&document);
        document.AddView(&view);
        // The view leaves the document also when printing raises.
        struct Detach {
            CVexoDoc& document;
            CVexoView& view;
            ~Detach() { document.RemoveView(&view); }
        } detach{document, view};
        view.OnUpdate(1);
        pages = PrintToPdf(view, PageSetup(), out, &reason);
    }
    if (pages < 0) {
        std::fprintf(stderr, "vexo-print: %s\n", reason.c_str());
        return 1;
    }
    std::printf("%d\n", pages);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("vexo-print", 1, 1, [&] { return Run(argc, argv); });
}
