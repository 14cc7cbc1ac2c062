/*
 * Computes the order and invoice totals and their labels, the taker's note, the price split, short
 * number texts, window rectangles and receipt paths from plain values, and writes whole files
 * through QSaveFile. No state is kept between calls.
 */
#include "belgehesap.h"

#include "common/formats.h"
#include "common/memtable.h"

#include <QDir>
#include <QSaveFile>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

double hucre(const MemTable &t, int row, int column)
{
    // A column below 0 stands for a field the table cannot give, so each row adds 0 for it.
    return column < 0 ? 0.0 : t.asDouble(row, column);
}

} // namespace

SiparisToplamlari siparisToplamlari(const MemTable &satirlar)
{
    SiparisToplamlari t;
    const int tutar = satirlar.isActive() ? satirlar.fieldIndex(u"TUTAR") : -1;
    const int indirim = satirlar.isActive() ? satirlar.fieldIndex(u"INDIRIMTUTAR") : -1;
    for (int r = 0; r < satirlar.rowCount(); ++r) {
        t.toplam = Yuvarla(t.toplam + hucre(satirlar, r, tutar));
        t.indirim = Yuvarla(t.indirim + hucre(satirlar, r, indirim));
    }
    t.net = Yuvarla(t.toplam - t.indirim);
    // Rows with TUTAR 100 and 50 and INDIRIMTUTAR 10 give toplam 150, indirim 10 and net 140;
    // vergi is then Yuvarla(165.2) - 140, and the difference itself is not rounded again.
    t.vergi = Yuvarla(t.net * kSiparisKdvCarpani) - t.net;
    t.genel = Yuvarla(t.net + t.vergi);
    return t;
}

ToplamYazilari siparisToplamYazilari(const SiparisToplamlari &t, const QLocale &locale)
{
    return {formatNumber(t.toplam, kTutarBicimi, locale), formatNumber(t.indirim, kTutarBicimi, locale),
            formatNumber(t.net, kTutarBicimi, locale), formatNumber(t.vergi, kTutarBicimi, locale),
            formatNumber(t.genel, kToplamBicimi, locale)};
}

ToplamYazilari faturaToplamYazilari(const MemTable &alt, const QLocale &locale)
{
    auto deger = [&](QStringView alan) {
        const int c = alt.isActive() ? alt.fieldIndex(alan) : -1;
        // Only the first row is read; an inactive table, a missing field or zero rows give 0.
        return formatNumber(c >= 0 && alt.rowCount() > 0 ? alt.asDouble(0, c) : 0.0, kTutarBicimi, locale);
    };
    return {deger(u"TOPLAM"), deger(u"TOPLAMINDIRIM"), deger(u"MATRAH"), deger(u"KDVTUTAR"), deger(u"KDVDAHIL")};
}

QString alaninNotu(const QString &bizimMesaj, const QString &saticiNotu)
{
    if (saticiNotu.trimmed().isEmpty())
        return bizimMesaj;
    QString not_ = bizimMesaj;
    // A newline is added only when the taker's note has text not already ending in one, so an
    // empty note begins straight with the hyphens.
    if (!not_.isEmpty() && !not_.endsWith(u'\n'))
        not_ += u'\n';
    return not_ + QString(22, u'-') + u"\nSatıcı Notu:\n"_s + saticiNotu;
}

FiyatHesabi fiyatHesabi(double fiyat, double oran)
{
    FiyatHesabi h;
    // Price 200 at rate 10 gives net 180 and kdvDahil 212.4; a rate of 0 or below leaves net at
    // 200.
    h.net = oran > 0 ? fiyat - oran * fiyat / 100 : fiyat;
    h.kdvDahil = h.net * kSiparisKdvCarpani;
    return h;
}

QString kisaSayi(double value, const QLocale &locale)
{
    QLocale l = locale;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'f', QLocale::FloatingPointShortest);
}

QRect pencereAlani(const QRect &ekran, const QRect &simdiki, int sol, int ust, int genislikPayi, int yukseklikPayi)
{
    const int top = ust >= 0 ? ekran.top() + ust : simdiki.top();
    // Screen 0,0 1920x1080 with sol 10, ust -1, current top 50 and margins 40 and 80 gives 10,50
    // 1880x1000; qMax stops a margin wider than the screen from giving a negative size.
    return {ekran.left() + sol, top, qMax(0, ekran.width() - genislikPayi), qMax(0, ekran.height() - yukseklikPayi)};
}

QString makbuzDosyaYolu(const QString &klasor, qint32 sirano)
{
    return QDir(klasor).filePath(u"sanalposodeme"_s + QString::number(sirano) + u".pdf"_s);
}

bool dosyayaTamYaz(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        // After cancelWriting, commit discards the temporary file and returns false, so `path`
        // keeps what it held before.
        file.cancelWriting();
        file.commit();
        return false;
    }
    return file.commit();
}

} // namespace vexor
