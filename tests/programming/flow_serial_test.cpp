// The send and receive blocks: which receive blocks a packet reaches and
// when, with and without chips; the packet on the send pin read back by a
// serial decoder of the test's own; captions, pages, stored forms and the
// serout and serin statements.
#include <vector>

#include "../support/core/fake_property_page.h"
#include "core/headless_run.h"
#include "flowchart_fixture.h"
#include "programming/chip/chip.h"
#include "programming/flowchart/flow_blocks.h"
#include "programming/flowchart/flow_serial.h"
#include "programming/flowchart/flow_sound.h"
#include "programming/flowchart/flow_start.h"
#include "support/flowchart/chip_io_designs.h"

namespace {

using namespace flowchart_test;
using KX_CHIP::CChip;

// Holds two separate flowcharts in one design, a sender head and a receiver head, because a packet
// goes only to receive blocks of another flowchart. The early tests drive single blocks by hand,
// with Execute to start a send and AfterSolve to move it on a step. The paired-chip tests further
// down build their own designs and run them through HeadlessRun.
class FlowSerialTest : public FlowchartTest {
protected:
    void SetUp() override {
        FlowchartTest::SetUp();
        sender = Add(new CFlowStart);
        receiver = Add(new CFlowStart);
    }
    // A fresh send block has both the variable and the digital port switched on, so the digital
    // flag is cleared here to leave a packet of one value. The variable is added to the sender's
    // table before it is given its value.
    CFlowSend* Send(const std::string& variable, int value) {
        auto* send = Add(new CFlowSend);
        send->SetStart(sender);
        send->sendDigital = 0;
        send->name = variable;
        sender->AddVariable(variable);
        sender->SetVariable(variable, value);
        return send;
    }
    // A receive block of the other flowchart, waiting when `waiting`.
    CFlowReceive* Receive(bool waiting) {
        auto* r = Add(new CFlowReceive);
        r->SetStart(receiver);
        if (waiting) Wait(*r);
        return r;
    }
    // Puts the block by hand into the state a trigger would leave it in, so no steps have to run.
    // Execute also resets the variables of the block's flowchart, so any value a test needs there
    // has to be set after this call.
    static void Wait(CFlowReceive& r) {
        r.Execute();
        r.active = 1;
        r.countdown = 10;
    }
    // The chip belongs to a flowchart through its name alone: flowchartName has to equal the
    // head's name, and changing it later releases the chip again.
    CChip* SerialChip(CFlowStart* head, const std::string& type = "PICAXE28") {
        auto* chip = new CChip;
        chip->typeName = type;
        Add(chip)->flowchartName = head->name;
        chip->GetModel()->SetSerialMode(true, chip->FullScale());
        return chip;
    }
    // Lists the values in address order: the variable, the digital port, then the four analog
    // inputs. A slot the packet did not fill shows as 0.
    std::vector<int> Received() const {
        std::vector<int> v;
        for (const char* n : {"x", "rpins", "r_ain0", "r_ain1", "r_ain2", "r_ain3"}) v.push_back(receiver->FindVariableValue(n));
        return v;
    }
    CFlowStart* sender = nullptr;
    CFlowStart* receiver = nullptr;
};

TEST_F(FlowSerialTest, WithoutChipsAWaitingReceiverGetsThePacketOneStepAfterTheSend) {
    CFlowSend* send = Send("x", 42);
    CFlowReceive* waiting = Receive(true);
    CFlowReceive* late = Receive(false);
    // A receive block of the sender's own flowchart is not chosen.
    auto* own = Add(new CFlowReceive);
    own->SetStart(sender);
    Wait(*own);  // its flowchart's x starts at 0 again
    // Waiting on the sender's own block has just cleared x, and without this line the packet would
    // carry 0 instead of 42.
    sender->SetVariable("x", 42);
    // Execute chooses the receivers and marks them armed; the values arrive only in AfterSolve. A
    // block that starts to wait between the two calls therefore misses the packet.
    send->Execute();
    EXPECT_EQ(send->status, kFlowOk);
    EXPECT_EQ(send->sending, 1);
    EXPECT_EQ(waiting->armed, 1);
    EXPECT_EQ(own->armed, 0);
    // The late block starts waiting after the packet went out.
    Wait(*late);
    send->AfterSolve();
    EXPECT_EQ(send->sending, 0);
    EXPECT_EQ(waiting->received, 1);
    // Only x was in the packet, so the other five names keep their 0.
    EXPECT_EQ(Received(), (std::vector<int>{42, 0, 0, 0, 0, 0}));
    EXPECT_EQ(late->received, 0);
    EXPECT_EQ(own->received, 0);
    // A slot of -1 is empty. Delivery clears them all, so nothing of this packet is left for the
    // next one.
    for (int v : send->sendValues) EXPECT_EQ(v, -1);
    // The waiting block then runs out its time and clears the mark.
    for (int k = 0; k < 12 && waiting->received; ++k) StepWithInput(*waiting, 0.0);
    // The countdown was set to 10, so the 12 steps allowed above are enough for the mark to clear.
    EXPECT_EQ(waiting->received, 0);
    // The late one keeps waiting: its countdown does not run down.
    const int before = late->countdown;
    // Without a received packet the countdown is held, which keeps the block waiting for as long
    // as it takes.
    for (int k = 0; k < 5; ++k) StepWithInput(*late, 0.0);
    EXPECT_EQ(late->countdown, before);
}

TEST_F(FlowSerialTest, ReceiversAreChosenOnlyInTheSendersSituation) {
    CFlowSend* send = Send("x", 7);
    SerialChip(sender);
    CFlowReceive* chipless = Receive(true);
    // The sender has a chip with serial on; the receiver has none.
    send->Execute();
    // A sender with a serial chip sends whether or not anything listens, so sending is 1 although
    // no receiver was armed.
    EXPECT_EQ(send->sending, 1);
    EXPECT_EQ(chipless->armed, 0);
    // A one-value packet takes 20 steps, so 30 calls go well past the point where a delivery would
    // have happened.
    for (int k = 0; k < 30; ++k) send->AfterSolve();
    EXPECT_EQ(chipless->received, 0);
    // A sender without a chip sends no digital or analog values.
    auto* plain = Add(new CFlowSend);
    // This block hangs on the receiver's head, which has no chip, and still has the digital flag
    // of a fresh block.
    plain->SetStart(receiver);
    plain->Execute();
    EXPECT_EQ(plain->sending, 0);
    // A value above the range is refused and nothing is sent.
    design->chipSettingFirst = 100;
    // The range now ends at 100, so 200 is out of it. The refusal shows in the block's status, and
    // sending stays 0.
    sender->SetVariable("x", 200);
    send->Abort();
    send->Execute();
    EXPECT_EQ(send->status, kFlowSerialVariableRange);
    EXPECT_EQ(send->sending, 0);
}

TEST_F(FlowSerialTest, OnAChipTheSendBlockRunsItsTimeAndThePackets) {
    design->sampleRate = 100.0;
    design->chipSettingDouble = 0.2;
    auto* send = Add(new CFlowSend);
    send->SetStart(sender);
    // With no chip the duration is just the 0.2 s from the chip setting; no packet time is added.
    EXPECT_DOUBLE_EQ(send->GetDuration(), 0.2);
    SerialChip(sender);
    // The chip is found again as the block triggers.
    send->GetInputTerminal()->SetValue(5.0);
    // With a serial chip the steps of the packet are added, turned into seconds by the sample
    // rate. Without full animation that is 20 steps, the time of one address and value pair, even
    // though two values are switched on: 0.2 + 0.2 = 0.4 s.
    EXPECT_DOUBLE_EQ(send->GetDuration(), 0.2 + 20 / 100.0);
    send->animateFull = 1;
    send->sendAnalog = 1;
    // Full animation counts 20 steps for each value plus one more pair: variable, digital port and
    // four analog inputs make 6, and (6 + 1) * 20 = 140 steps.
    EXPECT_DOUBLE_EQ(send->GetDuration(), 0.2 + 140 / 100.0);
    send->sendVariable = 0;
    send->analogCount.SetValue(2);
    // The digital port and two analog inputs make 3 values, so (3 + 1) * 20 = 80 steps.
    EXPECT_DOUBLE_EQ(send->GetDuration(), 0.2 + 80 / 100.0);
}

TEST_F(FlowSerialTest, MoreThanAHundredWaitingReceiversAreAllServed) {
    CFlowSend* send = Send("x", 9);
    std::vector<CFlowReceive*> all;
    // All 130 blocks share one head, so each has to be checked by its own received mark; the
    // variable x would look right after a single delivery.
    for (int k = 0; k < 130; ++k) all.push_back(Receive(true));
    send->Execute();
    send->AfterSolve();
    for (CFlowReceive* r : all) EXPECT_EQ(r->received, 1);
}

// Reads a line sampled once a step as a serial line: idle high, a low
// start bit, eight data bits least significant first, a high stop bit.
std::vector<int> DecodeSerial(const std::vector<double>& volts, double threshold) {
    std::vector<int> bytes;
    // Starts at 1 because a start bit is recognised by the fall from the sample before it.
    size_t i = 1;
    // The stop bit lies at i + 9, so this bound keeps every read of a frame inside the vector. A
    // frame cut off by the end of the recording is dropped.
    while (i + 9 < volts.size()) {
        if (!(volts[i - 1] > threshold && volts[i] < threshold)) {
            ++i;
            continue;
        }
        int byte = 0;
        // Bit b lies b + 1 samples after the start bit. For the byte 1 the samples read low, high,
        // seven lows, high: only b = 0 is set.
        for (int b = 0; b < 8; ++b)
            if (volts[i + 1 + static_cast<size_t>(b)] > threshold) byte |= 1 << b;
        if (volts[i + 9] < threshold) break;  // no stop bit: not a frame
        bytes.push_back(byte);
        // Moves to the sample after the stop bit. The high stop bit is then at i - 1, so a start
        // bit that follows directly is still seen as a fall.
        i += 10;
    }
    return bytes;
}

// Steps count from 1, and -1 means the event did not occur. The line holds one voltage for each
// completed step, which is the one sample per bit that DecodeSerial expects.
struct PairRun {
    int sendTrigger = -1;
    int delivered = -1;
    int sendLit = 0;
    std::vector<double> line;
};

// Runs both flowcharts together, one step at a time, and records the sender chip's last output
// terminal, which is the serial line. A step that does not complete ends the run early, so the
// line can be shorter than asked.
PairRun RunPair(SerialPair& p, int steps) {
    PairRun r;
    HeadlessRun run(*p.design);
    p.senderHead->Start();
    p.receiverHead->Start();
    CTerminal* pin = p.sender->OutputTerminals().back();
    for (int step = 1; step <= steps; ++step) {
        if (run.Run(1) != 1) break;
        r.line.push_back(pin->Value());
        if (p.send->displayState == kFlowLit) {
            ++r.sendLit;
            // Only the first lit step counts as the trigger, while sendLit goes on counting.
            if (r.sendTrigger < 0) r.sendTrigger = step;
        }
        // The received mark is cleared again when the receive block runs out, so the step is noted
        // the first time the mark is seen.
        if (r.delivered < 0 && p.receive->received) r.delivered = step;
    }
    return r;
}

TEST_F(FlowSerialTest, TwoChipsPassTheWholePacketOverTheWireAndTheLineDecodesToIt) {
    const double rate = 100.0;
    // The second argument wires the two chips together and the third asks for the whole packet, as
    // the expected results here and in the next test show.
    SerialPair p = BuildSerialPair(rate, true, true);
    ASSERT_EQ(p.senderHead->checkFailed, 0);
    ASSERT_EQ(p.receiverHead->checkFailed, 0);
    ASSERT_TRUE(p.sender->IsSerialEnabled());
    ASSERT_TRUE(p.receiver->IsSerialEnabled());
    PairRun r = RunPair(p, 400);
    ASSERT_GT(r.sendTrigger, 0);
    // The variable, the digital inputs and four analog inputs, and one
    // more pair's time: 140 steps, the trigger step the first.
    EXPECT_EQ(r.delivered - r.sendTrigger + 1, 140);
    // The block is lit for its own 0.2 s, 20 steps at this rate, and for the 140 steps of the
    // packet: 160 in all, give or take one for rounding.
    EXPECT_NEAR(r.sendLit, rate * 0.2 + 140, 1.0);
    const int x = p.senderHead->FindVariableValue("x");
    // The receiver's x starts at 0, so a sent 0 could not be told apart from no delivery.
    ASSERT_GT(x, 0);
    EXPECT_EQ(p.receiverHead->FindVariableValue("x"), x);
    EXPECT_EQ(p.receiverHead->FindVariableValue("rpins"), 0);
    EXPECT_EQ(p.receiverStop->displayState, kFlowLit);

    const std::vector<int> bytes = DecodeSerial(r.line, 2.5);
    // The bytes are pairs of address and value: 1 is the variable, 2 the digital port, 3 to 6 the
    // analog inputs. Twelve bytes of ten bits fill 120 of the 140 steps.
    EXPECT_EQ(bytes, (std::vector<int>{1, x, 2, 0, 3, 0, 4, 0, 5, 0, 6, 0}));
}

TEST_F(FlowSerialTest, ShortPacketsArriveAfterTwentyStepsAndAnUnwiredReceiverWaits) {
    SerialPair p = BuildSerialPair(100.0, true, false);
    PairRun r = RunPair(p, 300);
    ASSERT_GT(r.sendTrigger, 0);
    EXPECT_EQ(r.delivered - r.sendTrigger + 1, 20);
    const int x = p.senderHead->FindVariableValue("x");
    EXPECT_EQ(p.receiverHead->FindVariableValue("x"), x);
    // Only the first pair goes out on the pin.
    EXPECT_EQ(DecodeSerial(r.line, 2.5), (std::vector<int>{1, x}));

    SerialPair unwired = BuildSerialPair(100.0, false, false);
    PairRun w = RunPair(unwired, 300);
    ASSERT_GT(w.sendTrigger, 0);
    // No delivery leaves the mark at -1, and the flowchart stays in its receive block instead of
    // going on to the stop block.
    EXPECT_EQ(w.delivered, -1);
    EXPECT_EQ(unwired.receive->displayState, kFlowLit);
    EXPECT_NE(unwired.receiverStop->displayState, kFlowLit);
}

TEST_F(FlowSerialTest, SendAndReceiveStatements) {
    CChip* chip = SerialChip(sender);
    auto* send = Add(new CFlowSend);
    send->SetStart(sender);
    send->name = "count";
    int error = -1;
    const std::string twelve(12, ' ');
    // The statement has the same layout whatever is switched on: leading bytes, $99, six address
    // and value pairs, two closing bytes. The digital port is first read into dig, and the analog
    // values, switched off here, are written as $00.
    EXPECT_EQ(send->GetBasicLines(error, sender),
              "high 7\n" + twelve + "let dig = pins\n" + twelve +
                  "serout 7, T1200,($AA, $AA, $AA, $AA, $00, $00, $99, 1, count, 2, dig, 3, $00, 4, $00, 5, $00, 6, "
                  "$00, $66, $66)\n" +
                  twelve + "pause 50\n");
    EXPECT_EQ(error, 0);
    int kind = -1;
    EXPECT_EQ(send->GetBasicDeclarations(kind, sender), "dig");
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(sender->IsSymbolDeclared("count"));

    struct Case {
        int variable, digital, analog, count;
        int kind;
        const char* text;
    };
    // With analog values on, the kind is three times their count, 4 giving 12 and 2 giving 6, and
    // the text stays empty even if the digital port is sent too. The digital port alone gives kind
    // 1 and its name.
    for (const Case& c : {Case{0, 1, 0, 4, 1, "dig"}, Case{1, 1, 1, 4, 12, ""}, Case{0, 0, 1, 2, 6, ""},
                          Case{0, 0, 0, 4, 0, ""}}) {
        send->sendVariable = c.variable;
        send->sendDigital = c.digital;
        send->sendAnalog = c.analog;
        send->analogCount.SetValue(c.count);
        EXPECT_EQ(send->GetBasicDeclarations(kind, sender), c.text);
        EXPECT_EQ(kind, c.kind);
    }
    send->GetBasicLines(error, sender);
    EXPECT_EQ(error, 0);
    const std::string lines = send->GetBasicLines(error, sender);
    // The last case switched everything off, yet the addresses stay in place with $00 after each,
    // so the receiver's list of names still lines up.
    EXPECT_NE(lines.find("serout 7, T1200,($AA, $AA, $AA, $AA, $00, $00, $99, 1, $00, 2, $00, 3, $00"), std::string::npos);
    send->sendAnalog = 1;
    EXPECT_NE(send->GetBasicLines(error, sender).find("readADC 0, a0\n" + twelve + "readADC 1, a1\n"), std::string::npos);
    EXPECT_EQ(error, 0);

    auto* receive = Add(new CFlowReceive);
    receive->SetStart(sender);
    // This mirrors the send statement. It waits for $99, then reads each address into addr and
    // each value into its own name; the two closing addr take up the two $66 bytes.
    EXPECT_EQ(receive->GetBasicLines(error, sender),
              "serin 0, T1200, ($99), addr, x, addr, rpins, addr, r_ain0, addr, r_ain1, addr, r_ain2, addr, r_ain3, "
              "addr, addr\n");
    EXPECT_EQ(error, 0);
    EXPECT_EQ(receive->GetBasicDeclarations(kind, sender), "addr");
    EXPECT_EQ(kind, 1);
    EXPECT_TRUE(sender->IsSymbolDeclared("r_ain3"));

    // Serial off: both report E109; a chip without analog inputs E110.
    chip->GetModel()->SetSerialMode(false, 255);
    send->GetBasicLines(error, sender);
    EXPECT_EQ(error, kBasicNoSerial);
    receive->GetBasicLines(error, sender);
    EXPECT_EQ(error, kBasicNoSerial);
    // Renaming releases the first chip from the head, so the next one is the chip found for this
    // flowchart.
    chip->flowchartName = "elsewhere";
    SerialChip(sender, "STAMP1");
    // The analog flag is still set from above, so the block asks for inputs this chip type does
    // not have.
    send->GetBasicLines(error, sender);
    EXPECT_EQ(error, 1013);
}

TEST_F(FlowSerialTest, SendCaptionsShortenLongNamesOnlyInTheShownText) {
    auto* send = Add(new CFlowSend);
    EXPECT_EQ(send->text, "Send : x\n         : Digital port\n");
    EXPECT_EQ(send->caption, "Send : x; Digital port;");
    // The strings are compared exactly, trailing blanks and line ends included. The eight letters
    // of counter7 are cut to count.. in the text but stay whole in the caption, while the five of
    // level fit in both.
    struct Case {
        const char* name;
        int variable, digital, analog;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"counter7", 1, 1, 0, "Send : count..\n         : Digital port\n", "Send : counter7; Digital port; "},
        {"level", 1, 0, 1, "Send : level\n         : 4 Analog", "Send : level; 4 Analog"},
        {"level", 0, 0, 1, "Send : 4 Analog", "Send : 4 Analog"},
        {"level", 0, 0, 0, "Send : --- ", "Send : "},
    };
    for (const Case& c : cases) {
        send->name = c.name;
        send->sendVariable = c.variable;
        send->sendDigital = c.digital;
        send->sendAnalog = c.analog;
        // The fields above are plain members, so nothing is rebuilt until this call.
        send->UpdateCaption();
        EXPECT_EQ(send->text, c.text);
        EXPECT_EQ(send->caption, c.caption);
    }
}

