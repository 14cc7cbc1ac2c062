// The document windows' plain rules: order totals rounded at every step with the fixed VAT
// factor, how the totals read, an invoice's totals as issued, the seller's note, the price
// change's net and VAT-inclusive prices, short numbers, window placement, the receipt's name
// and how it is written.
#include "dialogs/ordering/belgehesap.h"

#include "common/formats.h"
#include "common/memtable.h"

#include <QtTest>

using namespace vexor;
using namespace Qt::StringLiterals;

namespace {

// One order line's amount, discount and VAT rate, written by siparisSatirlari into TUTAR,
// INDIRIMTUTAR and KDV.
struct Satir
{
    double tutar;
    double indirim;
    double kdv;
};

// Order lines as the server sends them, with the columns the totals read (and a VAT rate
// the totals must not use).
MemTable siparisSatirlari(const QList<Satir> &satirlar)
{
    // The values below are set by column index, so this field order must stay 0 = TUTAR, 1 =
    // INDIRIMTUTAR, 2 = KDV.
    MemTable t;
    t.setFields({{u"TUTAR"_s, FieldType::Double, {}},
                 {u"INDIRIMTUTAR"_s, FieldType::Double, {}},
                 {u"KDV"_s, FieldType::Double, {}}});
    for (const Satir &s : satirlar) {
        const int r = t.appendRow();
        t.setDouble(r, 0, s.tutar);
        t.setDouble(r, 1, s.indirim);
        t.setDouble(r, 2, s.kdv);
    }
    return t;
}

// Turkish groups with '.' and uses ',' for decimals, English the reverse; rows pick one so the
// expected text does not hang on the default locale.
const QLocale kTurkce(QLocale::Turkish, QLocale::Turkey);
const QLocale kIngilizce(QLocale::English, QLocale::UnitedStates);

} // namespace

// Lets QTest hold a QList<Satir> column and QFETCH read it back.
Q_DECLARE_METATYPE(QList<Satir>)

class TstBelgeHesap : public QObject
{
    Q_OBJECT

private slots:
    // Turkish becomes the default for any formatting that is given no locale of its own.
    void initTestCase() { QLocale::setDefault(kTurkce); }

    void siparisToplami_data();
    void siparisToplami();
    void eksikSutunlar();
    void toplamYazilari_data();
    void toplamYazilari();
    void faturaToplamlari();
    void saticiNotu_data();
    void saticiNotu();
    void fiyatHesabi_data();
    void fiyatHesabi();
    void kisaSayilar_data();
    void kisaSayilar();
    void pencereAlanlari();
    void makbuzAdi();
    void tamYazma();
};

void TstBelgeHesap::siparisToplami_data()
{
    QTest::addColumn<QList<Satir>>("satirlar");
    QTest::addColumn<double>("toplam");
    QTest::addColumn<double>("indirim");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("vergi");
    QTest::addColumn<double>("genel");

    // No lines: every total is zero, and the grand total gets no VAT from an empty net.
    QTest::newRow("no lines") << QList<Satir>{} << 0.0 << 0.0 << 0.0 << 0.0 << 0.0;
    QTest::newRow("net 100 at 18 %") << QList<Satir>{{100, 0, 18}} << 100.0 << 0.0 << 100.0 << 18.0 << 118.0;
    // The lines' own rate is not used: 8 % lines still get 18 %.
    QTest::newRow("lines at 8 %") << QList<Satir>{{60, 5, 8}, {50, 5, 8}} << 110.0 << 10.0 << 100.0 << 18.0 << 118.0;
    // Rounded at every step: 0.005 + 0.005 is 0.01 then 0.02, where one rounding at the end
    // would give 0.01.
    QTest::newRow("rounded per line") << QList<Satir>{{0.005, 0.005, 18}, {0.005, 0.005, 18}} << 0.02 << 0.02 << 0.0
                                      << 0.0 << 0.0;
    // VAT = round(net x 1.18) - net: 33.33 x 1.18 = 39.3294 -> 39.33, VAT 6.00.
    QTest::newRow("vat from the rounded gross") << QList<Satir>{{33.333, 0, 18}} << 33.33 << 0.0 << 33.33 << 6.0
                                                << 39.33;
    // Discount above the amount: net 10 - 12.5 = -2.5, gross round(-2.5 x 1.18) = -2.95, so VAT
    // -0.45; the negative net is carried through as it is.
    QTest::newRow("discount above the sum") << QList<Satir>{{10, 12.5, 18}} << 10.0 << 12.5 << -2.5 << -0.45
                                            << -2.95;
}

