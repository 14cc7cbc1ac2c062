#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace vexor {

// Display patterns of the number formatter. "," stands for the thousands separator and "."
// for the decimal separator of the user's locale.
inline const QString kTutarBicimi = QStringLiteral("#,###,##0.00");      // amounts, float columns
inline const QString kToplamBicimi = QStringLiteral("#,###,##00.00");    // grand totals: 5 -> 05,00
inline const QString kYuvarlamaBicimi = QStringLiteral("#,###,##.00");   // rounding: 0.5 -> ,50

// Rounds to `decimals` places, halves away from zero, on the value's decimal digits (the
// shortest decimal text of the double, so 2.675 rounds to 2.68 and 10.09 * 3 to 30.27).
double roundHalfAwayFromZero(double value, int decimals = 2);

namespace detail {
// The same rounding always done on the decimal digits (finite, non-zero values), without the
// shortcut roundHalfAwayFromZero takes away from halves; kept for checking that shortcut.
double roundOnDecimalDigits(double value, int decimals);
}

// Formats with one of the three patterns above (any pattern of the form "#,##0.00" with
// grouping, a minimum count of integer digits and a count of decimals is accepted).
QString formatNumber(double value, const QString &pattern, const QLocale &locale = QLocale());

// Two-decimal rounding through the rounding pattern: format, drop group separators, parse back.
double Yuvarla(double value);

// The locale the client formats and speaks with: the user's, or Turkish (Turkey) when the
// system names none (the C/POSIX locale of a machine nobody set up). The program's own texts
// are Turkish; dates such as "12 Dec 2026 10:30:00" and English standard dialogs beside them
// are what the bare C locale would give.
QLocale userLocale(const QLocale &system = QLocale::system());

// Dates of the grids and windows in the locale's short form ("12.12.2026" in Turkish); a
// date-time adds the locale's short time ("12.12.2026 10:30"), and one at midnight is a plain
// date for the reader. An invalid value is empty.
QString formatShortDate(QDate date, const QLocale &locale = QLocale());
QString formatShortDateTime(const QDateTime &dateTime, const QLocale &locale = QLocale());

} // namespace vexor
