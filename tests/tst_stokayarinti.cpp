// The stock detail and add-to-cart dialogs: the line arithmetic, the quantity reading, the
// amount box, and both windows driven offscreen, with their web pictures from a real
// vexor-server web endpoint and from a test responder.
#include "guimain.h"
#include "demoserver.h"
#include "guidriver.h"
#include "testhttp.h"

#include "common/async.h"
#include "common/formats.h"
#include "common/satirhesabi.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/stokayarintiadmin.h"
#include "dialogs/ordering/stokhesap.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "server/errors.h"

#include <QBuffer>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QThreadPool>
#include <QtTest>

#include <array>

using namespace vexor;
using namespace vexor::test;

using Oranlar = std::array<double, 4>;
// Registers the four-rate array so it can be a QTest column and be read back with QFETCH.
Q_DECLARE_METATYPE(Oranlar)

namespace {

// Upper limit in milliseconds for waiting on the thread pool and on web pictures.
constexpr int kWaitMs = 30000;

// The two locales read numbers the opposite way: Turkish groups with '.' and uses ',' for
// decimals, English the reverse, as the rows below show.
const QLocale kTurkce(QLocale::Turkish, QLocale::Turkey);
const QLocale kIngilizce(QLocale::English, QLocale::UnitedStates);

// A small PNG padded with zeros to exactly `size` bytes (the decoder stops at the end chunk).
QByteArray pngOfSize(qsizetype size, const QColor &color = QColor(200, 30, 40))
{
    // A 40x30 picture in one colour; the picture tests check exactly this size and colour after
    // decoding.
    QImage image(QSize(40, 30), QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The encoded image must be shorter than the size asked for, so that the 1199 and 1200 byte
    // rows differ only by padding.
    Q_ASSERT(bytes.size() < size);
    bytes.append(size - bytes.size(), '\0');
    return bytes;
}

// Both overloads bring pictures to one format, so that QImage comparisons compare pixels rather
// than formats.
QImage rgb(const QPixmap &p)
{
    return p.toImage().convertToFormat(QImage::Format_RGB32);
}

QImage rgb(const QImage &i)
{
    return i.convertToFormat(QImage::Format_RGB32);
}

// Replaces the quantity box's text the way a user does: select all, type.
void adetYaz(QSpinBox *adet, const QString &text)
{
    // Selecting all first makes the typing replace the old value. Empty text is written as a
    // Delete, which leaves the box empty.
    adet->selectAll();
    if (text.isEmpty())
        QTest::keyClick(adet, Qt::Key_Delete);
    else
        QTest::keyClicks(adet, text);
}

void kutuyaYaz(TutarKutusu *kutu, const QString &text)
{
    // Focus first, so the box holds the focus that the tests later move away from.
    kutu->setFocus();
    kutu->selectAll();
    QTest::keyClicks(kutu, text);
}

// Both dialogs lay out the same boxes; the tests read them through one shape.
struct Kutular
{
    TutarKutusu *indtutar;
    TutarKutusu *kdvdahiltutar;
    TutarKutusu *geneltutar;
};

// Works for both dialog types, since each has the three derived boxes under the same names.
template <typename D>
Kutular kutularOf(D *d)
{
    return {d->indtutar, d->kdvdahiltutar, d->geneltutar};
}

void kutularGosterir(const Kutular &k, const QString &indirim, const QString &kdvDahil, const QString &tutar)
{
    QCOMPARE(k.indtutar->text(), indirim);
    QCOMPARE(k.kdvdahiltutar->text(), kdvDahil);
    QCOMPARE(k.geneltutar->text(), tutar);
}

// Lets every background task finish and its completion run.
void havuzBitsin()
{
    // Waits for every task on the shared pool. It then delivers completions posted to this thread,
    // and runs the events those trigger.
    QVERIFY(asyncThreadPool()->waitForDone(kWaitMs));
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

// Checks the line arithmetic, the quantity readers and the amount box as plain functions. It then
// drives both dialogs offscreen and follows their web pictures, from the demo server and from a
// per-test responder.
class TstStokAyarinti : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    // Plain rules.
    void satirHesabi_data();
    void satirHesabi();
    void miktarCevir_data();
    void miktarCevir();
    void hesapMiktari_data();
    void hesapMiktari();
    void indirimGorunur_data();
    void indirimGorunur();

    // The amount box.
    void tutarKutusuGosterir_data();
    void tutarKutusuGosterir();
    void tutarKutusuYazilir_data();
    void tutarKutusuYazilir();
    void tutarKutusuKilitli();

    // The standard dialog.
    void kurulus();
    void adetYazilincaHesaplar_data();
    void adetYazilincaHesaplar();
    void fiyatDegisinceHesaplar();
    void gosterilinceCagiraninTutarlariDegisir();
    void sonuclar_data();
    void sonuclar();
    void fiyattaEnterHicbirSeyYapmaz();
    void onaydaAdetAraligaGirer_data();
    void onaydaAdetAraligaGirer();

    // Its web picture.
    void resimGovdesi_data();
    void resimGovdesi();
    void webResmiYerTutucununYerineGecer();
    void resmiOlmayanStokYerTutucudaKalir();
    void kisaYanitGosterilmez();
    void yokEdilenPencereyeYanitDokunmaz();

    // The administrator variant.
    void adminKurulus();
    void adminIndirimGorunurlugu_data();
    void adminIndirimGorunurlugu();
    void adminOranlarYazilincaHesaplar_data();
    void adminOranlarYazilincaHesaplar();
    void adminSonuclar_data();
    void adminSonuclar();
    void adminWebResmi();

private:
    // Started once for the whole case; its web root serves the stored pictures and its database
    // supplies the stock numbers below.
    DemoServer m_server;
    // A stock whose stored picture is at least 1200 bytes long, found in initTestCase.
    int m_resimliStok = 0;
    // A stock without a picture, used to check that the placeholder survives an error answer.
    int m_resimsizStok = 0;
    QByteArray m_resimliStokJpeg;
};

void TstStokAyarinti::initTestCase()
{
    // The expected texts such as "10,09" assume Turkish number formats.
    QLocale::setDefault(kTurkce);
    m_server.start();
    // Takes the lowest-numbered stock whose JPEG is at least 1200 bytes, the same length the
    // picture download requires in resimGovdesi.
    QSqlQuery q = m_server.db->exec(QStringLiteral(
        "SELECT s.id, p.jpeg FROM stocks s JOIN pictures p ON p.id = s.picture_id "
        "WHERE length(p.jpeg) >= 1200 ORDER BY s.id LIMIT 1"));
    QVERIFY(q.next());
    m_resimliStok = q.value(0).toInt();
    m_resimliStokJpeg = q.value(1).toByteArray();
    const std::optional<QVariant> resimsiz =
        m_server.db->scalar(QStringLiteral("SELECT id FROM stocks WHERE picture_id IS NULL ORDER BY id LIMIT 1"));
    QVERIFY(resimsiz);
    m_resimsizStok = resimsiz->toInt();
}

void TstStokAyarinti::cleanupTestCase()
{
    // Lets pending picture downloads finish before their server goes away.
    havuzBitsin();
    m_server.stop();
}

void TstStokAyarinti::init()
{
    // Some rows switch the default locale; every test starts from Turkish again.
    QLocale::setDefault(kTurkce);
}

// ---------------------------------------------------------------------------------------------
// Plain rules

void TstStokAyarinti::satirHesabi_data()
{
    QTest::addColumn<double>("fiyat");
    QTest::addColumn<double>("adet");
    QTest::addColumn<double>("kdv");
    QTest::addColumn<Oranlar>("oranlar");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("indirim");
    QTest::addColumn<double>("kdvDahil");
    QTest::addColumn<double>("tutar");

    // Gross 10 x 3 = 30. Successive rates give 30 x 0.9 x 0.95 = 25.65 net and 4.35 discount. The
    // unit net 8.55 x 1.18 = 10.089 rounds to 10.09, and 10.09 x 3 = 30.27.
    QTest::newRow("10 x 3, 10 and 5, VAT 18") << 10.0 << 3.0 << 18.0 << Oranlar{10, 5, 0, 0} << 25.65 << 4.35 << 10.09 << 30.27;
    // Added rates would take 15% and leave 8.50; taking 10% and then 5% of the rest leaves 8.55.
    QTest::newRow("successive, not added") << 10.0 << 1.0 << 18.0 << Oranlar{10, 5, 0, 0} << 8.55 << 1.45 << 10.09 << 10.09;
    // 12.34 x 1.18 = 14.5612 rounds to 14.56, and 14.56 x 2 = 29.12.
    QTest::newRow("all rates 0") << 12.34 << 2.0 << 18.0 << Oranlar{0, 0, 0, 0} << 24.68 << 0.0 << 14.56 << 29.12;
    // A rate of 100 discounts the whole 20, so nothing is left to tax or charge.
    QTest::newRow("rate 100") << 10.0 << 2.0 << 18.0 << Oranlar{100, 0, 0, 0} << 0.0 << 20.0 << 0.0 << 0.0;
    // Only the 5% applies: 10 x 0.95 = 9.5 net. Then 9.5 x 1.18 = 11.21.
    QTest::newRow("negative rate ignored") << 10.0 << 1.0 << 18.0 << Oranlar{-10, 5, 0, 0} << 9.5 << 0.5 << 11.21 << 11.21;
    QTest::newRow("quantity 0") << 10.0 << 0.0 << 18.0 << Oranlar{10, 0, 0, 0} << 0.0 << 0.0 << 0.0 << 0.0;
    // The discount stops at the full price, 10, and does not become 15.
    QTest::newRow("rate above 100 takes all, no more") << 10.0 << 1.0 << 18.0 << Oranlar{150, 0, 0, 0} << 0.0 << 10.0 << 0.0 << 0.0;
    // 200 x 0.75 = 150, and 150 x 1.2 = 180.
    QTest::newRow("last rate only") << 200.0 << 1.0 << 20.0 << Oranlar{0, 0, 0, 25} << 150.0 << 50.0 << 180.0 << 180.0;
    // The total comes from the rounded VAT-inclusive unit price: 1.19 x 7 = 8.33, where the
    // line net with VAT would give 8.34.
    QTest::newRow("total from the rounded unit") << 1.01 << 7.0 << 18.0 << Oranlar{0, 0, 0, 0} << 7.07 << 0.0 << 1.19 << 8.33;
    // 1.25 x 1.18 is 1.4749999... in binary; the half goes up on the decimal digits.
    QTest::newRow("half away from zero") << 1.25 << 1.0 << 18.0 << Oranlar{0, 0, 0, 0} << 1.25 << 0.0 << 1.48 << 1.48;
    // The unit net comes from the rounded line net: 1.43 / 2 = 0.715 gives 0.72, where the
    // unrounded 1.428 / 2 would give 0.71.
    QTest::newRow("unit net from line net") << 1.02 << 2.0 << 18.0 << Oranlar{30, 0, 0, 0} << 1.43 << 0.61 << 0.85 << 1.70;
    // 10.05 x 0.67 = 6.7335 rounds to 6.73, leaving 3.32 discount. The unit net 6.73 / 3 = 2.243
    // rounds to 2.24, then 2.24 x 1.1 = 2.464 rounds to 2.46, and 2.46 x 3 = 7.38.
    QTest::newRow("unit net rounds") << 3.35 << 3.0 << 10.0 << Oranlar{33, 0, 0, 0} << 6.73 << 3.32 << 2.46 << 7.38;
}

void TstStokAyarinti::satirHesabi()
{
    QFETCH(double, fiyat);
    QFETCH(double, adet);
    QFETCH(double, kdv);
    QFETCH(Oranlar, oranlar);
    QFETCH(double, net);
    QFETCH(double, indirim);
    QFETCH(double, kdvDahil);
    QFETCH(double, tutar);

    const SatirTutarlari h = satirTutarlariHesapla(fiyat, adet, kdv, oranlar);
    // The discount is kept unrounded; the box shows two decimals.
    QCOMPARE(Yuvarla(h.indirim), indirim);
    QCOMPARE(h.kdvDahilBirim, kdvDahil);
    QCOMPARE(h.genelTutar, tutar);
    // Even a negative rate or one over 100 must never produce a negative discount.
    QVERIFY(h.indirim >= 0);

    // Same inputs again, this time checking the line net, and that gross minus net rounds to the
    // same discount the box shows.
    const SatirTutarlari s = satirTutarlariHesapla(fiyat, adet, kdv, oranlar);
    QCOMPARE(s.satirNet, net);
    QCOMPARE(Yuvarla(s.brut - s.net), indirim);
}

void TstStokAyarinti::miktarCevir_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("okunur");
    QTest::addColumn<double>("miktar");

    // "1.234" is a thousands group in Turkish and a decimal fraction in English.
    QTest::newRow("tr thousands") << kTurkce << QStringLiteral("1.234") << true << 1234.0;
    QTest::newRow("tr whole") << kTurkce << QStringLiteral("12") << true << 12.0;
    QTest::newRow("tr decimal comma") << kTurkce << QStringLiteral("2,5") << true << 2.5;
    QTest::newRow("en decimal point") << kIngilizce << QStringLiteral("1.234") << true << 1.234;
    QTest::newRow("en thousands") << kIngilizce << QStringLiteral("1,234") << true << 1234.0;
    QTest::newRow("blanks around") << kTurkce << QStringLiteral(" 7 ") << true << 7.0;
    // Rows that must be refused with an error rather than read as 0.
    QTest::newRow("empty") << kTurkce << QString() << false << 0.0;
    QTest::newRow("lone minus") << kTurkce << QStringLiteral("-") << false << 0.0;
    QTest::newRow("lone plus") << kTurkce << QStringLiteral("+") << false << 0.0;
    QTest::newRow("letters") << kTurkce << QStringLiteral("on iki") << false << 0.0;
    QTest::newRow("number and letters") << kTurkce << QStringLiteral("12 adet") << false << 0.0;
    QTest::newRow("infinity") << kIngilizce << QStringLiteral("inf") << false << 0.0;
}

void TstStokAyarinti::miktarCevir()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(bool, okunur);
    QFETCH(double, miktar);
    // The reading follows the default locale; init puts Turkish back for the next test.
    QLocale::setDefault(locale);
    if (okunur) {
        QCOMPARE(vexor::miktarCevir(text), miktar);
        return;
    }
    try {
        // Must throw InvalidOperation; returning any value fails the row.
        vexor::miktarCevir(text);
        QFAIL("no error for text that is no number");
    } catch (const InvalidOperation &e) {
        // The general error report shows the message: it must say which text was refused.
        QVERIFY2(e.message().contains(u'\'' + text + u'\''), qPrintable(e.message()));
        // The message must also name what was being read.
        QVERIFY(e.message().contains(QStringLiteral("miktar")));
    }
}

