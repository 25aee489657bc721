// The money form and the typing masks.
#include <gtest/gtest.h>

#include "ui/MaskUtil.h"

namespace {

// Fixes the texts MaskUtil gives for money, dates and typed numbers, and the values it reads back
// from them. Money amounts are counted in hundredths: the mask puts a comma before the last two
// digits and a dot between groups of three. Tables of cases feed the money tests, one table for
// numbers and one for texts, and the later tests cover reading back and the masks applied while
// typing.
struct AmountCase {
    double amount;
    const char* shown;
};

class MoneyFormOfAnAmount : public ::testing::TestWithParam<AmountCase> {};

TEST_P(MoneyFormOfAnAmount, ShowsTheRoundedHundredths) {
    EXPECT_EQ(MaskUtil::getRealMask(GetParam().amount), GetParam().shown) << GetParam().amount;
}

// The amount counts hundredths, so 20000 shows as 200,00. Large values such as 1e15 must come out
// as plain grouped digits with no exponent, and negative zero must lose its sign.
INSTANTIATE_TEST_SUITE_P(WholeAmounts, MoneyFormOfAnAmount,
                         ::testing::Values(AmountCase{0, "$ 0,00"}, AmountCase{5, "$ 0,05"},
                                           AmountCase{50, "$ 0,50"}, AmountCase{500, "$ 5,00"},
                                           AmountCase{20000, "$ 200,00"}, AmountCase{500000, "$ 5.000,00"},
                                           AmountCase{123456789, "$ 1.234.567,89"},
                                           AmountCase{100000000000, "$ 1.000.000.000,00"},
                                           AmountCase{7500, "$ 75,00"}, AmountCase{-500, "$ -5,00"},
                                           AmountCase{-50, "$ -,50"}, AmountCase{-0.0, "$ 0,00"},
                                           AmountCase{1e15, "$ 10.000.000.000.000,00"}));

// A fraction is rounded to the nearest hundredth, halves away from zero, instead of
// having its digits joined to the others (which showed ten or a hundred times the amount).
INSTANTIATE_TEST_SUITE_P(FractionalAmounts, MoneyFormOfAnAmount,
                         ::testing::Values(AmountCase{12.5, "$ 0,13"}, AmountCase{1048.9, "$ 10,49"},
                                           AmountCase{0.5, "$ 0,01"}, AmountCase{0.49, "$ 0,00"},
                                           AmountCase{25500 * 0.85, "$ 216,75"},
                                           // 85 % of 30 is 25.499999999999996 in binary: still a half.
                                           AmountCase{30 * 0.85, "$ 0,26"}, AmountCase{-12.5, "$ -,13"},
                                           AmountCase{-0.4, "$ 0,00"}, AmountCase{99999.99, "$ 1.000,00"}));

// The input is either bare digits or a text that is masked already, and both must end in the same
// form.
struct TextCase {
    const char* in;
    const char* out;
};

class MoneyFormOfAText : public ::testing::TestWithParam<TextCase> {};

TEST_P(MoneyFormOfAText, GroupsThousandsAndHundredths) {
    EXPECT_EQ(MaskUtil::doRealMask(GetParam().in), GetParam().out);
    // The text form of getRealMask has to agree with doRealMask on each row. No rounding takes
    // part here, since the argument is a text and not a number.
    EXPECT_EQ(MaskUtil::getRealMask(GetParam().in), GetParam().out);
}

// The last two digits become hundredths and the rest is grouped from the right: 123456 splits into
// 1, 234 and 56. Short texts are filled with zeros, so 7 becomes 0,07, while an empty text gives
// just the prefix and its space. Grouping reaches 17 digits; the 18-digit row comes back with the
// prefix and no separators.
INSTANTIATE_TEST_SUITE_P(
    Lengths, MoneyFormOfAText,
    ::testing::Values(TextCase{"", "$ "}, TextCase{"7", "$ 0,07"}, TextCase{"12", "$ 0,12"},
                      TextCase{"123", "$ 1,23"}, TextCase{"12345", "$ 123,45"},
                      TextCase{"123456", "$ 1.234,56"}, TextCase{"12345678", "$ 123.456,78"},
                      TextCase{"123456789", "$ 1.234.567,89"}, TextCase{"12345678901", "$ 123.456.789,01"},
                      TextCase{"123456789012", "$ 1.234.567.890,12"},
                      TextCase{"12345678901234", "$ 123.456.789.012,34"},
                      TextCase{"123456789012345", "$ 1.234.567.890.123,45"},
                      TextCase{"12345678901234567", "$ 123.456.789.012.345,67"},
                      TextCase{"123456789012345678", "$ 123456789012345678"},
                      // Already masked: the old separators and prefix are stripped first.
                      TextCase{"$ 1.234.567,89", "$ 1.234.567,89"}, TextCase{"  $ 5.000,00 ", "$ 5.000,00"}));

TEST(MaskUtil, AutoCompleteKeepsTheLastCharactersTyped) {
    EXPECT_EQ(MaskUtil::doAutoCompleteRealMask("0", 1), "");
    EXPECT_EQ(MaskUtil::doAutoCompleteRealMask("7", 1), "$ 0,07");
    // The mask is stripped before characters are counted: the text becomes 0071, its last three
    // are 071, and masking those gives 0,71.
    EXPECT_EQ(MaskUtil::doAutoCompleteRealMask("$ 0,071", 3), "$ 0,71");
    // Keeping six of 1234567 leaves 234567, so the leftmost digit drops out as a new one is typed
    // on the right.
    EXPECT_EQ(MaskUtil::doAutoCompleteRealMask("$ 1.234,567", 6), "$ 2.345,67");
    EXPECT_EQ(MaskUtil::doAutoCompleteRealMask("00", 2), "$ 0,00");  // only the single "0" is empty
    EXPECT_EQ(MaskUtil::doAutoCompleteRealMask("12", 0), "$ ");
    // The count applies to the stripped text. Here that is 007, three characters, so asking for
    // four throws.
    EXPECT_THROW(MaskUtil::doAutoCompleteRealMask("$ 0,07", 4), std::invalid_argument);
    EXPECT_THROW(MaskUtil::doAutoCompleteRealMask("", 1), std::invalid_argument);
}

TEST(MaskUtil, ReadsAmountsBackInUnitsAndInHundredths) {
    EXPECT_DOUBLE_EQ(MaskUtil::getDoubleValue("$ 1.234,56"), 1234.56);
    // The same text read in hundredths is 100 times the value getDoubleValue gives in units.
    EXPECT_DOUBLE_EQ(MaskUtil::removeRealMask("$ 1.234,56"), 123456);
    EXPECT_DOUBLE_EQ(MaskUtil::getDoubleValue("$ 5.000,00"), 5000);
    EXPECT_DOUBLE_EQ(MaskUtil::getDoubleValue("$ 0,05"), 0.05);
    EXPECT_DOUBLE_EQ(MaskUtil::removeRealMask("$ 5.000,00"), 500000);
    EXPECT_EQ(MaskUtil::removeRealMaskString(" $ 1.234,56 "), "123456");
    // Only the prefix, the outer spaces and the separators go. Letters, the sign and inner spaces
    // stay, so this step does not check that the text is a number.
    EXPECT_EQ(MaskUtil::removeRealMaskString("$ -a b,1"), "-a b1");
    // Masking and reading back must return the starting amount, which holds because both
    // directions count in hundredths.
    for (double amount : {0.0, 5.0, 7500.0, 123456789.0, 100000000000.0})
        EXPECT_DOUBLE_EQ(MaskUtil::removeRealMask(MaskUtil::getRealMask(amount)), amount);
    // Usual number parsers accept inf and nan, and read 12x as 12 by stopping at the letter. Both
    // readers must refuse these, along with texts that hold no digits.
    for (const char* bad : {"", "$ ", "$ abc", "$ 1,2x", "inf", "$ nan", "+-5"}) {
        EXPECT_THROW(MaskUtil::getDoubleValue(bad), MaskUtil::FormatError) << bad;
        EXPECT_THROW(MaskUtil::removeRealMask(bad), MaskUtil::FormatError) << bad;
    }
}

TEST(MaskUtil, SmallTextMasks) {
    EXPECT_EQ(MaskUtil::removerX("xAxBX"), "AB");
    EXPECT_EQ(MaskUtil::insertLastHifenMask("12345"), "1234-5");
    // A hyphen already present is taken out before the new one is placed, so applying the mask
    // twice changes nothing.
    EXPECT_EQ(MaskUtil::insertLastHifenMask("1234-5"), "1234-5");
    EXPECT_EQ(MaskUtil::insertLastHifenMask("7"), "-7");
    EXPECT_THROW(MaskUtil::insertLastHifenMask(""), std::invalid_argument);
    // Once its hyphens are removed this text is empty, so it fails just as the empty text does.
    EXPECT_THROW(MaskUtil::insertLastHifenMask("--"), std::invalid_argument);
}

TEST(MaskUtil, DateMaskAddsOneSlashPerKeystroke) {
    // A slash is appended when the text reaches two or five characters: 12 gives 12/ and 12/05
    // gives 12/05/. A text longer than ten characters is cut to ten, so the extra 7 is dropped.
    const std::pair<const char*, const char*> cases[] = {{"1", "1"},
                                                         {"12", "12/"},
                                                         {"12/0", "12/0"},
                                                         {"12/05", "12/05/"},
                                                         {"12/05/2", "12/05/2"},
                                                         {"12/05/2026", "12/05/2026"},
                                                         {"12/05/20267", "12/05/2026"},
                                                         {"", ""}};
    for (auto& [in, out] : cases) EXPECT_EQ(MaskUtil::dateMask(in), out) << in;
}

TEST(MaskUtil, CpfMaskTypingAndDeleting) {
    // The second argument is the text's length before the keystroke. Growing from 3 to 4
    // characters puts the dot in front of the new digit.
    EXPECT_EQ(MaskUtil::doCPFMask("1234", 3), "123.4");
    EXPECT_EQ(MaskUtil::doCPFMask("123.4567", 7), "123.456.7");
    EXPECT_EQ(MaskUtil::doCPFMask("123.456.7890", 11), "123.456.789-0");
    // A previous length above the current one means a character was deleted. Nothing is inserted
    // then, or a separator the player just erased would come straight back.
    EXPECT_EQ(MaskUtil::doCPFMask("1234", 5), "1234");
    EXPECT_EQ(MaskUtil::doCPFMask("123.456.7890", 13), "123.456.7890");
    EXPECT_EQ(MaskUtil::doCPFMask("12", 1), "12");
    // Typing eleven digits one at a time gives ddd.ddd.ddd-dd.
    std::string typed;
    for (char c : std::string("12345678901")) {
        // The length must be taken before the digit is added, and it includes separators already
        // inserted. For the fourth digit it is 3, and the masked text 123.4 then makes it 5 for
        // the next one.
        int before = static_cast<int>(typed.size());
        typed = MaskUtil::doCPFMask(typed + c, before);
    }
    EXPECT_EQ(typed, "123.456.789-01");
}

}  // namespace
