// The class records of the flowchart parts, referred to so that a program
// that loads designs carries them (core/class_links.h).
#include "core/class_links.h"
#include "programming/basic/basic_viewer.h"
#include "text/flow_meter_message.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_decision.h"
#include "programming/flowchart/flow_keys.h"
#include "programming/flowchart/flow_motor.h"
#include "programming/flowchart/flow_output.h"
#include "programming/flowchart/flow_ports.h"
#include "programming/flowchart/flow_read_write.h"
#include "programming/flowchart/flow_serial.h"
#include "programming/flowchart/flow_sound.h"
#include "programming/flowchart/flow_start.h"
#include "programming/flowchart/flow_subroutine.h"
#include "programming/flowchart/flow_variable_tests.h"
#include "programming/flowchart/flow_variables.h"
#include "programming/flowchart/flow_viewers.h"

// Naming each class's record makes this function depend on the code that defines it. A linker
// taking objects from a static library leaves out those that nothing refers to, and a class known
// only by the name in a design file could be lost that way. A new flowchart part class therefore
// needs an entry here and the include that declares it. Calling the function more than once does
// no harm, as it only stores a pointer.
void LinkFlowchartClasses() {
    // Only the references count: no code here reads the entries, so their order and grouping have
    // no effect. Being static, the array outlives the call and is not rebuilt by a later one.
    static const CRuntimeClass* const records[] = {
        RUNTIME_CLASS(CFlowMeterMessage), RUNTIME_CLASS(CFlowStartButton), RUNTIME_CLASS(CFlowRecordButton),
        RUNTIME_CLASS(CFlowSubmitButton), RUNTIME_CLASS(CFlowMoreArrow),   RUNTIME_CLASS(CFlowObject),
        RUNTIME_CLASS(CFlowStart),        RUNTIME_CLASS(CFlowWait),        RUNTIME_CLASS(CFlowBeep),
        RUNTIME_CLASS(CFlowStop),
        RUNTIME_CLASS(CFlowGoSub),        RUNTIME_CLASS(CFlowSubStart),    RUNTIME_CLASS(CFlowReturn),
        RUNTIME_CLASS(CFlowViewer),       RUNTIME_CLASS(CMonitor),         RUNTIME_CLASS(CWriteBox),
        RUNTIME_CLASS(CInputBox),         RUNTIME_CLASS(CFlowRead),        RUNTIME_CLASS(CFlowWrite),
        RUNTIME_CLASS(CFlowDecision),     RUNTIME_CLASS(CFlowVariable),    RUNTIME_CLASS(CFlowIncrement),
        RUNTIME_CLASS(CFlowXanal),        RUNTIME_CLASS(CFlowOutput),      RUNTIME_CLASS(CFlowMotor),
        RUNTIME_CLASS(CFlowCheckVar),     RUNTIME_CLASS(CFlowTestBit),
        RUNTIME_CLASS(CFlowReadInput),    RUNTIME_CLASS(CFlowWriteOutput), RUNTIME_CLASS(CFlowSound),
        RUNTIME_CLASS(CFlowRandom),       RUNTIME_CLASS(CFlowSend),        RUNTIME_CLASS(CFlowReceive),
        RUNTIME_CLASS(CPBasicViewer),
    };
    // Stored through a volatile pointer, so that an optimising build keeps
    // the references (and with them the classes) in the program.
    const CRuntimeClass* const* volatile keep = records;
    (void)keep;
}