void TstStokAyarinti::hesapMiktari_data()
{
    // Unlike miktarCevir, empty text and a lone minus count as 1 here. A typed 0 stays 0.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("miktar");
    QTest::newRow("number") << QStringLiteral("7") << 7.0;
    QTest::newRow("zero stays zero") << QStringLiteral("0") << 0.0;
    QTest::newRow("thousands") << QStringLiteral("1.500") << 1500.0;
    QTest::newRow("empty counts as 1") << QString() << 1.0;
    QTest::newRow("lone minus counts as 1") << QStringLiteral("-") << 1.0;
}

void TstStokAyarinti::hesapMiktari()
{
    QFETCH(QString, text);
    QFETCH(double, miktar);
    QCOMPARE(vexor::hesapMiktari(text), miktar);
}

void TstStokAyarinti::indirimGorunur_data()
{
    QTest::addColumn<Oranlar>("oranlar");
    QTest::addColumn<bool>("gorunur");
    // Judging by the rows, the discount shows only when the rates add up to more than 1. So 0.5 +
    // 0.5 = 1 hides, 1.01 shows, and four times 0.3 = 1.2 shows.
    QTest::newRow("0.5 + 0.5 = 1 hides") << Oranlar{0.5, 0.5, 0, 0} << false;
    QTest::newRow("1 + 0.5 shows") << Oranlar{1, 0.5, 0, 0} << true;
    QTest::newRow("exactly 1 hides") << Oranlar{0, 0, 0, 1} << false;
    QTest::newRow("just above 1 shows") << Oranlar{0, 0, 0, 1.01} << true;
    QTest::newRow("none") << Oranlar{0, 0, 0, 0} << false;
    QTest::newRow("spread over four") << Oranlar{0.3, 0.3, 0.3, 0.3} << true;
}

