// The small dialogs (order confirmation, date pick), the update window, the log-in window's
// password box and the toolkit's own dialogs in Turkish.
#include "guidriver.h"
#include "guimain.h"
#include "testhttp.h"

#include "app/sepethesap.h"
#include "dialogs/login/dosyaindir.h"
#include "dialogs/login/girisform.h"
#include "dialogs/login/onaysip.h"
#include "dialogs/login/tarihsec.h"
#include "platform/application.h"
#include "server/webadresleri.h"

#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QStandardPaths>
#include <QtTest>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

// Upper bound in milliseconds for the downloaded setup program to leave its marker file; it runs
// as a separate process, so the file appears some time after the dialog has closed.
constexpr int kWaitMs = 30000;

// Points both the seller web root and the update root at the test host, so an address built from
// either root reaches the test server and is recorded in its `seen` list.
WebAdresleri addressesOf(const TestHttpServer &host)
{
    KurulumAyarlari a;
    a.saticiWebKoku = host.rootText();
    a.guncellemeKoku = host.rootText();
    return WebAdresleri(a);
}

// Shows the update window modally and returns its modal result once it is over.
int runUpdate(const WebAdresleri &adresler, int version, Tdosyaindir **seen = nullptr)
{
    // The window is owned here and deleted on return, so a pointer handed out through `seen` is
    // only valid while `exec()` runs.
    std::unique_ptr<Tdosyaindir> pencere(Tdosyaindir::Yeni(nullptr, version, adresler));
    if (seen)
        *seen = pencere.get();
    return pencere->exec();
}

} // namespace

// Each test starts from `init()` with a fresh message recorder and exit recorder, and with no
// setup program left on disk from an earlier test.
class TstLoginDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void confirm_data();
    void confirm();
    void confirmSummaryLinesUp();
    void passwordShowsStars();
    void standardDialogsSpeakTurkish_data();
    void standardDialogsSpeakTurkish();
    void datePick_data();
    void datePick();

    void updateTexts_data();
    void updateTexts();
    void updateDownloadsSavesAndStarts();
    void failedDownloadSavesNothing_data();
    void failedDownloadSavesNothing();
    void secondActivationDoesNotRestart();

private:
    // Collects every message the code asks to show, so a test can count them and read their kind,
    // text and buttons.
    std::shared_ptr<RecordingPresenter> m_presenter;
    // Records the exit codes the code under test requests, in order, instead of letting the test
    // process exit.
    std::unique_ptr<ExitRecorder> m_exits;
    // One temporary folder for the whole test object, shared by the tests that need a path.
    QTemporaryDir m_dir;
};

