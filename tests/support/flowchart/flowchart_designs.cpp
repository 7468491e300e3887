/*
 * Builds small flowcharts by placing a head and then chaining blocks below it, each wired to the
 * exit before it. Settings are made on the blocks as they are laid out, captions are refreshed
 * after the settings they show, and the flowcharts are checked only when complete. Subroutine
 * calls and text parts find their partners by name, so those strings must agree.
 */
#include "support/flowchart/flowchart_designs.h"

#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_read_write.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"
#include "programming/flowchart/flow_viewers.h"

StartWaitStop BuildStartWaitStop(double rate, double seconds) {
    StartWaitStop f;
    f.design = NewElectronicDesign();
    f.design->sampleRate = rate;
    FlowchartLayout layout(*f.design);
    f.start = layout.Head(new CFlowStart, CPoint(200, 120));
    auto* wait = new CFlowWait;
    wait->value.SetMantissa(seconds, 4);
    f.wait = layout.Next(wait);
    f.wait->UpdateCaption();
    f.stop = layout.Next(new CFlowStop);
    f.start->CheckFlowchart();
    return f;
}

SharedSubroutine BuildSharedSubroutine(double rate, double seconds) {
    SharedSubroutine s;
    s.design = NewElectronicDesign();
    s.design->SetTitle("Two flowcharts share a subroutine");
    s.design->sampleRate = rate;
    FlowchartLayout layout(*s.design);

    s.first = layout.Head(new CFlowStart, CPoint(120, 100));
    s.firstCall = layout.Next(new CFlowGoSub);
    // Must equal the name given to the subroutine's start further down; the second call uses it
    // too.
    s.firstCall->name = "Shared";
    s.firstCall->UpdateCaption();
    s.firstWrite = layout.Next(new CFlowWrite);
    // Text mode makes "done" the words to write; the echo block below keeps the default mode and
    // writes the number `n`.
    s.firstWrite->writeMode = kWriteText;
    s.firstWrite->modeText = "text";
    s.firstWrite->name = "done";
    s.firstWrite->UpdateCaption();
    s.firstStop = layout.Next(new CFlowStop);

    // Head moves the cursor to the new column, so one layout serves all four flowcharts without
    // wiring one to the next.
    s.second = layout.Head(new CFlowStart, CPoint(280, 100));
    s.secondCall = layout.Next(new CFlowGoSub);
    s.secondCall->name = "Shared";
    s.secondCall->UpdateCaption();
    s.secondStop = layout.Next(new CFlowStop);

    s.sub = layout.Head(new CFlowSubStart, CPoint(440, 100));
    s.sub->name = "Shared";
    auto* wait = new CFlowWait;
    wait->value.SetMantissa(seconds, 4);
    layout.Next(wait)->UpdateCaption();
    layout.Next(new CFlowReturn);
    s.sub->UpdateCaption();  // wired: its body checks clean

    s.reader = layout.Head(new CFlowStart, CPoint(600, 100));
    s.read = layout.Next(new CFlowRead);
    s.read->name = "n";
    s.read->UpdateCaption();
    auto* echo = layout.Next(new CFlowWrite);
    echo->name = "n";
    echo->UpdateCaption();
    layout.Next(new CFlowStop);

    // Each text part is bound after its flowchart name is set; the monitor and write box follow
    // the first flowchart, the input box the reader.
    s.monitor = AddTextPart(*s.design, new CMonitor, CRect(60, 300, 260, 420));
    s.monitor->flowchartName = s.first->name;
    s.monitor->previousName = s.monitor->flowchartName;
    s.monitor->Rebind();
    s.writeBox = AddTextPart(*s.design, new CWriteBox, CRect(300, 300, 440, 400));
    s.writeBox->flowchartName = s.first->name;
    s.writeBox->Rebind();
    s.inputBox = AddTextPart(*s.design, new CInputBox, CRect(560, 300, 680, 320));
    s.inputBox->flowchartName = s.reader->name;
    s.inputBox->Rebind();

    // The shared body is checked before the two flowcharts that call it.
    s.sub->CheckBody();
    s.first->CheckFlowchart();
    s.second->CheckFlowchart();
    s.reader->CheckFlowchart();
    return s;
}
