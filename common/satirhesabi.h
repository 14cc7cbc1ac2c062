#pragma once

#include <array>

namespace vexor {

// The rate as it is applied: zero, below zero and not-a-number do nothing; above 100 counts
// as 100 (more than the whole amount cannot be taken off).
double gecerliIndirimOrani(double oran);

// Takes each rate, in order, off what the rates before it left: 100 with 10 and 5 is 85.50.
// Not rounded.
double ardisikIndirimUygula(double tutar, const std::array<double, 4> &oranlar);

// The cart line arithmetic, the one function for it: the stock dialog shows these figures
// while a quantity is typed, and the server derives its cart, order and balance lines (and
// the reports built on them) from the same call, so both agree to the cent. Invoice lines
// round each step instead: `lineAmounts` of the server's pricing.
struct SatirTutarlari
{
    double brut = 0;           // unit price x quantity, not rounded
    double net = 0;            // brut after the successive discounts, not rounded
    double indirim = 0;        // brut - net, not rounded (the dialog's discount box)
    double satirNet = 0;       // net, two decimals (NETTUTAR)
    double birimNet = 0;       // satirNet / quantity, two decimals; 0 for quantity 0 (NETBIRIMFIYAT)
    double kdvDahilBirim = 0;  // birimNet with VAT, two decimals
    double genelTutar = 0;     // kdvDahilBirim x quantity, two decimals: the dialog's "Tutar" (KDVLITUTAR)
    // The two-decimal figures the server's line tables carry beside those.
    double tutar = 0;          // brut, two decimals (TUTAR)
    double indirimTutari = 0;  // tutar - satirNet, so "Toplam" less "İndirim" is "Ara Toplam" (INDIRIMTUTAR)
    double vergi = 0;          // genelTutar - satirNet (VERGITUTARI)
};

// The total is built from the rounded VAT-inclusive unit price, not from the line net: price
// 10.00, quantity 3, rates 10 and 5, VAT 18 give unit net 8.55, VAT-inclusive 10.09 and a
// total of 30.27. Every rounding is Yuvarla (two decimals, halves away from zero).
SatirTutarlari satirTutarlariHesapla(double birimFiyat, double miktar, double kdvOran,
                                     const std::array<double, 4> &oranlar);

} // namespace vexor
