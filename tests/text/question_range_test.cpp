/*
 * Checks the table that maps question numbers to answer records: its stored form, the codes it
 * gives when it takes a record in, the score, and the links between a master set and its
 * followers. The byte helpers build a stored record by hand, Load feeds it to Serialize, and
 * several tests write the object back and compare the bytes. A range and its records point at each
 * other, and so do linked ranges, so many tests end the life of one side first and check that the
 * other side lets go.
 */
#include "text/question_range.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, whatever the byte order of the machine: 0x1234 goes in as 34 12.
void Put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// Low word first, so that the four bytes are little-endian: 3 becomes 03 00 00 00, and -5, cast by
// RangeBytes, becomes FB FF FF FF.
void Put32(Bytes& b, uint32_t v) {
    Put16(b, static_cast<uint16_t>(v));
    Put16(b, static_cast<uint16_t>(v >> 16));
}
// The length goes in front as a single byte, so the helper holds only for strings whose size fits
// in it.
void PutString(Bytes& b, const std::string& s) {
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}

// The order must match what CQuestionRange::Serialize reads: number, file name, flag. With
// "answers.wzn" the record has 4 + 1 + 11 + 2 = 18 bytes.
Bytes RangeBytes(int32_t highest, const std::string& file, uint16_t follower) {
    Bytes b;
    Put32(b, static_cast<uint32_t>(highest));
    PutString(b, file);
    Put16(b, follower);
    return b;
}

void Load(CQuestionRange& range, const Bytes& b) {
    CArchive ar(b.data(), b.size());
    range.Serialize(ar);
    // Serialize has to use up the whole record; a field read too narrow would leave bytes behind.
    EXPECT_EQ(ar.BytesLeft(), 0u);
}

CQuestionAnswer Typed(int number, std::string correct = "x", std::string user = "") {
    CQuestionAnswer a;
    a.number = number;
    a.correctText = std::move(correct);
    a.userAnswer = std::move(user);
    return a;
}

TEST(QuestionRangeStoredForm, WritesHighestNumberAnswerFileAndFollowerFlag) {
    CQuestionRange range;
    Load(range, RangeBytes(3, "answers.wzn", 1));
    EXPECT_EQ(range.GetHighestNumber(), 3);
    EXPECT_EQ(range.GetAnswerFile(), "answers.wzn");
    EXPECT_TRUE(range.IsFollower());
    // The loaded number alone sizes the table; no record has been registered yet.
    EXPECT_EQ(range.GetTableLength(), 3u);

    Bytes out;
    {
        CArchive ar(out);
        range.Serialize(ar);
    }
    EXPECT_EQ(out, RangeBytes(3, "answers.wzn", 1));
}

// Without the C++ escapes, C:\:designs::a.wzn becomes C:\\designs:\a.wzn. The colon after the
// backslash and the second of the pair turn into backslashes, while the drive colon and the one
// right after "designs" stay. A text that starts with <LOCAL>= keeps its colon even after a
// backslash.
TEST(QuestionRangeStoredForm, LoadingRepairsColonsInTheAnswerFile) {
    CQuestionRange range;
    Load(range, RangeBytes(0, "C:\\:designs::a.wzn", 0));
    EXPECT_EQ(range.GetAnswerFile(), "C:\\\\designs:\\a.wzn");
    Load(range, RangeBytes(0, "<LOCAL>=x\\:y", 0));
    EXPECT_EQ(range.GetAnswerFile(), "<LOCAL>=x\\:y");
}

