#pragma once

// The message a failing call gives, as a value to compare.

#include "common/error.h"

#include <QString>

#include <optional>

namespace kestrin::test {

/// @brief The message of the KestrinError that @p action throws, or nothing
/// when it returns.
template <typename Action>
std::optional<QString> failure_of(Action&& action)
{
    try {
        action();
    } catch (const KestrinError& error) {
        return error.message();
    }
    return std::nullopt;
}

} // namespace kestrin::test
