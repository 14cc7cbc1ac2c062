/*
 * Reads the quantity text two ways. Strictly for sending, it throws on text that is not a finite
 * number; leniently while the user types, it falls back to 1. It also tests whether the four rates
 * add up to enough to show a discount.
 */
#include "stokhesap.h"

#include "server/errors.h"

#include <QLocale>

#include <cmath>

namespace vexor {

double miktarCevir(const QString &text)
{
    bool ok = false;
    const double miktar = QLocale().toDouble(text.trimmed(), &ok);
    // "inf" and "nan" read as numbers but are no quantity.
    if (!ok || !std::isfinite(miktar))
        throw InvalidOperation(QStringLiteral("'%1' geçerli bir miktar değil. Lütfen miktarı sayı olarak giriniz.")
                                   .arg(text));
    return miktar;
}

double hesapMiktari(const QString &text)
{
    bool ok = false;
    const double miktar = QLocale().toDouble(text.trimmed(), &ok);
    return ok && std::isfinite(miktar) ? miktar : 1;
}

bool indirimGorunur(const std::array<double, 4> &oranlar)
{
    // Rates 0.5, 0.3, 0, 0 sum to 0.8 and hide the discount. Rates 1, 0.5, 0, 0 sum to 1.5 and
    // show it.
    return oranlar[0] + oranlar[1] + oranlar[2] + oranlar[3] > 1;
}

} // namespace vexor