TEST(QuestionRangeStoredForm, TableSizeFromTheFileIsBounded) {
    // A negative number gives an empty table and one above 9999 is cut to 9999, so a damaged file
    // with 0x7FFFFFFF can't ask for two billion entries.
    struct Case {
        int32_t highest;
        size_t table;
    } cases[] = {{0, 0}, {-5, 0}, {9999, 9999}, {10000, 9999}, {0x7FFFFFFF, 9999}};
    for (const Case& c : cases) {
        CQuestionRange range;
        Load(range, RangeBytes(c.highest, "", 0));
        EXPECT_EQ(range.GetTableLength(), c.table) << c.highest;
        // The number itself goes back to the file as it came.
        Bytes out;
        CArchive ar(out);
        range.Serialize(ar);
        // The archive is still alive here, so what Serialize writes must reach the vector without
        // waiting for the archive to be destroyed.
        EXPECT_EQ(out, RangeBytes(c.highest, "", 0));
    }
}

TEST(QuestionRangeStoredForm, LoadingEmptiesTheTable) {
    CQuestionRange range;
    range.ResizeTable(4);
    CQuestionAnswer a = Typed(2);
    ASSERT_EQ(a.AttachToRange(&range), kQuestionRegistered);
    Load(range, RangeBytes(4, "", 0));
    // Both directions are cut: the slot is empty although the new table is again 4 long, and the
    // record no longer names the range as its owner.
    EXPECT_EQ(range.GetAnswer(2), nullptr);
    EXPECT_EQ(a.GetOwner(), nullptr);
}

TEST(QuestionRangeStoredForm, TruncatedRecordRaisesEndOfFile) {
    Bytes b = RangeBytes(3, "abc", 0);
    // Drops the high byte of the follower flag, so the number and the name still read well and the
    // failure comes at the last field.
    b.pop_back();
    CQuestionRange range;
    CArchive ar(b.data(), b.size());
    EXPECT_THROW(range.Serialize(ar), CArchiveException);
}

TEST(QuestionAnswerStoredForm, TextsThenThreeWordsWidenedWithoutSign) {
    Bytes b;
    PutString(b, "Ohm");
    PutString(b, "ohm");
    // Read as a signed word this would be -1; the test wants 65535, and the same two bytes when it
    // is written back.
    Put16(b, 0xFFFF);
    Put16(b, 1);
    Put16(b, 2);
    CQuestionAnswer a;
    {
        CArchive ar(b.data(), b.size());
        a.Serialize(ar);
        EXPECT_EQ(ar.BytesLeft(), 0u);
    }
    EXPECT_EQ(a.correctText, "Ohm");
    EXPECT_EQ(a.userAnswer, "ohm");
    EXPECT_EQ(a.number, 65535);
    EXPECT_EQ(a.chosen, 1);
    EXPECT_EQ(a.kind, 2);

    Bytes out;
    {
        CArchive ar(out);
        a.Serialize(ar);
    }
    EXPECT_EQ(out, b);
}

TEST(QuestionAnswer, CorrectAndAnswered) {
    // Kind 0 compares the typed text without regard to case, accented letters included, but a
    // trailing space makes it wrong. Two empty texts match, so that row is correct yet not
    // answered. Kinds 1 and 2 count as answered even with no typed text: kind 1 is not correct
    // although its texts match, and kind 2 is correct once chosen is 1.
    struct Case {
        int kind;
        std::string correct, user;
        int chosen;
        bool isCorrect, isAnswered;
    } cases[] = {
        {0, "Volt", "volt", 0, true, true},
        {0, "Volt", "VOLT", 0, true, true},
        {0, "Volt", "volt ", 0, false, true},
        {0, "Volt", "", 0, false, false},
        {0, "", "", 0, true, false},
        {0, "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", 0, true, true},  // ÉTÉ / été
        {0, "\xC3\x89", "e", 0, false, true},
        {1, "a", "a", 1, false, true},
        {2, "a", "", 0, false, true},
        {2, "a", "", 1, true, true},
    };
    for (const Case& c : cases) {
        CQuestionAnswer a;
        a.kind = c.kind;
        a.correctText = c.correct;
        a.userAnswer = c.user;
        a.chosen = c.chosen;
        EXPECT_EQ(a.IsCorrect(), c.isCorrect) << c.kind << " '" << c.correct << "' '" << c.user << "'";
        EXPECT_EQ(a.IsAnswered(), c.isAnswered) << c.kind << " '" << c.correct << "' '" << c.user << "'";
    }
}