void TstStokAyarinti::indirimGorunur()
{
    QFETCH(Oranlar, oranlar);
    QFETCH(bool, gorunur);
    QCOMPARE(vexor::indirimGorunur(oranlar), gorunur);
}

// ---------------------------------------------------------------------------------------------
// The amount box

void TstStokAyarinti::tutarKutusuGosterir_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("deger");
    QTest::addColumn<QString>("text");
    // The display uses two decimals with locale grouping; 4.345 shows as 4,35.
    QTest::newRow("tr") << kTurkce << 1234.5 << QStringLiteral("1.234,50");
    QTest::newRow("en") << kIngilizce << 1234.5 << QStringLiteral("1,234.50");
    QTest::newRow("zero") << kTurkce << 0.0 << QStringLiteral("0,00");
    QTest::newRow("millions") << kTurkce << 1234567.891 << QStringLiteral("1.234.567,89");
    QTest::newRow("half up") << kTurkce << 4.345 << QStringLiteral("4,35");
    QTest::newRow("negative") << kTurkce << -4.35 << QStringLiteral("-4,35");
}

void TstStokAyarinti::tutarKutusuGosterir()
{
    QFETCH(QLocale, locale);
    QFETCH(double, deger);
    QFETCH(QString, text);
    QLocale::setDefault(locale);
    TutarKutusu kutu;
    kutu.setValue(deger);
    QCOMPARE(kutu.text(), text);
    // The value is kept as given, not as shown.
    QCOMPARE(kutu.value(), deger);
}

void TstStokAyarinti::tutarKutusuYazilir_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("yazilan");
    QTest::addColumn<double>("deger");
    QTest::addColumn<QString>("sonra");
    QTest::newRow("tr with thousands") << kTurkce << QStringLiteral("1.234,5") << 1234.5 << QStringLiteral("1.234,50");
    QTest::newRow("tr plain") << kTurkce << QStringLiteral("12") << 12.0 << QStringLiteral("12,00");
    QTest::newRow("en") << kIngilizce << QStringLiteral("1,234.5") << 1234.5 << QStringLiteral("1,234.50");
    // Text that is no number leaves the previous value, 7.5, in place.
    QTest::newRow("letters keep the value") << kTurkce << QStringLiteral("abc") << 7.5 << QStringLiteral("7,50");
    QTest::newRow("empty keeps the value") << kTurkce << QString() << 7.5 << QStringLiteral("7,50");
}

