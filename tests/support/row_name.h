#pragma once

// Names for the rows of a parameterised test, so that each row is reported
// by what it is rather than by its number.

#include <gtest/gtest.h>

#include <concepts>
#include <ostream>
#include <string>
#include <utility>

namespace kestrin::test {

/// @brief Names each row of a parameterised test by its `name` field (which
/// must be a valid test name: letters, digits and underscores):
/// INSTANTIATE_TEST_SUITE_P(Each, Fixture, ::testing::ValuesIn(ROWS), RowName()).
struct RowName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const
    {
        return info.param.name;
    }
};

/// @brief Prints a row of a parameterised test by its `name` field, so that
/// GoogleTest's messages name the row instead of showing its bytes.
/// GoogleTest looks for it in the row type's namespace: a file whose rows
/// stand in its own unnamed namespace brings it in there with
/// `using kestrin::test::PrintTo;`.
template <typename Row>
    requires std::convertible_to<decltype(std::declval<const Row&>().name), const char*>
void PrintTo(const Row& row, std::ostream* out)
{
    *out << row.name;
}

} // namespace kestrin::test