TEST(QuestionRange, RegisterCodes) {
    CQuestionRange range;
    range.ResizeTable(5);
    CQuestionAnswer one = Typed(1), again = Typed(1), zero = Typed(0), six = Typed(6);
    CQuestionAnswer wrongPicture = Typed(3);
    wrongPicture.kind = CQuestionAnswer::kPicture;
    CQuestionAnswer rightPicture = Typed(3);
    rightPicture.kind = CQuestionAnswer::kCorrectPicture;

    EXPECT_EQ(range.Register(nullptr), kQuestionOutOfRange);
    EXPECT_EQ(range.Register(&zero), kQuestionOutOfRange);
    EXPECT_EQ(range.Register(&six), kQuestionOutOfRange);
    // Number 3 is within the table, so it is the kind that is refused. The slot stays free for
    // rightPicture below.
    EXPECT_EQ(range.Register(&wrongPicture), kQuestionNotListed);
    EXPECT_EQ(range.Register(&one), kQuestionRegistered);
    // Registering the same record again succeeds; the number counts as taken only for a different
    // record, as the next line shows.
    EXPECT_EQ(range.Register(&one), kQuestionRegistered);
    EXPECT_EQ(range.Register(&again), kQuestionNumberTaken);
    EXPECT_EQ(range.Register(&rightPicture), kQuestionRegistered);
    EXPECT_EQ(range.GetAnswer(1), &one);
    EXPECT_EQ(range.GetAnswer(3), &rightPicture);
    EXPECT_EQ(range.GetAnswer(0), nullptr);
    EXPECT_EQ(range.GetAnswer(6), nullptr);
    range.DetachQuestions();  // the records go before the table
}

TEST(QuestionRange, RecordLeavesTheTableWhenDestroyedOrMoved) {
    CQuestionRange first, second;
    first.ResizeTable(3);
    second.ResizeTable(3);
    {
        CQuestionAnswer a = Typed(2);
        EXPECT_EQ(a.AttachToRange(&first), kQuestionRegistered);
        EXPECT_EQ(a.GetOwner(), &first);
        // Attaching to another range needs no detach first: the record leaves its old slot by
        // itself.
        EXPECT_EQ(a.AttachToRange(&second), kQuestionRegistered);
        EXPECT_EQ(first.GetAnswer(2), nullptr);
        EXPECT_EQ(second.GetAnswer(2), &a);
        // A copy belongs to no table.
        CQuestionAnswer copy = a;
        EXPECT_EQ(copy.GetOwner(), nullptr);
    }
    EXPECT_EQ(second.GetAnswer(2), nullptr);
}

TEST(QuestionRange, DestroyedSetReleasesItsRecords) {
    // Declared outside the block so that the record outlives the range it is attached to.
    CQuestionAnswer a = Typed(1);
    {
        CQuestionRange range;
        range.ResizeTable(1);
        ASSERT_EQ(a.AttachToRange(&range), kQuestionRegistered);
    }
    EXPECT_EQ(a.GetOwner(), nullptr);  // and a's destructor touches nothing
}

TEST(QuestionRange, ScoreCountsTheTable) {
    CQuestionRange range;
    Load(range, RangeBytes(5, "", 0));
    // The total is 5 because the highest number counts, gaps 3 and 4 included. Question 1 is
    // correct, as "A" matches "a"; question 2 is answered but wrong; question 5 has no text and is
    // not answered.
    CQuestionAnswer q1 = Typed(1, "a", "A"), q2 = Typed(2, "a", "b"), q5 = Typed(5, "a", "");
    for (CQuestionAnswer* a : {&q1, &q2, &q5}) ASSERT_EQ(a->AttachToRange(&range), kQuestionRegistered);
    CQuestionScore s;
    range.Score(s);
    EXPECT_EQ(s.total, 5);
    EXPECT_EQ(s.inTable, 3);
    EXPECT_EQ(s.correct, 1);
    EXPECT_EQ(s.answered, 2);
    range.DetachQuestions();
}