void TstStokAyarinti::tutarKutusuYazilir()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, yazilan);
    QFETCH(double, deger);
    QFETCH(QString, sonra);
    QLocale::setDefault(locale);
    // A second widget in the same window gives the focus somewhere to go when the box is left.
    QWidget pencere;
    auto *kutu = new TutarKutusu(&pencere);
    auto *baska = new QLineEdit(&pencere);
    kutu->setValue(7.5);
    // The box starts read-only (see tutarKutusuKilitli), so it is unlocked to accept typing.
    kutu->setReadOnly(false);
    pencere.show();
    QVERIFY(QTest::qWaitForWindowExposed(&pencere));
    QSignalSpy birakilan(kutu, &TutarKutusu::keyReleased);
    kutu->setFocus();
    kutu->selectAll();
    if (yazilan.isEmpty())
        QTest::keyClick(kutu, Qt::Key_Delete);
    else
        QTest::keyClicks(kutu, yazilan);
    // The value follows the typing at once, before the box is left.
    QCOMPARE(kutu->value(), deger);
    QVERIFY(birakilan.count() >= 1);
    // Leaving the box shows the value in the display format.
    baska->setFocus();
    // Retried, since the reformatting comes through the focus change delivered as an event.
    QTRY_COMPARE(kutu->text(), sonra);
}

void TstStokAyarinti::tutarKutusuKilitli()
{
    QWidget pencere;
    auto *kutu = new TutarKutusu(&pencere);
    kutu->setValue(3);
    pencere.show();
    // A new box is read-only; keys typed into it change neither its value nor its text.
    QVERIFY(kutu->isReadOnly());
    kutu->setFocus();
    QTest::keyClicks(kutu, QStringLiteral("99"));
    QCOMPARE(kutu->value(), 3.0);
    QCOMPARE(kutu->text(), QStringLiteral("3,00"));
}

// ---------------------------------------------------------------------------------------------
// The standard dialog

void TstStokAyarinti::kurulus()
{
    QWidget sahip;
    // The owner's geometry lets the test check that the dialog centres on it.
    sahip.setGeometry(100, 40, 600, 500);
    sahip.show();
    Tstokayarinti d(m_server.webRoot(), &sahip);
    QCOMPARE(d.windowTitle(), QStringLiteral("Sepete Ekle"));
    QCOMPARE(d.ParcaliTus1->text(), QStringLiteral("Sipariş ekle"));
    QCOMPARE(d.ParcaliTus2->text(), QStringLiteral("Vazgeç"));
    QCOMPARE(d.Label2->text(), QStringLiteral("Fiyat:"));
    QCOMPARE(d.indirimoran->text(), QStringLiteral("İndirim:"));
    QStringList basliklar;
    for (QLabel *l : d.findChildren<QLabel *>())
        basliklar << l->text();
    for (const char *b : {"Barkod:", "Açıklama:", "Kod:", "Marka:", "Model:", "Adet:", "KDV Dahil:", "Tutar:"})
        QVERIFY2(basliklar.contains(QString::fromUtf8(b)), b);
    // "Finish Kod:" belongs only to the administrator dialog, which in turn lacks "Kod:".
    QVERIFY(!basliklar.contains(QStringLiteral("Finish Kod:")));
    // Quantity box range is 1 to 10000, starting at 1.
    QCOMPARE(d.adet->minimum(), 1);
    QCOMPARE(d.adet->maximum(), 10000);
    QCOMPARE(d.adet->value(), 1);
    for (TutarKutusu *k : {d.birimfiyat, d.indtutar, d.kdvdahiltutar, d.geneltutar})
        QVERIFY(k->isReadOnly());
    QCOMPARE(d.kdvoran, 0.0);
    QCOMPARE(d._stokno, 0);
    // A picture is present before any download, so the dialog is never blank while one is pending.
    QVERIFY(d.Image1->hasPicture());  // the placeholder

    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The size is fixed, independent of the owner.
    QCOMPARE(d.size(), QSize(550, 631));
    // Centred on its owner (across; the test screen is lower than the window).
    QCOMPARE(d.frameGeometry().center().x(), sahip.frameGeometry().center().x());
    // Showing puts the focus on the quantity with its text "1", ready to be typed over.
    QCOMPARE(QApplication::focusWidget(), d.adet);
    QCOMPARE(d.adet->text(), QStringLiteral("1"));
}

void TstStokAyarinti::adetYazilincaHesaplar_data()
{
    QTest::addColumn<double>("fiyat");
    QTest::addColumn<Oranlar>("oranlar");
    QTest::addColumn<QString>("yazilan");
    QTest::addColumn<QString>("indirim");
    QTest::addColumn<QString>("kdvDahil");
    QTest::addColumn<QString>("tutar");
    // Same figures as the first row of satirHesabi, shown in Turkish format.
    QTest::newRow("3 pieces") << 10.0 << Oranlar{10, 5, 0, 0} << QStringLiteral("3") << QStringLiteral("4,35")
                              << QStringLiteral("10,09") << QStringLiteral("30,27");
    QTest::newRow("0 typed") << 10.0 << Oranlar{10, 5, 0, 0} << QStringLiteral("0") << QStringLiteral("0,00")
                             << QStringLiteral("0,00") << QStringLiteral("0,00");
    // An emptied quantity is computed as 1 (see hesapMiktari), although the box stays empty.
    QTest::newRow("emptied counts as 1") << 10.0 << Oranlar{10, 5, 0, 0} << QString() << QStringLiteral("1,45")
                                         << QStringLiteral("10,09") << QStringLiteral("10,09");
    // 1234.56 x 1.18 = 1456.7808 rounds to 1456.78, and 1456.78 x 1500 = 2185170.
    QTest::newRow("thousands") << 1234.56 << Oranlar{0, 0, 0, 0} << QStringLiteral("1500") << QStringLiteral("0,00")
                               << QStringLiteral("1.456,78") << QStringLiteral("2.185.170,00");
}

