// The core on its own: this program links the whole core library and no
// library above it (text, export, instruments, components...), so it
// fails to link when the core calls upward. A design made here holds the
// plain stored fields of its question set and scope settings, and still
// stores and loads them.
#include <gtest/gtest.h>

#include <typeinfo>

#include "core/circuit.h"
#include "core/context.h"
#include "core/design_file.h"
#include "core/quantity_codes.h"
#include "core/question_set.h"
#include "core/scope_settings.h"

namespace {

TEST(CoreAloneTest, DesignKeepsItsQuestionAndScopeFieldsThroughASave) {
    CCircuit design;
    // No library above the core installed a maker.
    EXPECT_EQ(typeid(design.GetQuestionSet()), typeid(CQuestionSetFields));
    EXPECT_EQ(typeid(design.GetScopeFields()), typeid(CScopeSettings));
    EXPECT_EQ(design.GetQuestionSet().GetDesign(), &design);

    design.GetQuestionSet().SetAnswerFile("answers\\set.wzn");
    design.GetQuestionSet().SetFollower(true);
    CScopeSettings& scope = design.GetScopeFields();
    scope.Trace(1).enabled = 1;
    scope.Trace(1).style = ScopeStyleName(2);
    scope.Trace(0).yQuantity = static_cast<int>(kQuantityCurrent);
    scope.GetSampleCount().Set(500, 4, "", CNumber::kCustomRangeKind);
    scope.SetReRecord(0);
    // Asked of the plain fields, the set's work does nothing.
    design.UpdateQuestionRange();
    design.ResolveQuestionFile(nullptr);

    const std::vector<uint8_t> saved = SaveDesignToBytes(design);
    DesignLoadResult r = LoadDesignFromBytes(saved.data(), saved.size());
    ASSERT_TRUE(r.design) << r.error;
    EXPECT_TRUE(r.warnings.empty());
    CQuestionSetFields& questions = r.design->GetQuestionSet();
    EXPECT_EQ(questions.GetAnswerFile(), "answers\\set.wzn");
    EXPECT_TRUE(questions.IsFollower());
    EXPECT_EQ(questions.GetDesign(), r.design.get());
    const CScopeSettings& loaded = r.design->GetScopeFields();
    EXPECT_TRUE(loaded.IsTraceEnabled(1));
    EXPECT_EQ(loaded.Traces()[1]->style, "Lines & points");
    EXPECT_EQ(loaded.GetTraceYQuantity(0), static_cast<int>(kQuantityCurrent));
    EXPECT_DOUBLE_EQ(loaded.GetSampleCount().GetValue(), 500);
    EXPECT_EQ(loaded.GetReRecord(), 0);
    EXPECT_TRUE(loaded.IsPlausible());

    // A loaded design stores what it loaded: saved again and loaded, the
    // same bytes.
    const std::vector<uint8_t> again = SaveDesignToBytes(*r.design);
    DesignLoadResult second = LoadDesignFromBytes(again.data(), again.size());
    ASSERT_TRUE(second.design) << second.error;
    EXPECT_EQ(SaveDesignToBytes(*second.design), again);
}

}  // namespace