void TstBelgeHesap::siparisToplami()
{
    QFETCH(QList<Satir>, satirlar);
    QFETCH(double, toplam);
    QFETCH(double, indirim);
    QFETCH(double, net);
    QFETCH(double, vergi);
    QFETCH(double, genel);
    // The totals are read from an in-memory table shaped like the server's order lines.
    const SiparisToplamlari t = siparisToplamlari(siparisSatirlari(satirlar));
    QCOMPARE(t.toplam, toplam);
    QCOMPARE(t.indirim, indirim);
    QCOMPARE(t.net, net);
    QCOMPARE(t.vergi, vergi);
    QCOMPARE(t.genel, genel);
}

void TstBelgeHesap::eksikSutunlar()
{
    // A closed table (a load that failed) and a table without the discount column.
    const SiparisToplamlari kapali = siparisToplamlari(MemTable());
    // A closed table gives zero totals instead of failing.
    QCOMPARE(kapali.genel, 0.0);

    MemTable t;
    t.setFields({{u"TUTAR"_s, FieldType::Double, {}}});
    // One line of 50 and one whose TUTAR is null: the null counts as 0, the missing INDIRIMTUTAR
    // column gives a discount of 0, and the grand total is 50 x 1.18 = 59.
    t.setDouble(t.appendRow(), 0, 50);
    const int bos = t.appendRow();
    t.setNull(bos, 0);
    const SiparisToplamlari s = siparisToplamlari(t);
    QCOMPARE(s.toplam, 50.0);
    QCOMPARE(s.indirim, 0.0);
    QCOMPARE(s.genel, 59.0);
}

void TstBelgeHesap::toplamYazilari_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("tutar");
    QTest::addColumn<QString>("tutarYazisi");
    QTest::addColumn<QString>("genelYazisi");

    // Each row passes the same value to all five totals. The first four use two decimals with
    // grouping. The grand total also pads to two integer digits (0 -> 00,00, 5.5 -> 05,50, -2.95
    // -> -02,95), so from 10 upwards both read alike.
    QTest::newRow("zero, tr") << kTurkce << 0.0 << u"0,00"_s << u"00,00"_s;
    QTest::newRow("zero, en") << kIngilizce << 0.0 << u"0.00"_s << u"00.00"_s;
    QTest::newRow("5.5, tr") << kTurkce << 5.5 << u"5,50"_s << u"05,50"_s;
    QTest::newRow("10, tr") << kTurkce << 10.0 << u"10,00"_s << u"10,00"_s;
    QTest::newRow("grouped, tr") << kTurkce << 1234567.89 << u"1.234.567,89"_s << u"1.234.567,89"_s;
    QTest::newRow("negative, tr") << kTurkce << -2.95 << u"-2,95"_s << u"-02,95"_s;
}

void TstBelgeHesap::toplamYazilari()
{
    QFETCH(QLocale, locale);
    QFETCH(double, tutar);
    QFETCH(QString, tutarYazisi);
    QFETCH(QString, genelYazisi);
    // Aggregate filled in toplam, indirim, net, vergi, genel order.
    const ToplamYazilari y = siparisToplamYazilari({tutar, tutar, tutar, tutar, tutar}, locale);
    QCOMPARE(y.toplam, tutarYazisi);
    QCOMPARE(y.indirim, tutarYazisi);
    QCOMPARE(y.net, tutarYazisi);
    QCOMPARE(y.vergi, tutarYazisi);
    QCOMPARE(y.genel, genelYazisi);
}

