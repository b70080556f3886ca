/*
 * Pins the text conversions: integer and boolean parsing with their exact EConvertError messages,
 * locale-independent float reading and writing, a clock that ScopedLocalNow can fix for a scope,
 * and date-time formatting. Each failing integer case is checked both through the throwing
 * function and through its Def form, which returns the given default instead.
 */
#include "foundation/Convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvek {
namespace {

// Decimal text takes one optional sign and must fit int32. Hex text needs $ or 0x and at most
// eight digits, read as an int32 bit pattern, so 0XfFfFfFfF is -1. No white space, no sign before
// hex and no fraction are accepted.
TEST(Convert, StrToIntAcceptsDecimalAndHexOnly) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"-7", -7},
        {"+12", 12},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"$FF", 255},
        {"0x10", 16},
        {"0XfFfFfFfF", -1},
        {"$7FFFFFFF", INT32_MAX},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"abc", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$123456789", std::nullopt},
        {"1.5", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"-$1", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.value) {
            EXPECT_EQ(StrToInt(c.text), *c.value) << c.text;
            EXPECT_EQ(StrToIntDef(c.text, 5), *c.value) << c.text;
        } else {
            EXPECT_EQ(StrToIntDef(c.text, 5), 5) << c.text;
            try {
                StrToInt(c.text);
                ADD_FAILURE() << c.text;
            } catch (const EConvertError& e) {
                EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid integer value");
            }
        }
    }
}

// Words match in any case. Any integer StrToInt accepts also counts, with non-zero meaning true,
// so -1 and $10 are true.
TEST(Convert, StrToBoolTakesWordsInAnyCaseOrIntegers) {
    struct Case {
        const char* text;
        std::optional<bool> value;
    };
    const Case cases[] = {
        {"true", true},        {"TRUE", true}, {"False", false},   {"1", true},           {"0", false},
        {"-1", true},          {"$10", true},  {"", std::nullopt}, {"yes", std::nullopt}, {" true", std::nullopt},
        {"1.0", std::nullopt},
    };
    for (const Case& c : cases) {
        if (c.value) {
            EXPECT_EQ(StrToBool(c.text), *c.value) << c.text;
            continue;
        }
        try {
            StrToBool(c.text);
            ADD_FAILURE() << c.text;
        } catch (const EConvertError& e) {
            EXPECT_EQ(std::string(e.what()), "'" + std::string(c.text) + "' is not a valid boolean value");
        }
    }
    EXPECT_EQ(std::string(EListError(-1).what()), "List index out of bounds (-1)");
}

// Only a dot is a decimal point and the whole text must be used; infinities and NaN fall back to
// the default.
TEST(Convert, FloatsUseTheCLocale) {
    EXPECT_EQ(StrToFloatDef("1.5", 0), 1.5);
    EXPECT_EQ(StrToFloatDef("-2e3", 0), -2000);
    EXPECT_EQ(StrToFloatDef("1,5", 7), 7);
    EXPECT_EQ(StrToFloatDef("1.5x", 7), 7);
    EXPECT_EQ(StrToFloatDef("", 7), 7);
    EXPECT_EQ(StrToFloatDef("inf", 7), 7);
    EXPECT_EQ(StrToFloatDef("nan", 7), 7);
    // FloatToStr writes few enough digits that 0.1 + 0.2 prints as 0.3, and large values switch to
    // exponent form.
    EXPECT_EQ(FloatToStr(1.6), "1.6");
    EXPECT_EQ(FloatToStr(0.1 + 0.2), "0.3");
    EXPECT_EQ(FloatToStr(100), "100");
    EXPECT_EQ(FloatToStr(1e20), "1e+20");
}

TEST(Convert, NowCanBeFixed) {
    {
        ScopedLocalNow fixed(MakeLocalTime(2013, 5, 7, 8, 9, 10));
        EXPECT_EQ(NowText(), "2013-05-07 08:09:10");
    }
    // Once the fixed time is gone, NowText reads the real clock, still in the 19-character layout.
    EXPECT_EQ(NowText().size(), 19u);
}

// Years are padded to four digits but never cut, and the fields are printed as given, so a second
// of 60 is kept.
TEST(Convert, DateTimesAreWrittenAsTheCalendarPrintsThem) {
    for (const auto& [time, text] :
         std::vector<std::pair<std::tm, std::string>>{{MakeLocalTime(2013, 12, 31, 23, 59, 59), "2013-12-31 23:59:59"},
                                                      {MakeLocalTime(999, 1, 2, 0, 0, 0), "0999-01-02 00:00:00"},
                                                      {MakeLocalTime(10000, 1, 1, 0, 0, 60), "10000-01-01 00:00:60"}}) {
        EXPECT_EQ(FormatDateTime(time), text);
    }
}

}  // namespace
}  // namespace morvek
