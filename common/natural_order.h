#pragma once

#include <QStringView>

namespace kestrin {

/// @brief Compares names as a person reads them: runs of digits by their
/// value (SH2 before SH10), the rest by its characters, case aside first.
/// Names equal but for case or leading zeros still have a fixed order, so
/// that a sort by it is the same at every run.
bool natural_less(QStringView a, QStringView b) noexcept;

} // namespace kestrin
