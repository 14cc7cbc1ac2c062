#pragma once

// The arithmetic and the texts of the document windows and the balances window, as plain
// functions so that they can be checked without a window.

#include <QByteArray>
#include <QLocale>
#include <QRect>
#include <QString>

namespace vexor {

class MemTable;

// Order totals use this VAT factor whatever the lines carry (their own rates may differ).
inline constexpr double kSiparisKdvCarpani = 1.18;

// The totals of an order's (or the balances') lines, rounded with Yuvarla at every step:
// sums of TUTAR and INDIRIMTUTAR row by row, net = sum - discount, VAT = Yuvarla(net x 1.18)
// - net, grand total = net + VAT. Missing columns and empty cells count as 0.
struct SiparisToplamlari
{
    double toplam = 0;   // "Toplam:"
    double indirim = 0;  // "İndirim Toplam:"
    double net = 0;      // "Ara Toplam:"
    double vergi = 0;    // "Vergi:"
    double genel = 0;    // "Genel Toplam:"
};
SiparisToplamlari siparisToplamlari(const MemTable &satirlar);

// The five labels: amounts with "#,###,##0.00", the grand total with "#,###,##00.00" (at least
// two integer digits: 5.5 shows as 05,50 with Turkish separators).
struct ToplamYazilari
{
    QString toplam;
    QString indirim;
    QString net;
    QString vergi;
    QString genel;
};
ToplamYazilari siparisToplamYazilari(const SiparisToplamlari &t, const QLocale &locale = QLocale());

// An invoice's labels from its totals row as issued (first row of `alt`: TOPLAM,
// TOPLAMINDIRIM, MATRAH, KDVTUTAR, KDVDAHIL), every one with "#,###,##0.00"; without a row
// (the load failed) every label shows 0,00.
ToplamYazilari faturaToplamYazilari(const MemTable &alt, const QLocale &locale = QLocale());

// "Siparişi Alanın Notu:": the taker's note, followed, when the seller's note holds more than
// blanks, by a line of 22 hyphens, "Satıcı Notu:" and the seller's note as it came.
QString alaninNotu(const QString &bizimMesaj, const QString &saticiNotu);

// "Fiyat Değiştir": net = price - rate x price / 100 for a rate above 0, else the price;
// VAT-inclusive = net x 1.18.
struct FiyatHesabi
{
    double net = 0;
    double kdvDahil = 0;
};
FiyatHesabi fiyatHesabi(double fiyat, double oran);

// A number in its shortest plain decimal form with the locale's decimal separator and no
// grouping: 5, 2,5, 1000000.
QString kisaSayi(double value, const QLocale &locale = QLocale());

// Where a window goes on a screen: `sol` from the screen's left (and `ust` from its top, or
// the window's current top when `ust` is negative), the screen's width less `genislikPayi`,
// its height less `yukseklikPayi`.
QRect pencereAlani(const QRect &ekran, const QRect &simdiki, int sol, int ust, int genislikPayi,
                   int yukseklikPayi);

// "PDF Al": the receipt of web payment `sirano` in folder `klasor` ("sanalposodeme<N>.pdf").
QString makbuzDosyaYolu(const QString &klasor, qint32 sirano);

// Writes `bytes` to `path` through a temporary file renamed over `path` once everything is
// written, so that no reader ever sees half a file; false (and no file left behind by this
// call) when it cannot be written.
bool dosyayaTamYaz(const QString &path, const QByteArray &bytes);

} // namespace vexor
