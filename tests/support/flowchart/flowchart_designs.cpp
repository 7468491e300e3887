#include "support/flowchart/flowchart_designs.h"

#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_start.h"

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