TEST(QuestionRange, LinksBetweenMasterAndFollowers) {
    auto master = std::make_unique<CQuestionRange>();
    CQuestionRange follower, other;
    follower.SetFollower(true);
    // A follower without a link has no master, while a set that is not a follower is its own
    // master.
    EXPECT_EQ(follower.GetMaster(), nullptr);
    EXPECT_EQ(master->GetMaster(), master.get());

    // One call fills the lists on both sides.
    follower.AddLink(master.get());
    EXPECT_EQ(follower.GetMaster(), master.get());
    ASSERT_EQ(master->GetLinks().size(), 1u);
    EXPECT_EQ(master->GetLinks()[0], &follower);
    follower.AddLink(master.get());  // no second entry on either side
    EXPECT_EQ(master->GetLinks().size(), 1u);
    EXPECT_EQ(follower.GetLinks().size(), 1u);

    master->AddLink(&other);
    EXPECT_EQ(master->GetLinks().size(), 2u);
    master->RemoveLink(&other);
    EXPECT_EQ(master->GetLinks().size(), 1u);

    // A master going away leaves its followers without a master.
    master.reset();
    EXPECT_EQ(follower.GetMaster(), nullptr);
}

TEST(QuestionRange, AMasterAFollowerLeavesForgetsIt) {
    CQuestionRange first, second;
    auto follower = std::make_unique<CQuestionRange>();
    follower->SetFollower(true);
    follower->AddLink(&first);
    // Linked to another master: the first one no longer lists it.
    follower->AddLink(&second);
    EXPECT_TRUE(first.GetLinks().empty());
    EXPECT_EQ(second.GetLinks(), (std::vector<CQuestionRange*>{follower.get()}));
    // Linked again to the master it has: its place in the list stays.
    CQuestionRange other;
    other.SetFollower(true);
    other.AddLink(&second);
    follower->AddLink(&second);
    EXPECT_EQ(second.GetLinks(), (std::vector<CQuestionRange*>{follower.get(), &other}));
    // Dropping its links takes it out of the master's list, so that the
    // master keeps no pointer to a set that has gone.
    follower->RemoveLink(nullptr);
    EXPECT_EQ(second.GetLinks(), (std::vector<CQuestionRange*>{&other}));
    follower->AddLink(&first);
    follower.reset();
    EXPECT_TRUE(first.GetLinks().empty());
}

TEST(QuestionRange, AFollowerNamedToAnotherFollowerJoinsItsMaster) {
    CQuestionRange master, first, second, lone;
    for (CQuestionRange* f : {&first, &second, &lone}) f->SetFollower(true);
    first.AddLink(&master);

    // The link goes to the master of first, not to first itself, so first's own list stays as it
    // was.
    second.AddLink(&first);
    EXPECT_EQ(second.GetMaster(), &master);
    EXPECT_EQ(master.GetLinks(), (std::vector<CQuestionRange*>{&first, &second}));
    EXPECT_EQ(first.GetLinks(), (std::vector<CQuestionRange*>{&master}));

    // Two followers naming each other, or one without a master, link to
    // nothing.
    CQuestionRange a, b;
    a.SetFollower(true);
    b.SetFollower(true);
    // b has no master to pass on at this point, so nothing is stored, and the call the other way
    // round then finds a without one as well.
    a.AddLink(&b);
    b.AddLink(&a);
    EXPECT_EQ(a.GetMaster(), nullptr);
    EXPECT_EQ(b.GetMaster(), nullptr);
    lone.AddLink(&a);
    EXPECT_TRUE(lone.GetLinks().empty());
    EXPECT_TRUE(a.GetLinks().empty());
}

}  // namespace
