// Loads a design and writes its SPICE netlist, as the program's "Save As
// Spice Netlist" command does, with the model library nom.lib beside it
// (unless a file of that name is there already).
//
//   vexo-spice DESIGN OUT.cir
//
// The netlist runs in ngspice's PSpice mode: ngspice -D ngbehavior=ps -b.
// Exit codes: 0 written, 1 the design could not be read or the netlist or
// its library not written, 2 usage.
#include <cstdio>
#include <string>
#include <string_view>

#include "app/vexo_doc.h"
#include "platform/tool_output.h"

namespace {

constexpr const char* kUsage = "usage: vexo-spice DESIGN OUT.cir\n";

int Usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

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
    ToolUiService ui("vexo-spice");
    ServiceScope services(&ui);
    CVexoDoc document;
    if (!document.OnOpenDocument(in)) {
        if (!ui.Shown()) std::fprintf(stderr, "vexo-spice: cannot read %s\n", in.c_str());
        return 1;
    }
    std::string reason;
    if (!document.SaveSpiceNetlist(out, &reason)) {
        std::fprintf(stderr, "vexo-spice: %s\n", reason.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    PrepareToolOutput();
    return RunTool("vexo-spice", 1, 1, [&] { return Run(argc, argv); });
}
