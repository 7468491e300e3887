// The test writer's action assembler: action records with their lengths,
// and branch offsets counted from the end of the branch action.
#include "support/swf/action_assembler.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace swf::gen {
namespace {

TEST(ActionAssembler, RecordsCarryTheirLengthAndData) {
    ActionAssembler a;
    a.Op(kActionPlay).GotoFrame(0x0102).Push("ab").Push(1.5f).GotoFrame2(true, 7).GotoFrame2(false).Call();
    const Bytes expected = {
        0x06,                                      // Play: no length
        0x81, 2, 0, 0x02, 0x01,                    // GotoFrame 0x0102
        0x96, 4, 0, 0, 'a', 'b', 0,                // Push string
        0x96, 5, 0, 1, 0x00, 0x00, 0xC0, 0x3F,     // Push float 1.5
        0x9F, 3, 0, 0x03, 7, 0,                    // GotoFrame2 play, scene bias 7
        0x9F, 1, 0, 0x00,                          // GotoFrame2 stop
        0x9E, 0, 0,                                // Call: an empty record
        0x00,
    };
    EXPECT_EQ(a.Finish(), expected);
}

TEST(ActionAssembler, BranchesCountFromTheEndOfTheBranch) {
    ActionAssembler a;
    // 0: Push "1" (6 bytes); 6: If (5); 11: Stop; 12: skip: Jump back to 0.
    a.Label("top").Push("1").If("skip").Op(kActionStop).Label("skip").Jump("top");
    const Bytes b = a.Finish();
    ASSERT_EQ(b.size(), 18u);
    EXPECT_EQ(b[6], kActionIf);
    EXPECT_EQ(static_cast<int16_t>(b[9] | b[10] << 8), 1);  // 11 + 1 = 12
    EXPECT_EQ(b[12], kActionJump);
    EXPECT_EQ(static_cast<int16_t>(b[15] | b[16] << 8), -17);  // 17 - 17 = 0
    EXPECT_EQ(b[17], kActionEnd);
    // A branch to itself ends where it starts plus its 5 bytes.
    ActionAssembler self;
    self.Label("here").Jump("here");
    const Bytes s = self.Finish();
    EXPECT_EQ(static_cast<int16_t>(s[3] | s[4] << 8), -5);
}

TEST(ActionAssembler, BadProgramsAreRefused) {
    EXPECT_THROW(ActionAssembler().Jump("nowhere").Finish(), std::invalid_argument);
    EXPECT_THROW(ActionAssembler().Label("x").Label("x").Finish(), std::invalid_argument);
    EXPECT_THROW(ActionAssembler().Op(kActionJump), std::invalid_argument);
    EXPECT_THROW(ActionAssembler().Op(kActionEnd), std::invalid_argument);
}

}  // namespace
}  // namespace swf::gen