void TstStokAyarinti::adetYazilincaHesaplar()
{
    QFETCH(double, fiyat);
    QFETCH(Oranlar, oranlar);
    QFETCH(QString, yazilan);
    QFETCH(QString, indirim);
    QFETCH(QString, kdvDahil);
    QFETCH(QString, tutar);
    Tstokayarinti d(m_server.webRoot());
    d.kdvoran = 18;
    d.ind1 = oranlar[0];
    d.ind2 = oranlar[1];
    d.ind3 = oranlar[2];
    d.ind4 = oranlar[3];
    d.birimfiyat->setValue(fiyat);
    // Starts at 2 so that the typed text replaces a value different from what is expected.
    d.adet->setValue(2);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    adetYaz(d.adet, yazilan);
    // The box keeps the typed text, 0 or empty included; bringing it into range happens only on
    // confirming (see onaydaAdetAraligaGirer).
    QCOMPARE(d.adet->text(), yazilan);
    kutularGosterir(kutularOf(&d), indirim, kdvDahil, tutar);
}

void TstStokAyarinti::fiyatDegisinceHesaplar()
{
    Tstokayarinti d(m_server.webRoot());
    d.kdvoran = 18;
    d.ind1 = 10;
    d.ind2 = 5;
    d.birimfiyat->setValue(20);
    d.birimfiyat->setReadOnly(false);
    d.adet->setValue(3);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // Price 20, 3 pieces: 60 x 0.855 = 51.30 net and 8.70 discount. Then 17.10 x 1.18 = 20.178
    // rounds to 20.18, and 20.18 x 3 = 60.54.
    kutularGosterir(kutularOf(&d), QStringLiteral("8,70"), QStringLiteral("20,18"), QStringLiteral("60,54"));
    // Typing a new price recomputes all three boxes, here back to the 10 x 3 figures.
    kutuyaYaz(d.birimfiyat, QStringLiteral("10"));
    kutularGosterir(kutularOf(&d), QStringLiteral("4,35"), QStringLiteral("10,09"), QStringLiteral("30,27"));
    QCOMPARE(d.birimfiyat->value(), 10.0);
}

void TstStokAyarinti::gosterilinceCagiraninTutarlariDegisir()
{
    // Whatever a caller writes into the derived boxes, the window shows its own figures.
    Tstokayarinti d(m_server.webRoot());
    // Price 10, quantity 1, VAT 18 and no rates give 10 x 1.18 = 11.80. The 999s written below are
    // replaced on showing.
    d.kdvoran = 18;
    d.birimfiyat->setValue(10);
    d.indtutar->setValue(999);
    d.kdvdahiltutar->setValue(999);
    d.geneltutar->setValue(999);
    d.show();
    kutularGosterir(kutularOf(&d), QStringLiteral("0,00"), QStringLiteral("11,80"), QStringLiteral("11,80"));
}

void TstStokAyarinti::sonuclar_data()
{
    QTest::addColumn<QString>("eylem");
    QTest::addColumn<int>("sonuc");
    // Confirming paths end exec with 1 and cancelling paths with 2. The quantity typed before
    // either stays readable.
    QTest::newRow("Sipariş ekle") << QStringLiteral("ekle") << 1;
    QTest::newRow("Enter in the quantity") << QStringLiteral("enter") << 1;
    QTest::newRow("keypad Enter in the quantity") << QStringLiteral("keypad") << 1;
    QTest::newRow("Vazgeç") << QStringLiteral("vazgec") << 2;
    QTest::newRow("Enter on a focused Vazgeç") << QStringLiteral("vazgecEnter") << 2;
    QTest::newRow("Escape") << QStringLiteral("escape") << 2;
    QTest::newRow("close box") << QStringLiteral("kapat") << 2;
}

void TstStokAyarinti::sonuclar()
{
    QFETCH(QString, eylem);
    QFETCH(int, sonuc);
    Tstokayarinti d(m_server.webRoot());
    d.birimfiyat->setValue(10);
    // The lambda drives the dialog once exec has shown it; the returned object is held in surucu
    // until the test ends.
    auto surucu = whenShown<Tstokayarinti>([eylem](Tstokayarinti *w) {
        adetYaz(w->adet, QStringLiteral("4"));
        if (eylem == u"ekle") {
            w->ParcaliTus1->click();
        } else if (eylem == u"enter") {
            QTest::keyClick(w->adet, Qt::Key_Return);
        } else if (eylem == u"keypad") {
            QTest::keyClick(w->adet, Qt::Key_Enter, Qt::KeypadModifier);
        } else if (eylem == u"vazgec") {
            w->ParcaliTus2->click();
        } else if (eylem == u"vazgecEnter") {
            // Enter presses the button that has the focus, which a window only hands out once
            // it is active (later than shown on a busy machine).
            if (!QTest::qWaitForWindowActive(w))
                return;
            w->ParcaliTus2->setFocus();
            QTRY_COMPARE(QApplication::focusWidget(), w->ParcaliTus2);
            QTest::keyClick(w->ParcaliTus2, Qt::Key_Return);
        } else if (eylem == u"escape") {
            QTest::keyClick(w->adet, Qt::Key_Escape);
        } else {
            w->close();
        }
    });
    // Cancelling does not undo the typed quantity, and no path alters the price.
    QCOMPARE(d.exec(), sonuc);
    QCOMPARE(d.miktar(), 4.0);
    QCOMPARE(d.birimfiyat->value(), 10.0);
}

void TstStokAyarinti::fiyattaEnterHicbirSeyYapmaz()
{
    Tstokayarinti d(m_server.webRoot());
    d.birimfiyat->setValue(10);
    d.birimfiyat->setReadOnly(false);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QSignalSpy bitti(&d, &QDialog::finished);
    // Enter and keypad Enter are tried both in the editable price and in the read-only discount
    // box.
    for (QWidget *w : {static_cast<QWidget *>(d.birimfiyat), static_cast<QWidget *>(d.indtutar)}) {
        w->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), w);
        QTest::keyClick(w, Qt::Key_Return);
        QTest::keyClick(w, Qt::Key_Enter, Qt::KeypadModifier);
        // Lets any close or focus change that the keys queued be delivered before checking.
        QCoreApplication::processEvents();
        QVERIFY(d.isVisible());
        QCOMPARE(bitti.count(), 0);
        // Nor does the focus move on.
        QCOMPARE(QApplication::focusWidget(), w);
    }
    // The price keeps its value and its display format.
    QCOMPARE(d.birimfiyat->text(), QStringLiteral("10,00"));
}

