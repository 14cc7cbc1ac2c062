#pragma once

#include <QString>

#include <array>

namespace vexor {

// The line arithmetic the dialog shows (discount, VAT-inclusive unit price, total) is
// satirTutarlariHesapla of common/satirhesabi.h, the one the server's cart uses too.

// The quantity a caller sends after a confirmation: the quantity box's text read as a decimal
// number with the user's number format (QLocale()). Text that is no number (empty, a lone
// sign, letters) throws vexor::InvalidOperation, so the general error report shows it and no
// cart call is made.
double miktarCevir(const QString &text);

// The quantity the recalculation works with while the user types: the text as a number with
// the user's number format; text that is no number counts as the box's minimum, 1.
double hesapMiktari(const QString &text);

// Administrator variant: the discount caption and amount are shown exactly when the four
// rates add up to more than 1.
bool indirimGorunur(const std::array<double, 4> &oranlar);

} // namespace vexor