TEST_F(FlowSerialTest, SendPageSetsTheFlagsCountAndName) {
    auto* send = Add(new CFlowSend);
    FakePropertyPage page;
    for (int id : {kSendVariableCheck, kSendAnalogCheck, kSendDigitalCheck, kSendAnimateCheck, kSendVariableBox,
                   kSendAnalogCombo})
        page.AddControl(id);
    send->InitPropertyPage(&page);
    EXPECT_EQ(page.GetListCount(kSendAnalogCombo), 4);
    EXPECT_EQ(page.text[kSendAnalogCombo], "4");
    page.controls[kSendVariableCheck].check = 1;
    page.controls[kSendAnalogCheck].check = 1;
    page.controls[kSendDigitalCheck].check = 0;
    page.text[kSendVariableBox] = "speed";
    page.text[kSendAnalogCombo] = "2";
    // While saving is true the exchange reads the page into the block.
    page.saving = true;
    send->DoPropertyExchange(page);
    EXPECT_EQ(send->name, "speed");
    EXPECT_EQ(send->AnalogCount(), 2);
    EXPECT_EQ(send->sendDigital, 0);
    EXPECT_EQ(send->caption, "Send : speed; 2 Analog");
    // A name may not begin with a digit, so the block keeps speed. The count is handled separately
    // and still changes in the same exchange.
    page.text[kSendVariableBox] = "9lives";
    page.text[kSendAnalogCombo] = "7";
    send->DoPropertyExchange(page);
    EXPECT_EQ(send->name, "speed");
    EXPECT_EQ(send->AnalogCount(), 4);  // clamped to the list's range
    EXPECT_EQ(send->GetToolButtonState(36113, 0), 1);
    EXPECT_EQ(send->GetToolButtonState(36112, 0), 0);

    // Writes the design out and reads it back as a new circuit. That circuit owns the block found
    // in it, so loaded has to outlive back.
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* back = Find<CFlowSend>(*loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->name, "speed");
    EXPECT_EQ(back->AnalogCount(), 4);
    EXPECT_EQ(back->sendAnalog, 1);
    EXPECT_EQ(back->sendDigital, 0);
}