void TstStokAyarinti::onaydaAdetAraligaGirer_data()
{
    QTest::addColumn<QString>("yazilan");
    QTest::addColumn<double>("miktar");
    // 0 and an empty box both come back as the minimum 1; 10000 is kept as the maximum.
    QTest::newRow("0 becomes the minimum") << QStringLiteral("0") << 1.0;
    QTest::newRow("nothing becomes the minimum") << QString() << 1.0;
    QTest::newRow("in range") << QStringLiteral("250") << 250.0;
    QTest::newRow("maximum") << QStringLiteral("10000") << 10000.0;
}

void TstStokAyarinti::onaydaAdetAraligaGirer()
{
    // What the caller reads after Enter is a quantity the box allows, never a 0 line.
    QFETCH(QString, yazilan);
    QFETCH(double, miktar);
    Tstokayarinti d(m_server.webRoot());
    d.birimfiyat->setValue(10);
    d.adet->setValue(5);  // a cart line's quantity
    auto surucu = whenShown<Tstokayarinti>([yazilan](Tstokayarinti *w) {
        adetYaz(w->adet, yazilan);
        QCOMPARE(w->adet->text(), yazilan);
        QTest::keyClick(w->adet, Qt::Key_Return);
    });
    // Enter in the quantity confirms; the quantity read back and the box's value are both inside
    // the range.
    QCOMPARE(d.exec(), 1);
    QCOMPARE(d.miktar(), miktar);
    QCOMPARE(d.adet->value(), int(miktar));
}

// ---------------------------------------------------------------------------------------------
// The web picture of the standard dialog

void TstStokAyarinti::resimGovdesi_data()
{
    QTest::addColumn<HttpAnswer>("yanit");
    QTest::addColumn<bool>("iptal");
    QTest::addColumn<bool>("resim");
    // At 1200 bytes the body is decoded and shown; at 1199 the same picture is thrown away.
    QTest::newRow("1200 bytes shown") << HttpAnswer{200, "OK", "image/png", pngOfSize(1200)} << false << true;
    QTest::newRow("1199 bytes discarded") << HttpAnswer{200, "OK", "image/png", pngOfSize(1199)} << false << false;
    // The content type is ignored; only the status, the length and a decodable body decide.
    QTest::newRow("type not looked at") << HttpAnswer{200, "OK", "application/octet-stream", pngOfSize(5000)} << false << true;
    QTest::newRow("error status") << HttpAnswer{404, "Not Found", "image/png", pngOfSize(5000)} << false << false;
    QTest::newRow("no picture") << HttpAnswer{200, "OK", "image/png", QByteArray(5000, 'x')} << false << false;
    QTest::newRow("empty") << HttpAnswer{200, "OK", "image/png", QByteArray()} << false << false;
    // A cancellation set before the call stops it before any request is sent.
    QTest::newRow("cancelled") << HttpAnswer{200, "OK", "image/png", pngOfSize(5000)} << true << false;
}

void TstStokAyarinti::resimGovdesi()
{
    QFETCH(HttpAnswer, yanit);
    QFETCH(bool, iptal);
    QFETCH(bool, resim);
    TestHttpServer sunucu;
    // The responder serves this answer for the path.
    sunucu.answers.insert("resimgoster.ashx?id=5", {yanit});
    const std::atomic<bool> iptalEt(iptal);
    // GosterYeni gives a null image for every refused answer, and the decoded picture otherwise.
    const QImage sonuc = GosterYeni(sunucu.rootText() + QStringLiteral("resimgoster.ashx?id=5"), iptalEt);
    QCOMPARE(!sonuc.isNull(), resim);
    if (resim) {
        // The decoded picture is the 40x30 red one made by pngOfSize.
        QCOMPARE(sonuc.size(), QSize(40, 30));
        QCOMPARE(sonuc.pixelColor(3, 3), QColor(200, 30, 40));
    }
    // One request per call, or none when cancelled beforehand.
    QCOMPARE(sunucu.count("resimgoster.ashx?id=5"), iptal ? 0 : 1);
}

void TstStokAyarinti::webResmiYerTutucununYerineGecer()
{
    Tstokayarinti d(m_server.webRoot());
    d._stokno = m_resimliStok;
    // The address is the web root plus resimgoster.ashx with the stock number.
    QCOMPARE(d.resimAdresi(), m_server.webRoot() + QStringLiteral("resimgoster.ashx?id=%1").arg(m_resimliStok));
    // Kept to prove that the picture shown later is a different one.
    const QImage yerTutucu = rgb(d.Image1->currentPicture());
    QSignalSpy geldi(&d, &Tstokayarinti::webResmiGeldi);
    d.show();
    // Accepts a signal that arrived before wait() began, since show() starts the download.
    QVERIFY(geldi.wait(kWaitMs) || geldi.count() > 0);
    QImage beklenen;
    // The expected picture is the stored JPEG decoded locally.
    QVERIFY(beklenen.loadFromData(m_resimliStokJpeg));
    const QImage gosterilen = rgb(d.Image1->currentPicture());
    QVERIFY(gosterilen != yerTutucu);
    QCOMPARE(gosterilen, rgb(beklenen));

    // Every activation asks again; each answer replaces the picture again.
    const int onceki = geldi.count();
    // Activating another window and then the dialog again must start a new download, and its
    // answer must arrive.
    QWidget baska;
    baska.show();
    baska.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&baska));
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_VERIFY_WITH_TIMEOUT(geldi.count() > onceki, kWaitMs);
}

void TstStokAyarinti::resmiOlmayanStokYerTutucudaKalir()
{
    // The vendor answers a stock without a picture with an error page: the placeholder stays.
    Tstokayarinti d(m_server.webRoot());
    d._stokno = m_resimsizStok;
    const QImage yerTutucu = rgb(d.Image1->currentPicture());
    QSignalSpy geldi(&d, &Tstokayarinti::webResmiGeldi);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // The request has finished once the pool is idle, so a missing signal here is final.
    havuzBitsin();
    QCOMPARE(geldi.count(), 0);
    QCOMPARE(rgb(d.Image1->currentPicture()), yerTutucu);
}