void TstLoginDialogs::initTestCase()
{
    // Test mode redirects the standard locations to test-only folders, so files written under them
    // do not touch the user's own; the Turkish default locale makes numbers use a decimal comma,
    // as in "%45,23" below.
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

void TstLoginDialogs::init()
{
    // A new recorder for each test, so request counts start from zero.
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_exits = std::make_unique<ExitRecorder>();
    // Each test starts without a setup program on disk; the download tests check that it is
    // written or that it is gone.
    QFile::remove(kurulumProgramiYolu());
}

void TstLoginDialogs::cleanup()
{
    // Undoes what `init()` installed, so the next test's `init()` puts in new ones.
    m_exits.reset();
    setMessagePresenter(nullptr);
}

void TstLoginDialogs::confirm_data()
{
    QTest::addColumn<QString>("press");
    QTest::addColumn<int>("result");
    // Button1 ends the dialog with 1 and Button2 with 2; closing the window with no button also
    // gives 2, so the close box counts as "Hayır".
    QTest::newRow("Evet") << QStringLiteral("Button1") << 1;
    QTest::newRow("Hayır") << QStringLiteral("Button2") << 2;
    QTest::newRow("close box") << QString() << 2;
}

void TstLoginDialogs::confirm()
{
    QFETCH(QString, press);
    QFETCH(int, result);
    TONAYSIP onay;
    onay.Label2->setText(QStringLiteral("Toplam      :   1.250,00\nKDV         :     225,00"));
    QCOMPARE(onay.Label1->text(), QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"));
    // The summary is laid out in columns with blanks, which only line up in a fixed-pitch font.
    QVERIFY(QFontInfo(onay.Label2->font()).fixedPitch());
    QCOMPARE(onay.windowTitle(), QStringLiteral("Sipariş Onay"));
    // Once the dialog is shown it is either closed or has the button with that object name
    // clicked, and that ends the modal `exec()` below.
    auto driver = whenShown<TONAYSIP>([press](TONAYSIP *d) {
        if (press.isEmpty())
            d->close();
        else
            d->findChild<QPushButton *>(press)->click();
    });
    QCOMPARE(onay.exec(), result);
}

void TstLoginDialogs::confirmSummaryLinesUp()
{
    // Under the client's style sheet, whose font family is set for every widget: the captions
    // of the order summary are padded to one width, so in the label's fixed-pitch font every
    // line's colon stands at the same place.
    QVERIFY(!qApp->styleSheet().isEmpty());
    SiparisOzeti ozet;
    ozet.kullanici = u"AHMET YILMAZ"_s;
    ozet.cari = u"ÖZKAN OTO YEDEK PARÇA"_s;
    ozet.teslim = u"Kargo ile"_s;
    ozet.kargoTuru = u"Alıcı Ödemeli"_s;
    ozet.tutar = u"12.345,67"_s;
    ozet.kargoFirmasi = u"İNCİ KARGO"_s;
    ozet.aciklama = u"Öğleden önce"_s;
    TONAYSIP onay;
    onay.Label2->setText(siparisOzetiYazisi(ozet));
    onay.show();
    QVERIFY(QTest::qWaitForWindowExposed(&onay));

    const QFont font = onay.Label2->font();
    QVERIFY2(QFontInfo(font).fixedPitch(), qPrintable(QFontInfo(font).family()));
    QCOMPARE(font.pixelSize(), 16);
    QVERIFY(font.bold());
    const QFontMetrics metrics(font);
    const QStringList lines = onay.Label2->text().split(u"\r\n"_s);
    QCOMPARE(lines.size(), 7);
    // Width in pixels of the text before the first colon; with fixed pitch and captions padded to
    // one length, this is the same on every line.
    const auto colonAt = [&](const QString &line) { return metrics.horizontalAdvance(line.left(line.indexOf(u':'))); };
    const int first = colonAt(lines.first());
    // A width above zero shows the first line really has a caption before its colon, so equal
    // widths mean the colons line up rather than all lines lacking one.
    QVERIFY(first > 0);
    for (const QString &line : lines)
        QVERIFY2(colonAt(line) == first, qPrintable(u"%1: colon at %2, first at %3"_s.arg(line).arg(colonAt(line)).arg(first)));
}

void TstLoginDialogs::passwordShowsStars()
{
    // The log-in window's password box masks with "*", also under the style sheet.
    QVERIFY(!qApp->styleSheet().isEmpty());
    Tgirisform giris{KurulumAyarlari{}};
    giris.show();
    QVERIFY(QTest::qWaitForWindowExposed(&giris));
    // Six characters give six stars; `text()` keeps what was typed.
    giris.sifre->setText(u"GİZLİ1"_s);
    QCOMPARE(giris.sifre->displayText(), u"******"_s);
    QCOMPARE(giris.sifre->text(), u"GİZLİ1"_s);
    // The user name is shown as typed.
    giris.adi->setText(u"BAYI"_s);
    QCOMPARE(giris.adi->displayText(), u"BAYI"_s);
}

void TstLoginDialogs::standardDialogsSpeakTurkish_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    // The button is stored as an int because the data column is an int; it is turned back into the
    // enum below.
    QTest::newRow("Cancel") << int(QDialogButtonBox::Cancel) << u"İptal"_s;
    QTest::newRow("Save") << int(QDialogButtonBox::Save) << u"Kaydet"_s;
    QTest::newRow("Yes") << int(QDialogButtonBox::Yes) << u"Evet"_s;
    QTest::newRow("No") << int(QDialogButtonBox::No) << u"Hayır"_s;
}

void TstLoginDialogs::standardDialogsSpeakTurkish()
{
    QFETCH(int, button);
    QFETCH(QString, text);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Without Qt's Turkish catalogue the buttons would stay in English, so the test is skipped
    // rather than failed.
    if (!QFileInfo::exists(folder + u"/qtbase_tr.qm"_s))
        QSKIP(qPrintable(u"%1/qtbase_tr.qm is missing: the Debian package qt6-translations-l10n is not installed "
                         "(scripts/install-deps.sh installs it)"_s.arg(folder)));
    QVERIFY(installToolkitTranslations(*qApp, QLocale(QLocale::Turkish, QLocale::Turkey)));
    // Puts the English texts back even when a check fails and leaves the test early, so later
    // tests see the toolkit's default texts.
    const auto englishAgain = qScopeGuard([] { installToolkitTranslations(*qApp, QLocale::c()); });

    const auto standard = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box{standard};
    // `&` marks a keyboard shortcut in button texts and is removed before comparing.
    QCOMPARE(box.button(standard)->text().remove(u'&'), text);

    // The save dialog of "Excel Kaydet" (Qt's own, as under a desktop without a file-dialog
    // service) offers Turkish buttons.
    QFileDialog save(nullptr, u"Excel Kaydet"_s, m_dir.path(), u"Excel (*.xls*)"_s);
    // Qt's own dialog is built from widgets, so its buttons can be found as `QPushButton`
    // children; a native dialog would have none.
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    QStringList captions;
    for (const QPushButton *b : save.findChildren<QPushButton *>())
        captions << b->text().remove(u'&');
    QVERIFY2(captions.contains(u"İptal"_s), qPrintable(captions.join(u", "_s)));
    QVERIFY2(captions.contains(u"Kaydet"_s), qPrintable(captions.join(u", "_s)));

    // Leaving the language: English again.
    QVERIFY(!installToolkitTranslations(*qApp, QLocale::c()));
    QDialogButtonBox english(QDialogButtonBox::Cancel);
    QCOMPARE(english.button(QDialogButtonBox::Cancel)->text().remove(u'&'), u"Cancel"_s);
}

void TstLoginDialogs::datePick_data()
{
    QTest::addColumn<bool>("single");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<int>("result");
    // Button1 ends the dialog with 1 and the close box with 2; hiding the second picker does not
    // change the result.
    QTest::newRow("pair, at once") << false << false << 1;
    QTest::newRow("single date") << true << false << 1;
    QTest::newRow("close box") << false << true << 2;
}

void TstLoginDialogs::datePick()
{
    QFETCH(bool, single);
    QFETCH(bool, closeBox);
    QFETCH(int, result);
    Ttarihsec tarih;
    QCOMPARE(tarih.Label1->text(), QStringLiteral("Tarih 1:"));
    // Both captions read "Tarih 1:", and the test keeps them so.
    QCOMPARE(tarih.Label2->text(), QStringLiteral("Tarih 1:"));
    if (single) {
        tarih.Label2->hide();
        tarih.DateTimePicker2->hide();
    }
    auto driver = whenShown<Ttarihsec>([closeBox](Ttarihsec *d) {
        if (closeBox)
            d->close();
        else
            d->Button1->click();
    });
    QCOMPARE(tarih.exec(), result);
    // Both pickers start on today's date, and neither pressing Button1 nor closing the window
    // changes them, even when the second one is hidden.
    QCOMPARE(tarih.DateTimePicker1->date(), QDate::currentDate());
    QCOMPARE(tarih.DateTimePicker2->date(), QDate::currentDate());
}

void TstLoginDialogs::updateTexts_data()
{
    QTest::addColumn<qint64>("read");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("text");
    // 45.23 % of 6.90 MB.
    QTest::newRow("under way") << qint64(3272469) << qint64(7235174)
                               << QStringLiteral("Bilgi: %45,23  İndirilen: 3,12/6,90 Mb");
    QTest::newRow("start") << qint64(0) << qint64(1048576) << QStringLiteral("Bilgi: %0,00  İndirilen: 0,00/1,00 Mb");
    // 2202009600 bytes is exactly 2100 × 1048576 and lies above the 32-bit signed range, and it is
    // written "2100,00" without the Turkish thousands dot.
    QTest::newRow("done, no grouping") << qint64(2202009600) << qint64(2202009600)
                                       << QStringLiteral("Bilgi: %100,00  İndirilen: 2100,00/2100,00 Mb");
}

void TstLoginDialogs::updateTexts()
{
    QFETCH(qint64, read);
    QFETCH(qint64, total);
    QFETCH(QString, text);
    QCOMPARE(indirmeBilgisi(read, total), text);
    // The update text ends in "Version: " followed by the given version and "-1".
    QCOMPARE(guncellemeYazisi(7).split(u'\n'),
             (QStringList{QStringLiteral("Vexor Otomotiv B2B Programının"), QStringLiteral("Yeni versiyonu indirilecektir"),
                          QStringLiteral("Lütfen Bekleyiniz...!"), QStringLiteral("Version: 7-1")}));
}

void TstLoginDialogs::updateDownloadsSavesAndStarts()
{
    // The "setup program" records how it was started.
    const QString marker = m_dir.filePath(QStringLiteral("basladi.txt"));
    // The fake setup program writes the arguments it was started with into the marker file, so the
    // test can read how it was launched.
    QByteArray program = "#!/bin/sh\necho \"$@\" > '" + QFile::encodeName(marker) + "'\n";
    program += QByteArray(300000, '#') + '\n';  // big enough for several progress steps
    TestHttpServer host;
    host.answers["exe/VexorSetup.exe"] = {HttpAnswer{200, "OK", "application/octet-stream", program}};

    // An old download is replaced.
    QDir().mkpath(QFileInfo(kurulumProgramiYolu()).absolutePath());
    QFile old(kurulumProgramiYolu());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eski");
    old.close();

    std::unique_ptr<Tdosyaindir> pencere(Tdosyaindir::Yeni(nullptr, 5, addressesOf(host)));
    QCOMPARE(pencere->windowTitle(), QStringLiteral("Dosya İndir"));
    QVERIFY(pencere->sLabel1->text().endsWith(QStringLiteral("Version: 5-1")));
    // A finished download ends the window with 1 and requests one exit with code 0, and no message
    // is shown.
    QCOMPARE(pencere->exec(), 1);
    QCOMPARE(m_exits->codes, QList<int>{0});
    QVERIFY(m_presenter->requests.isEmpty());
    // The last progress report is the whole body.
    QCOMPARE(pencere->bilgi->text(), indirmeBilgisi(program.size(), program.size()));
    QCOMPARE(pencere->ProgressBar1->value(), pencere->ProgressBar1->maximum());

    QFile saved(kurulumProgramiYolu());
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The saved file holds exactly the downloaded body, with no trace of the old "eski" content.
    QCOMPARE(saved.readAll(), program);
    const auto startedWith = [&marker] {
        QFile started(marker);
        return started.open(QIODevice::ReadOnly) ? started.readAll().trimmed() : QByteArray();
    };
    // The program runs on its own, so the marker is polled until it holds "/silent" or the wait
    // runs out.
    QTRY_COMPARE_WITH_TIMEOUT(startedWith(), QByteArray("/silent"), kWaitMs);

    // The request the update host saw.
    QCOMPARE(host.seen.size(), 1);
    const HttpSeen &seen = host.seen.first();
    QCOMPARE(seen.headers.value("accept"), QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,image/apng,*/*;q=0.8"));
    QCOMPARE(seen.headers.value("accept-language"), QByteArray("en-US,tr-TR;q=0.8,tr;q=0.6,en;q=0.4"));
    QCOMPARE(seen.headers.value("user-agent"), QByteArray("Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/60.0.3112.32 Safari/537.36"));
    // Offered by the network layer, which inflates what it offers.
    const QByteArray encodings = seen.headers.value("accept-encoding");
    QVERIFY2(encodings.contains("gzip") && encodings.contains("deflate"), encodings.constData());
}

void TstLoginDialogs::failedDownloadSavesNothing_data()
{
    QTest::addColumn<HttpAnswer>("answer");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<QString>("reason");
    // For HTTP error answers the message names the status and its reason phrase; the empty-body
    // and unreachable-host rows leave the reason empty, so only the message's opening is checked.
    QTest::newRow("error page") << HttpAnswer{404, "Not Found", "text/html", "<html>Bulunamadı</html>"} << true
                                << QStringLiteral("HTTP 404 Not Found");
    QTest::newRow("server error") << HttpAnswer{500, "Internal Server Error", "text/plain", "hata"} << true
                                  << QStringLiteral("HTTP 500 Internal Server Error");
    QTest::newRow("empty body") << HttpAnswer{200, "OK", "application/octet-stream", QByteArray()} << true << QString();
    QTest::newRow("host away") << HttpAnswer{} << false << QString();
}

void TstLoginDialogs::failedDownloadSavesNothing()
{
    QFETCH(HttpAnswer, answer);
    QFETCH(bool, reachable);
    QFETCH(QString, reason);

    QDir().mkpath(QFileInfo(kurulumProgramiYolu()).absolutePath());
    QFile old(kurulumProgramiYolu());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("eski");
    old.close();

    // Replaced in both branches: by the live test host, or by a root on a closed port.
    WebAdresleri adresler{KurulumAyarlari{}};
    std::unique_ptr<TestHttpServer> host;
    if (reachable) {
        host = std::make_unique<TestHttpServer>();
        host->answers["exe/VexorSetup.exe"] = {answer};
        adresler = addressesOf(*host);
    } else {
        // A port that nobody listens on: take one and let it go.
        quint16 port = 0;
        {
            // The server takes a free port and lets it go when it is destroyed at the end of the
            // block, so the port is free again when the download tries it.
            TestHttpServer gone;
            port = gone.port();
        }
        KurulumAyarlari a;
        a.guncellemeKoku = QStringLiteral("http://127.0.0.1:%1/").arg(port);
        adresler = WebAdresleri(a);
    }

    // A failed download ends the window with 2 yet still requests exit code 0, shows one error
    // message with one button, and leaves no setup program on disk, not even the old one.
    QCOMPARE(runUpdate(adresler, 2), 2);
    QCOMPARE(m_exits->codes, QList<int>{0});
    QCOMPARE(m_presenter->requests.size(), 1);
    const MessageRequest &message = m_presenter->requests.first();
    QCOMPARE(message.kind, int(MessageError));
    QVERIFY2(message.text.startsWith(QStringLiteral("Hata Oluştu !\nHata: ")), qPrintable(message.text));
    if (!reason.isEmpty())
        QCOMPARE(message.text, QStringLiteral("Hata Oluştu !\nHata: ") + reason);
    QCOMPARE(message.buttons.size(), 1);
    QVERIFY(!QFile::exists(kurulumProgramiYolu()));
}

void TstLoginDialogs::secondActivationDoesNotRestart()
{
    TestHttpServer host;
    HttpAnswer slow{200, "OK", "application/octet-stream", QByteArray(1000, 'x')};
    // The delay keeps the download running while the show and activation events are sent again.
    slow.delayMs = 300;
    host.answers["exe/VexorSetup.exe"] = {slow};
    auto driver = whenShown<Tdosyaindir>([](Tdosyaindir *d) {
        // Waits until the window reports that its download has begun, so the repeated events
        // arrive during the download.
        QTRY_VERIFY(d->basladi);
        // A message box over the window and back: the window is shown and activated again.
        QShowEvent shown;
        QCoreApplication::sendEvent(d, &shown);
        QEvent activation(QEvent::ActivationChange);
        QCoreApplication::sendEvent(d, &activation);
    });
    QCOMPARE(runUpdate(addressesOf(host), 3), 1);
    // Exactly one request shows that showing and activating the window again did not start the
    // download a second time.
    QCOMPARE(host.count("exe/VexorSetup.exe"), 1);
    QCOMPARE(m_exits->codes, QList<int>{0});
}

VEXOR_GUI_TEST_MAIN(TstLoginDialogs)
#include "tst_logindialogs.moc"