TEST_F(FlowSerialTest, ReceivePageKeepsTheSixNamesApart) {
    auto* r = Add(new CFlowReceive);
    FakePropertyPage page;
    page.AddControl(kReceiveAddressCombo);
    page.AddControl(kReceiveLabelBox);
    r->InitPropertyPage(&page);
    EXPECT_EQ(page.GetListCount(kReceiveAddressCombo), 6);
    EXPECT_EQ(page.text[kReceiveAddressCombo], "Address 1 (Variable)");
    page.saving = true;
    // Choosing an address shows its variable.
    page.text[kReceiveAddressCombo] = "Address 2 (Digital Port)";
    r->DoPropertyExchange(page);
    EXPECT_EQ(r->addressIndex, 1);
    EXPECT_EQ(r->labelName, "rpins");
    // A new name for it is taken.
    page.text[kReceiveLabelBox] = "buttons";
    r->DoPropertyExchange(page);
    EXPECT_EQ(r->receiveNames[1], "buttons");
    // The name of another address, the sixth among them, is not.
    for (const char* taken : {"x", "r_ain3"}) {
        // Two addresses with one name would write to the same variable. Both ends of the list are
        // tried: x belongs to the first address and r_ain3 to the last.
        page.text[kReceiveLabelBox] = taken;
        r->DoPropertyExchange(page);
        EXPECT_EQ(r->receiveNames[1], "buttons") << taken;
        EXPECT_NE(r->labelName, taken);
    }
    // A name with a blank is no name.
    page.text[kReceiveLabelBox] = "two words";
    r->DoPropertyExchange(page);
    EXPECT_EQ(r->receiveNames[1], "buttons");

    // Older files kept the label after the address text.
    r->addressText = "Address 2 (Digital Port) : buttons";
    std::unique_ptr<CCircuit> loaded = RoundTrip(*design);
    auto* back = Find<CFlowReceive>(*loaded);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->addressText, "Address 2 (Digital Port)");
    EXPECT_EQ(back->receiveNames[1], "buttons");
    EXPECT_EQ(back->receiveNames[5], "r_ain3");
}

}  // namespace