void TstBelgeHesap::faturaToplamlari()
{
    // Invoice footer columns are found by name; KDVDAHIL is a Currency field but is read as a
    // number like the rest.
    MemTable alt;
    alt.setFields({{u"TOPLAM"_s, FieldType::Double, {}},
                   {u"TOPLAMINDIRIM"_s, FieldType::Double, {}},
                   {u"MATRAH"_s, FieldType::Double, {}},
                   {u"KDVTUTAR"_s, FieldType::Double, {}},
                   {u"KDVDAHIL"_s, FieldType::Currency, {}}});
    // A footer with no row shows zeros, and the grand total here reads "0,00", without the order's
    // padding.
    const ToplamYazilari bos = faturaToplamYazilari(alt, kTurkce);
    QCOMPARE(bos.toplam, u"0,00"_s);
    QCOMPARE(bos.genel, u"0,00"_s);

    const int r = alt.appendRow();
    // Set by column index, in the field order declared above.
    const double degerler[] = {1500.5, 150.05, 1350.45, 108.04, 1458.49};
    for (int c = 0; c < 5; ++c)
        alt.setDouble(r, c, degerler[c]);
    // As issued: the invoice's own VAT (8 % here), never recomputed; the grand total with one
    // integer digit at least, unlike an order's.
    const ToplamYazilari y = faturaToplamYazilari(alt, kTurkce);
    QCOMPARE(y.toplam, u"1.500,50"_s);
    QCOMPARE(y.indirim, u"150,05"_s);
    QCOMPARE(y.net, u"1.350,45"_s);
    QCOMPARE(y.vergi, u"108,04"_s);
    QCOMPARE(y.genel, u"1.458,49"_s);
}

void TstBelgeHesap::saticiNotu_data()
{
    QTest::addColumn<QString>("bizim");
    QTest::addColumn<QString>("satici");
    QTest::addColumn<QString>("beklenen");

    // The line between the two notes is 22 hyphens.
    const QString cizgi(22, u'-');
    // A seller note that is empty or only whitespace (spaces, tabs, line breaks) leaves the
    // taker's note unchanged, even when that note is empty too.
    QTest::newRow("no seller note") << u"Hazırlanıyor"_s << QString() << u"Hazırlanıyor"_s;
    QTest::newRow("blanks only") << u"Hazırlanıyor"_s << u"   "_s << u"Hazırlanıyor"_s;
    QTest::newRow("blanks and line breaks") << QString() << u" \n\t "_s << QString();
    // Otherwise the result is the taker's note, a line break, the hyphen line, a line break, the
    // heading "Satıcı Notu:", a line break, and then the seller note exactly as given.
    QTest::newRow("note kept untrimmed") << u"Hazırlanıyor"_s << u" Acil "_s
                                         << u"Hazırlanıyor\n"_s + cizgi + u"\nSatıcı Notu:\n Acil "_s;
    // With no taker's note the result starts at the hyphen line, and a taker's note that already
    // ends in a line break gets no second one.
    QTest::newRow("no taker note") << QString() << u"Acil"_s << cizgi + u"\nSatıcı Notu:\nAcil"_s;
    QTest::newRow("taker note ends a line") << u"A\n"_s << u"B"_s << u"A\n"_s + cizgi + u"\nSatıcı Notu:\nB"_s;
}

void TstBelgeHesap::saticiNotu()
{
    QFETCH(QString, bizim);
    QFETCH(QString, satici);
    QFETCH(QString, beklenen);
    QCOMPARE(alaninNotu(bizim, satici), beklenen);
}

void TstBelgeHesap::fiyatHesabi_data()
{
    QTest::addColumn<double>("fiyat");
    QTest::addColumn<double>("oran");
    QTest::addColumn<QString>("net");
    QTest::addColumn<QString>("kdvDahil");

    // Net = price less the rate as a percentage, and the VAT-inclusive price = net x 1.18: 100 at
    // 10 % -> 90.00 and 106.20; 4 at 50 % -> 2.00 and 2.36.
    QTest::newRow("100 at 10 %") << 100.0 << 10.0 << u"90,00"_s << u"106,20"_s;
    // A rate of 0 or below leaves the price whole, and 100 % leaves nothing, written "00,00"
    // because kToplamBicimi pads to two integer digits.
    QTest::newRow("rate 0") << 100.0 << 0.0 << u"100,00"_s << u"118,00"_s;
    QTest::newRow("negative rate") << 100.0 << -5.0 << u"100,00"_s << u"118,00"_s;
    QTest::newRow("rate 100") << 100.0 << 100.0 << u"00,00"_s << u"00,00"_s;
    QTest::newRow("small price") << 4.0 << 50.0 << u"02,00"_s << u"02,36"_s;
}

