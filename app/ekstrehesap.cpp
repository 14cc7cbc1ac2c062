/*
 * Computes a statement's running balance in whole kuruş and its side letter, and sorts statement
 * rows by type name. EkstreBakiyeHesapla() reads each cell through kurusOf() and marks each row
 * with bakiyeYonu().
 */
#include "ekstrehesap.h"

#include "common/memtable.h"

#include <cmath>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

// An amount in kuruş, rounded as Yuvarla rounds (halves away from zero).
qint64 kurusOf(const MemTable &t, int row, int column)
{
    // A missing column, a null cell or a non-finite value counts as 0.
    if (column < 0 || t.isNull(row, column))
        return 0;
    const double value = t.asDouble(row, column);
    if (!std::isfinite(value))
        return 0;
    // Example: 0.125 becomes 12.5 kuruş and rounds to 13; -0.125 rounds to -13.
    return std::llround(value * 100.0);
}

} // namespace

QString bakiyeYonu(qint64 kurus)
{
    if (kurus > 0)
        return u"B"_s;
    if (kurus < 0)
        return u"A"_s;
    return u" "_s;
}

qint64 EkstreBakiyeHesapla(MemTable &ekstre)
{
    const int borc = ekstre.fieldIndex(u"BORC");
    const int alacak = ekstre.fieldIndex(u"ALACAK");
    const int bakiye = ekstre.fieldIndex(u"BAKIYE");
    const int yon = ekstre.fieldIndex(u"D");
    qint64 kurus = 0;
    for (int row = 0; row < ekstre.rowCount(); ++row) {
        // Example: BORC 10.00 and ALACAK 2.50 add 750 kuruş, so BAKIYE is 7.5 and D is "B"; a next
        // row with ALACAK 7.50 brings the balance to 0 and a blank side.
        kurus += kurusOf(ekstre, row, borc) - kurusOf(ekstre, row, alacak);
        if (bakiye >= 0)
            ekstre.setDouble(row, bakiye, double(kurus) / 100.0);
        if (yon >= 0)
            ekstre.setString(row, yon, bakiyeYonu(kurus));
    }
    return kurus;
}

int HareketTuru(QStringView turadi)
{
    if (turadi == u"Tediye" || turadi == u"Tahsilat")
        return 1;
    // Case-sensitive: a name containing "Fatura" gives 2, one with "fatura" only gives 0.
    if (turadi.contains(u"Fatura", Qt::CaseSensitive))
        return 2;
    return 0;
}

} // namespace vexor