void TstStokAyarinti::kisaYanitGosterilmez()
{
    // The 1199/1200 boundary through the whole window: the caller's picture stays for 1199
    // bytes and is replaced for 1200.
    TestHttpServer sunucu;
    // Stock 41 gets a 1199-byte answer and stock 42 a 1200-byte blue one.
    sunucu.answers.insert("resimgoster.ashx?id=41", {HttpAnswer{200, "OK", "image/png", pngOfSize(1199)}});
    sunucu.answers.insert("resimgoster.ashx?id=42", {HttpAnswer{200, "OK", "image/png", pngOfSize(1200, Qt::blue)}});
    for (int stok : {41, 42}) {
        Tstokayarinti d(sunucu.rootText());
        // The caller's own green picture shows whether an answer replaced it.
        QPixmap cagiranin(20, 20);
        cagiranin.fill(Qt::green);
        d.Image1->setPicture(cagiranin);
        d._stokno = stok;
        QSignalSpy geldi(&d, &Tstokayarinti::webResmiGeldi);
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        // Waits until the request reaches the responder; havuzBitsin then lets its answer
        // complete.
        QTRY_COMPARE_WITH_TIMEOUT(sunucu.count(QByteArray("resimgoster.ashx?id=") + QByteArray::number(stok)), 1, kWaitMs);
        havuzBitsin();
        const QImage gosterilen = rgb(d.Image1->currentPicture());
        if (stok == 41) {
            QCOMPARE(geldi.count(), 0);
            QCOMPARE(gosterilen, rgb(cagiranin));
        } else {
            QCOMPARE(geldi.count(), 1);
            QCOMPARE(gosterilen.size(), QSize(40, 30));
            QCOMPARE(gosterilen.pixelColor(5, 5), QColor(Qt::blue));
        }
    }
}

void TstStokAyarinti::yokEdilenPencereyeYanitDokunmaz()
{
    // The picture is on its way when the caller frees the dialog; the answer must go nowhere.
    TestHttpServer sunucu;
    // The 400 ms delay keeps the answer pending while the dialog is deleted.
    HttpAnswer gec{200, "OK", "image/png", pngOfSize(4000)};
    gec.delayMs = 400;
    sunucu.answers.insert("resimgoster.ashx?id=9", {gec});
    auto *d = new Tstokayarinti(sunucu.rootText());
    d->_stokno = 9;
    // Becomes null when the dialog is deleted, proving that the delete took effect.
    QPointer<Tstokayarinti> izle(d);
    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d));
    QTRY_COMPARE_WITH_TIMEOUT(sunucu.count("resimgoster.ashx?id=9"), 1, kWaitMs);
    delete d;
    QVERIFY(!izle);
    // The worker ends, its completion runs on this thread, and nothing is touched.
    havuzBitsin();
    QTest::qWait(600);  // lets the late answer go out too
    havuzBitsin();

    // A dialog made afterwards is not reached by that old answer either.
    Tstokayarinti yeni(sunucu.rootText());
    // A new dialog keeps its placeholder after pending events have run.
    const QImage yerTutucu = rgb(yeni.Image1->currentPicture());
    QCoreApplication::processEvents();
    QCOMPARE(rgb(yeni.Image1->currentPicture()), yerTutucu);
}

// ---------------------------------------------------------------------------------------------
// The administrator variant

void TstStokAyarinti::adminKurulus()
{
    // Ac builds the dialog for stock 77; the unique_ptr owns it.
    std::unique_ptr<TstokayarintiAdmin> d(TstokayarintiAdmin::Ac(m_server.webRoot(), 77));
    QCOMPARE(d->windowTitle(), QStringLiteral("Sepete Ekle"));
    QCOMPARE(d->stokNo(), 77);
    QStringList basliklar;
    for (QLabel *l : d->findChildren<QLabel *>())
        basliklar << l->text();
    for (const char *b : {"Barkod:", "Açıklama:", "Finish Kod:", "Marka:", "Model:", "Adet:", "Fiyat:", "İndirim:",
                          "KDV Dahil:", "Tutar:", "İsk", "İsk2", "İsk3", "İsk4"})
        QVERIFY2(basliklar.contains(QString::fromUtf8(b)), b);
    QVERIFY(!basliklar.contains(QStringLiteral("Kod:")));
    // The rate boxes and the price start read-only.
    for (TutarKutusu *k : {d->edindirim1, d->edindirim2, d->edindirim3, d->edindirim4, d->birimfiyat})
        QVERIFY(k->isReadOnly());
    QCOMPARE(d->adet->minimum(), 1);
    QCOMPARE(d->adet->maximum(), 10000);
    // The picture address stays empty until the dialog is shown; then it points at stock 77.
    QCOMPARE(d->AsyncResim1->Url(), QString());

    d->show();
    QVERIFY(QTest::qWaitForWindowActive(d.get()));
    // GridPanel2 stays hidden after showing unless a caller shows it, as
    // adminOranlarYazilincaHesaplar does.
    QVERIFY(!d->GridPanel2->isVisible());
    QCOMPARE(QApplication::focusWidget(), d->adet);
    QCOMPARE(d->AsyncResim1->Url(), m_server.webRoot() + QStringLiteral("resimgoster.ashx?id=77"));
    QScreen *ekran = d->screen();
    QVERIFY(ekran);
    // Centred on the screen; on a screen lower than the window its top stays on the screen.
    const QRect alan = ekran->availableGeometry();
    QCOMPARE(d->frameGeometry().center().x(), alan.center().x());
    // A window that fits the screen is centred vertically; a taller one keeps its top at the top
    // of the available area.
    if (d->frameGeometry().height() <= alan.height())
        QCOMPARE(d->frameGeometry().center().y(), alan.center().y());
    else
        QCOMPARE(d->frameGeometry().top(), alan.top());
}

void TstStokAyarinti::adminIndirimGorunurlugu_data()
{
    QTest::addColumn<Oranlar>("oranlar");
    QTest::addColumn<bool>("gorunur");
    // Same rule as indirimGorunur, with the rates read from the four edindirim boxes.
    QTest::newRow("0.5 + 0.5 hides") << Oranlar{0.5, 0.5, 0, 0} << false;
    QTest::newRow("1 + 0.5 shows") << Oranlar{1, 0.5, 0, 0} << true;
    QTest::newRow("none") << Oranlar{0, 0, 0, 0} << false;
    QTest::newRow("only the fourth") << Oranlar{0, 0, 0, 12} << true;
}