void TstBelgeHesap::fiyatHesabi()
{
    QFETCH(double, fiyat);
    QFETCH(double, oran);
    QFETCH(QString, net);
    QFETCH(QString, kdvDahil);
    // Qualified because this test slot has the same name.
    const FiyatHesabi h = vexor::fiyatHesabi(fiyat, oran);
    QCOMPARE(formatNumber(h.net, kToplamBicimi, kTurkce), net);
    QCOMPARE(formatNumber(h.kdvDahil, kToplamBicimi, kTurkce), kdvDahil);
}

void TstBelgeHesap::kisaSayilar_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("sayi");
    QTest::addColumn<QString>("yazi");

    // Short numbers have no grouping and no trailing zeros, show up to three decimals (0.125), and
    // use the locale's decimal mark.
    QTest::newRow("whole") << kTurkce << 5.0 << u"5"_s;
    QTest::newRow("half, tr") << kTurkce << 2.5 << u"2,5"_s;
    QTest::newRow("half, en") << kIngilizce << 2.5 << u"2.5"_s;
    QTest::newRow("no grouping") << kTurkce << 1000000.0 << u"1000000"_s;
    QTest::newRow("three decimals") << kTurkce << 0.125 << u"0,125"_s;
    QTest::newRow("zero") << kTurkce << 0.0 << u"0"_s;
}

void TstBelgeHesap::kisaSayilar()
{
    QFETCH(QLocale, locale);
    QFETCH(double, sayi);
    QFETCH(QString, yazi);
    QCOMPARE(kisaSayi(sayi, locale), yazi);
}

void TstBelgeHesap::pencereAlanlari()
{
    const QRect ekran(0, 0, 1920, 1080);
    const QRect simdiki(300, 200, 640, 480);
    // After the screen and the current rectangle come the left, the top, the horizontal margin and
    // the vertical margin: 1920 - 100 = 1820 wide and 1080 - 150 = 930 high. A top of -1 keeps the
    // current top of 200. On the second screen the left is 1920 + 50 = 1970, the width 1280 - 100
    // = 1180 and the height 1024 - 150 = 874.
    QCOMPARE(pencereAlani(ekran, simdiki, 50, 50, 100, 150), QRect(50, 50, 1820, 930));
    // Without a top the window keeps its own.
    QCOMPARE(pencereAlani(ekran, simdiki, 40, -1, 80, 150), QRect(40, 200, 1840, 930));
    // A second screen to the right: positions count from that screen.
    QCOMPARE(pencereAlani(QRect(1920, 0, 1280, 1024), simdiki, 50, 50, 100, 150), QRect(1970, 50, 1180, 874));
    // A screen smaller than the margins gives no negative size.
    QCOMPARE(pencereAlani(QRect(0, 0, 80, 100), simdiki, 50, 50, 100, 150).size(), QSize(0, 0));
}

void TstBelgeHesap::makbuzAdi()
{
    // The sequence number follows the name with no padding, and a folder given with a trailing
    // slash gets no second separator.
    QCOMPARE(makbuzDosyaYolu(u"/home/ali/Belgeler"_s, 42), u"/home/ali/Belgeler/sanalposodeme42.pdf"_s);
    QCOMPARE(makbuzDosyaYolu(u"/home/ali/Belgeler/"_s, 7), u"/home/ali/Belgeler/sanalposodeme7.pdf"_s);
}

void TstBelgeHesap::tamYazma()
{
    QTemporaryDir dir;
    const QString yol = dir.filePath(u"sanalposodeme1.pdf"_s);
    // The second write replaces the first one whole.
    QVERIFY(dosyayaTamYaz(yol, "%PDF-1.4 first"));
    QVERIFY(dosyayaTamYaz(yol, "%PDF-1.4 second"));
    QFile f(yol);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("%PDF-1.4 second"));
    // Only the file itself is left: no temporary beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"sanalposodeme1.pdf"_s});

    // A path that cannot take the file (its folder is a file): false, and nothing written.
    const QString dosya = dir.filePath(u"dosya"_s);
    // A plain file named dosya, so a path beneath it has a file where a folder should be.
    QVERIFY(dosyayaTamYaz(dosya, "x"));
    QVERIFY(!dosyayaTamYaz(dosya + u"/sanalposodeme2.pdf"_s, "%PDF"));
    // Hidden files are listed too, so a dot-named leftover would show up here.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{u"dosya"_s, u"sanalposodeme1.pdf"_s}));
}

QTEST_MAIN(TstBelgeHesap)
#include "tst_belgehesap.moc"
