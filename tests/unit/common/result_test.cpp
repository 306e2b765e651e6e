/*
 * Exercises Result, which holds either a value or an Error, and the parts of an Error: kind,
 * reason and a module's own code. The tests make results by returning or assigning a plain value
 * or an Error, then read the side that is there. Adding context or a code must keep the error's
 * other parts.
 */
#include "common/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <type_traits>

namespace rv57 {
namespace {

// Both returns convert to the result by themselves. Pass digits or nothing: std::stoi throws on
// other text, and that does not become an Error.
Result<int> Parse(const std::string& s) {
    if (s.empty()) return Error(ErrorKind::Invalid, "empty");
    return std::stoi(s);
}

TEST(Result, HoldsTheValueOrTheErrorWithItsReason) {
    const Result<int> good = Parse("42");
    ASSERT_TRUE(good.IsOk());
    EXPECT_FALSE(good.IsError());
    EXPECT_EQ(good.Value(), 42);

    const Result<int> bad = Parse("");
    ASSERT_TRUE(bad.IsError());
    EXPECT_EQ(bad.Err().Kind(), ErrorKind::Invalid);
    EXPECT_EQ(bad.Err().Reason(), "empty");
    EXPECT_EQ(bad.ValueOr(-1), -1);
    EXPECT_EQ(good.ValueOr(-1), 42);
}

TEST(Result, VoidResultsAndContext) {
    Result<void> ok = Success();
    EXPECT_TRUE(ok.IsOk());
    Result<void> full = Error(ErrorKind::NoSpace, "no space left on device").In("Default2.RV57");
    ASSERT_TRUE(full.IsError());
    EXPECT_EQ(full.Err().Kind(), ErrorKind::NoSpace);
    EXPECT_EQ(full.Err().Reason(), "Default2.RV57: no space left on device");
    // With an empty reason the context stands alone, without ": " behind it.
    EXPECT_EQ(Error(ErrorKind::Failed, "").In("x").Reason(), "x");
    EXPECT_STREQ(ErrorKindName(ErrorKind::NoSpace), "no-space");
}

TEST(Result, AModulesOwnCodeTravelsWithTheErrorAndItsContext) {
    enum class Rule { None, Size, Sum };
    const Error plain(ErrorKind::Invalid, "bad");
    EXPECT_EQ(plain.Code(), 0);
    // The code travels as a plain int, so Error need not know the module's enum; 0 is what an
    // error without a code gives.
    const Error coded = plain.WithCode(static_cast<int>(Rule::Sum));
    EXPECT_EQ(static_cast<Rule>(coded.Code()), Rule::Sum);
    EXPECT_EQ(coded.Kind(), ErrorKind::Invalid);
    EXPECT_EQ(coded.Reason(), "bad");
    const Error placed = coded.In("file.hex");
    EXPECT_EQ(placed.Code(), coded.Code());
    EXPECT_EQ(placed.Reason(), "file.hex: bad");
}

TEST(Result, MoveOnlyValuesAndNoImplicitBool) {
    Result<std::unique_ptr<int>> r = std::make_unique<int>(7);
    // Value on an rvalue hands the pointer over, which a type without a copy needs.
    std::unique_ptr<int> p = std::move(r).Value();
    EXPECT_EQ(*p, 7);
    // A result must be asked whether it holds a value; it never converts to bool on its own.
    static_assert(!std::is_convertible_v<Result<int>, bool>);
    static_assert(!std::is_convertible_v<Result<void>, bool>);
    // This also rules out an explicit conversion, so "if (result)" does not compile.
    static_assert(!std::is_constructible_v<bool, Result<void>>);
}

}  // namespace
}  // namespace rv57
