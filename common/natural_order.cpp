/*
 * Walks both names together: where both stand at digits, whole digit runs compare by value,
 * elsewhere single characters compare case-folded, and a last exact comparison breaks ties.
 */
#include "common/natural_order.h"

namespace kestrin {

bool natural_less(QStringView a, QStringView b) noexcept
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        const bool digit_a = a[i].isDigit();
        const bool digit_b = b[j].isDigit();
        if (digit_a && digit_b) {
            qsizetype end_a = i;
            while (end_a < a.size() && a[end_a].isDigit())
                ++end_a;
            qsizetype end_b = j;
            while (end_b < b.size() && b[end_b].isDigit())
                ++end_b;
            QStringView run_a = a.sliced(i, end_a - i);
            QStringView run_b = b.sliced(j, end_b - j);
            // Stripping leading zeros, one digit kept, lets length then digits decide: "007"
            // against "10" compares "7" with "10", and the shorter run is smaller.
            while (run_a.size() > 1 && run_a.front() == u'0')
                run_a = run_a.sliced(1);
            while (run_b.size() > 1 && run_b.front() == u'0')
                run_b = run_b.sliced(1);
            if (run_a.size() != run_b.size())
                return run_a.size() < run_b.size();
            if (const int order = run_a.compare(run_b); order != 0)
                return order < 0;
            i = end_a;
            j = end_b;
            continue;
        }
        const QChar ca = a[i].toCaseFolded();
        const QChar cb = b[j].toCaseFolded();
        if (ca != cb)
            return ca < cb;
        ++i;
        ++j;
    }
    // One name ran out: the one with less left sorts first, so "SH" precedes "SH1".
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    // Equal but for case or leading zeros: a fixed order all the same.
    return a < b;
}

} // namespace kestrin
