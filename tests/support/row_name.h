#pragma once

// Names for the rows of a parameterised test, so that each row is reported
// by what it is rather than by its number.

#include <gtest/gtest.h>

#include <string>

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

} // namespace kestrin::test