void TstStokAyarinti::adminIndirimGorunurlugu()
{
    QFETCH(Oranlar, oranlar);
    QFETCH(bool, gorunur);
    TstokayarintiAdmin d(m_server.webRoot(), m_resimliStok);
    d.edindirim1->setValue(oranlar[0]);
    d.edindirim2->setValue(oranlar[1]);
    d.edindirim3->setValue(oranlar[2]);
    d.edindirim4->setValue(oranlar[3]);
    d.show();
    // The discount label and the discount box show or hide together.
    QCOMPARE(d.indirimoran->isVisible(), gorunur);
    QCOMPARE(d.indtutar->isVisible(), gorunur);
}

void TstStokAyarinti::adminOranlarYazilincaHesaplar_data()
{
    QTest::addColumn<int>("kutu");
    QTest::addColumn<QString>("yazilan");
    QTest::addColumn<QString>("indirim");
    QTest::addColumn<QString>("kdvDahil");
    QTest::addColumn<QString>("tutar");
    // Price 10, quantity 3, VAT 18, rates 10 and 5 to begin with.
    QTest::newRow("first rate 20") << 1 << QStringLiteral("20") << QStringLiteral("7,20") << QStringLiteral("8,97")
                                   << QStringLiteral("26,91");
    // Only the 10% is left: 27 net, 3 discount. Then 9 x 1.18 = 10.62, and 10.62 x 3 = 31.86.
    QTest::newRow("second rate 0") << 2 << QStringLiteral("0") << QStringLiteral("3,00") << QStringLiteral("10,62")
                                   << QStringLiteral("31,86");
    QTest::newRow("third rate 50") << 3 << QStringLiteral("50") << QStringLiteral("17,18") << QStringLiteral("5,05")
                                   << QStringLiteral("15,15");
    QTest::newRow("fourth rate 100") << 4 << QStringLiteral("100") << QStringLiteral("30,00") << QStringLiteral("0,00")
                                     << QStringLiteral("0,00");
}

void TstStokAyarinti::adminOranlarYazilincaHesaplar()
{
    QFETCH(int, kutu);
    QFETCH(QString, yazilan);
    QFETCH(QString, indirim);
    QFETCH(QString, kdvDahil);
    QFETCH(QString, tutar);
    TstokayarintiAdmin d(m_server.webRoot(), m_resimliStok);
    d.kdvoran = 18;
    d.birimfiyat->setValue(10);
    d.edindirim1->setValue(10);
    d.edindirim2->setValue(5);
    // Unlocks the price and the rate boxes so they accept typing.
    for (TutarKutusu *k : {d.birimfiyat, d.edindirim1, d.edindirim2, d.edindirim3, d.edindirim4})
        k->setReadOnly(false);
    // Shown explicitly here, since after showing the dialog keeps it hidden by default.
    d.GridPanel2->show();
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QVERIFY(d.GridPanel2->isVisible());
    adetYaz(d.adet, QStringLiteral("3"));
    // Starting figures, the same as the 10 x 3 row of satirHesabi.
    kutularGosterir(kutularOf(&d), QStringLiteral("4,35"), QStringLiteral("10,09"), QStringLiteral("30,27"));

    TutarKutusu *kutular[] = {d.edindirim1, d.edindirim2, d.edindirim3, d.edindirim4};
    // The kutu column numbers the rate boxes from 1.
    kutuyaYaz(kutular[kutu - 1], yazilan);
    kutularGosterir(kutularOf(&d), indirim, kdvDahil, tutar);
    // The caller sends what the boxes hold.
    QCOMPARE(d.oranlar()[size_t(kutu - 1)], QLocale().toDouble(yazilan));
}

void TstStokAyarinti::adminSonuclar_data()
{
    QTest::addColumn<QString>("eylem");
    QTest::addColumn<int>("sonuc");
    QTest::newRow("Sipariş ekle") << QStringLiteral("ekle") << 1;
    QTest::newRow("Enter in the quantity") << QStringLiteral("enter") << 1;
    // Enter in the price does not close the dialog; the 2 comes from the Vazgeç that follows.
    QTest::newRow("Enter in the price") << QStringLiteral("fiyatEnter") << 2;
    QTest::newRow("Vazgeç") << QStringLiteral("vazgec") << 2;
    QTest::newRow("close box") << QStringLiteral("kapat") << 2;
}

void TstStokAyarinti::adminSonuclar()
{
    QFETCH(QString, eylem);
    QFETCH(int, sonuc);
    TstokayarintiAdmin d(m_server.webRoot(), m_resimliStok);
    d.birimfiyat->setValue(10);
    d.birimfiyat->setReadOnly(false);
    auto surucu = whenShown<TstokayarintiAdmin>([eylem](TstokayarintiAdmin *w) {
        adetYaz(w->adet, QStringLiteral("6"));
        if (eylem == u"ekle") {
            w->ParcaliTus1->click();
        } else if (eylem == u"enter") {
            QTest::keyClick(w->adet, Qt::Key_Return);
        } else if (eylem == u"fiyatEnter") {
            kutuyaYaz(w->birimfiyat, QStringLiteral("12,5"));
            QTest::keyClick(w->birimfiyat, Qt::Key_Return);
            // Still open: Enter in the price did nothing, so leave with Vazgeç.
            if (w->isVisible())
                w->ParcaliTus2->click();
        } else if (eylem == u"vazgec") {
            w->ParcaliTus2->click();
        } else {
            w->close();
        }
    });
    QCOMPARE(d.exec(), sonuc);
    // The quantity 6 is readable after every path.
    QCOMPARE(d.miktar(), 6.0);
}

void TstStokAyarinti::adminWebResmi()
{
    // The administrator dialog shows the web picture in AsyncResim1, not in Image1.
    TstokayarintiAdmin d(m_server.webRoot(), m_resimliStok);
    QSignalSpy degisti(d.AsyncResim1, &PictureBox::pictureChanged);
    d.show();
    // Accepts a change signalled before wait() began, since show() starts the download.
    QVERIFY(degisti.wait(kWaitMs) || degisti.count() > 0);
    QImage beklenen;
    QVERIFY(beklenen.loadFromData(m_resimliStokJpeg));
    QCOMPARE(rgb(d.AsyncResim1->currentPicture()), rgb(beklenen));
    // The web picture is what the window shows now.
    QVERIFY(!d.Image1->isVisible());
    QVERIFY(d.AsyncResim1->isVisible());
}

VEXOR_GUI_TEST_MAIN(TstStokAyarinti)
#include "tst_stokayarinti.moc"
