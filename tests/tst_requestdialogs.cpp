// The mail window and the password-change request, driven offscreen against a real
// vexor-server in this process; what they send is read back from the server's mail outbox.
#include "guimain.h"
#include "demoserver.h"
#include "guidriver.h"

#include "common/errorreport.h"
#include "common/sysinfo.h"
#include "dialogs/login/kullanicikayit.h"
#include "dialogs/login/mailform.h"
#include "proxim.h"
#include "server/baglantiac.h"
#include "server/connection.h"
#include "server/mobilstokunit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <condition_variable>
#include <mutex>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 60000;

// The exact text the mail window shows after a successful send; tests compare presenter texts to
// it literally, so any change in the window's wording must be mirrored here.
const QString kGonderildi = QStringLiteral("Mail Gönderildi !");
// One message of two lines joined by a newline, compared as a single presenter text after a failed
// send.
const QString kGondermeHatasi = QStringLiteral("Mail Göndermede Hata\nLütfen Tekrar Deneyin !");
const QString kIstekGonderildi = QStringLiteral("İsteğiniz Gönderildi!");

// The real server with a gate in front of MailGonserCariNormal, so that a test can catch a
// send while it is on its way (the gate stands open unless a test closes it), and a note of
// the arguments each call of it carried.
class GatedServer : public TServerMethods1
{
public:
    using TServerMethods1::TServerMethods1;

    // Records the call's arguments, then holds the caller at the gate until it stands open, and
    // only then hands the call to the real server method. A test can close the gate, click
    // "Gönder" and poll holdsACall() to catch the send in flight.
    qint32 MailGonserCariNormal(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1,
                                const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon,
                                const QString &fax, const QString &vd, const QString &vn, const QString &yetkili,
                                const QString &kullaniciadi, const QString &sifre, const QString &mail,
                                const QString &kargoambar, const QString &konu) override
    {
        {
            // A unique_lock rather than a lock_guard, because the condition variable's wait must
            // release the mutex while it sleeps.
            std::unique_lock lock(m_mutex);
            // Appended before the wait, so calls() shows a held call too; the seventeen values
            // keep the parameter order.
            m_calls.append({idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili,
                            kullaniciadi, sifre, mail, kargoambar, konu});
            // Set under the lock, so holdsACall() reports true from the moment the call reaches
            // the gate until it passes.
            m_waiting = true;
            // The predicate form returns at once when the gate is already open and keeps waiting
            // through spurious wakeups while it is closed.
            m_changed.wait(lock, [this] { return m_open; });
            m_waiting = false;
        }
        // Called outside the lock, so a slow send never blocks close(), open(), calls() or a
        // second call reaching the gate.
        return TServerMethods1::MailGonserCariNormal(idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd,
                                                     vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu);
    }

    // Only sets the flag: a call already past the gate goes on, and no notify is needed because
    // waiters care only about the gate opening.
    void close()
    {
        std::lock_guard lock(m_mutex);
        m_open = false;
    }
    // Every call held at the gate is released; the flag is set under the lock before the notify,
    // so no waiter can miss it.
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    // True only while a call sits at the gate; tests poll it to know the send has reached the
    // server.
    bool holdsACall()
    {
        std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    // The arguments of every call so far, in their order.
    QList<QStringList> calls()
    {
        // Returns a copy taken under the lock, so the test compares it without racing a call that
        // arrives later.
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void forgetCalls()
    {
        // Called from init() so each test sees only its own calls.
        std::lock_guard lock(m_mutex);
        m_calls.clear();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Open by default, so tests that never close the gate send straight through.
    bool m_open = true;
    bool m_waiting = false;
    // One QStringList per call, in the order the calls reached the gate.
    QList<QStringList> m_calls;
};

// One row of the server's mail_outbox, its fields in the column order outbox() selects.
struct OutboxMail
{
    QString machineId;
    QString recipient;
    QString subject;
    QString body;
};

// What a request mail shows for one field, as the server writes it.
QString fieldLine(const QString &label, const QString &value)
{
    // For example, fieldLine("Yetkili:", "Ali") gives "Yetkili: Ali\n"; the closing newline means
    // contains() matches only the whole value, so "Ali" is not found inside "Yetkili: Alice\n".
    return label + u' ' + value + u'\n';
}

// The account of the dealer as the database has it, in the form the windows show it.
struct Account
{
    // Filled by dealerAccount() in its SELECT's column order; repMail is the representative's
    // address, which the mail is sent to.
    QString name, address1, address2, district, city, phone, fax, taxOffice, taxNumber, contact, repMail;
};

// A connection to `server` signed in as its dealer, the user every test enrolls this machine for.
std::unique_ptr<Connection> connectionTo(const DemoServer &server)
{
    auto c = std::make_unique<Connection>();
    // The connection is only aimed and signed in here, not opened; callers open it or hand it to a
    // window.
    server.aim(*c, server.user(3)->name);
    return c;
}

// The session record the log-in would have made for this machine.
TSonucBilgisi sessionOn(const DemoServer &server)
{
    const std::unique_ptr<Connection> c = connectionTo(server);
    // Opened only for this one request and closed before the record is returned, so callers get a
    // record and no open connection.
    c->open();
    TServerMethods1Client proxy(c.get());
    TSonucBilgisi record;
    // The record is filled from the server's answer for this machine's identity, the same identity
    // every test enrolls in init().
    record.Kopyala(*proxy.BuyukGetir(BilgisayarIdVer()));
    c->close();
    return record;
}

void clickAndWaitForSend(Tmailform *form)
{
    form->Button2->click();
    // Disabled right after the click: the send runs without blocking the click, and the window
    // refuses a second send meanwhile.
    QVERIFY(!form->Button2->isEnabled());
    // Enabled again only when the send has finished, whatever its result; the presenter texts then
    // show what happened.
    QTRY_VERIFY_WITH_TIMEOUT(form->Button2->isEnabled(), kWaitMs);
}

} // namespace

class TstRequestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Tests of the mail window.
    void joinedMessage_data();
    void joinedMessage();
    void mailCarriesAccountDetails();
    void mailChecks_data();
    void mailChecks();
    void mailCannotCloseWhileSending();
    void mailFails_data();
    void mailFails();

    // Tests of the password-change request window.
    void requestOpensFilled();
    void requestSendsFieldsAsTyped();
    void requestChecksInOrder();
    void requestServerDown_data();
    void requestServerDown();
    void requestRefusedWhileOpening();
    void requestRefusedOnSend();

private:
    std::unique_ptr<Tmailform> openMail(const DemoServer &server);
    std::unique_ptr<Tkullanicikayit> openRequest(const DemoServer &server);
    QList<OutboxMail> outbox() const;
    Account dealerAccount() const;

    DemoServer m_server;
    // The methods object the server actually calls, kept so tests can close the gate and read its
    // calls.
    std::shared_ptr<GatedServer> m_gate;
    // Empty until initTestCase() looks the dealer up; every test reads the name and password from
    // it.
    std::optional<DemoServer::User> m_dealer;
    // Replaced in init(), so each test starts with no recorded messages.
    std::shared_ptr<RecordingPresenter> m_presenter;
    // Unhandled exception reports; cleanup() fails the test if any are left.
    QStringList m_reports;
};

void TstRequestDialogs::initTestCase()
{
    // Keeps QStandardPaths away from the user's real directories while the tests run.
    QStandardPaths::setTestModeEnabled(true);
    // The windows' texts and number formats are compared as they appear in the Turkish locale.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Every enrollment, session and outbox row is keyed by this identity, so nothing below can
    // work without one.
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    // Starts the server with a GatedServer as its methods object and keeps that object as the
    // gate.
    m_gate = m_server.startWith<GatedServer>();
    m_dealer = m_server.user(3);
    QVERIFY(m_dealer);
}

void TstRequestDialogs::cleanupTestCase()
{
    // Opened before stopping, so a call still held at the gate is released instead of waiting
    // forever.
    m_gate->open();
    m_server.stop();
}

void TstRequestDialogs::init()
{
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_reports.clear();
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    // Enrolled again for each test, because some tests call forgetMachines() and the next test
    // needs the machine known.
    m_server.enroll(m_dealer->name);
    // Each machine may queue only so many mails an hour; every test starts with none.
    m_server.db->change(QStringLiteral("DELETE FROM mail_outbox"));
    // Clears the gate's record so each test compares only its own calls.
    m_gate->forgetCalls();
}

void TstRequestDialogs::cleanup()
{
    // Reopens the gate in case a test failed while it was closed; otherwise the next test's sends
    // would hang.
    m_gate->open();
    // A test that expects a report must clear m_reports itself, as requestRefusedOnSend does.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    setUnhandledExceptionHandler({});
    setMessagePresenter(nullptr);
}

std::unique_ptr<Tmailform> TstRequestDialogs::openMail(const DemoServer &server)
{
    const std::unique_ptr<Connection> c = connectionTo(server);
    // Ac receives the connection and a fresh session record; the window has no parent and is owned
    // by the returned pointer.
    std::unique_ptr<Tmailform> form(Tmailform::Ac(nullptr, *c, sessionOn(server)));
    form->show();
    return form;
}

std::unique_ptr<Tkullanicikayit> TstRequestDialogs::openRequest(const DemoServer &server)
{
    const std::unique_ptr<Connection> c = connectionTo(server);
    std::unique_ptr<Tkullanicikayit> form(Tkullanicikayit::Ac(nullptr, *c, sessionOn(server)));
    form->show();
    return form;
}

QList<OutboxMail> TstRequestDialogs::outbox() const
{
    // ORDER BY id returns mails in the order they were queued, which the two-send tests rely on.
    QSqlQuery q = m_server.db->exec(QStringLiteral("SELECT machine_id, recipient, subject, body FROM mail_outbox ORDER BY id"));
    QList<OutboxMail> mails;
    while (q.next())
        mails.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString()});
    return mails;
}

Account TstRequestDialogs::dealerAccount() const
{
    // Joins the dealer's user to its account and the account's representative; the single
    // placeholder takes the dealer's name.
    QSqlQuery q = m_server.db->exec(
        QStringLiteral("SELECT a.name, a.address1, a.address2, a.district, a.city, a.phone1, a.fax1, a.tax_office, "
                       "a.tax_number, a.contact, r.email FROM users u JOIN accounts a ON a.id = u.account_id "
                       "JOIN representatives r ON r.id = a.rep_id WHERE u.name = ?"),
        {m_dealer->name});
    // With no such row, an empty Account is returned, and the tests' non-empty name checks fail.
    if (!q.next())
        return {};
    Account a;
    // The pointers follow the SELECT's column order, so column i fills fields[i]; add a column to
    // both lists together.
    QString *fields[] = {&a.name,     &a.address1,  &a.address2,  &a.district, &a.city,   &a.phone,
                         &a.fax,      &a.taxOffice, &a.taxNumber, &a.contact,  &a.repMail};
    for (int i = 0; i < int(std::size(fields)); ++i)
        *fields[i] = q.value(i).toString();
    return a;
}

// The message box's lines travel joined into one text; the server splits them back, so the
// mail holds every line as it was typed.
void TstRequestDialogs::joinedMessage_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("joined");
    // The joined form separates lines with commas; a plain line travels bare.
    QTest::newRow("plain lines") << QStringList{u"Merhaba"_s, u"Tesekkurler"_s} << u"Merhaba,Tesekkurler"_s;
    // A line is quoted when it holds a blank, a comma, a tab or a quote; here the blank in "iyi
    // günler" quotes it.
    QTest::newRow("a line with blanks") << QStringList{u"Merhaba"_s, u"iyi günler"_s} << u"Merhaba,\"iyi günler\""_s;
    QTest::newRow("a line with a comma") << QStringList{u"1,5"_s, u"adet"_s} << u"\"1,5\",adet"_s;
    // A quote inside a line is doubled and the line quoted: 12"lik becomes "12""lik".
    QTest::newRow("double quotes") << QStringList{u"12\"lik"_s, u"\"jant\""_s} << u"\"12\"\"lik\",\"\"\"jant\"\"\""_s;
    // Empty lines stay as empty fields: six lines give five commas, with nothing between them
    // where a line is empty.
    QTest::newRow("empty lines") << QStringList{u""_s, u"Merhaba"_s, u""_s, u""_s, u"Selam"_s, u""_s}
                                 << u",Merhaba,,,Selam,"_s;
    QTest::newRow("a tab character") << QStringList{u"KOD\t12"_s, u"FREN"_s} << u"\"KOD\t12\",FREN"_s;
    // A line of one blank is quoted too, so leading and trailing blanks survive the trip.
    QTest::newRow("leading and trailing blanks") << QStringList{u"  girintili  "_s, u" "_s}
                                                 << u"\"  girintili  \",\" \""_s;
    QTest::newRow("everything in one line") << QStringList{u"a, \"b\"\tc"_s} << u"\"a, \"\"b\"\"\tc\""_s;
}

void TstRequestDialogs::joinedMessage()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, joined);
    // Checks the joining function alone first, then the same lines through the window and the
    // server.
    QCOMPARE(joinMessageLines(lines), joined);

    std::unique_ptr<Tmailform> form = openMail(m_server);
    form->baslik->setText(QStringLiteral("Sipariş hakkında"));
    form->konu->setPlainText(lines.join(u'\n'));
    // The window's own split of the message box must give back the lines as they were set.
    QCOMPARE(form->konuSatirlari(), lines);
    clickAndWaitForSend(form.get());
    QCOMPARE(m_presenter->texts(), QStringList{kGonderildi});

    const QList<OutboxMail> mails = outbox();
    QCOMPARE(mails.size(), 1);
    // The message is the part of the body before the first "\n\n-- \n" separator; section(…, 0, 0)
    // takes exactly that part.
    const QString message = mails[0].body.section(QStringLiteral("\n\n-- \n"), 0, 0);
    // Joining the lines again must reproduce the typed text, so the server's split undid the
    // client's join.
    QCOMPARE(message, lines.join(u'\n'));
}

void TstRequestDialogs::mailCarriesAccountDetails()
{
    const Account account = dealerAccount();
    // Guards the comparisons below against an empty Account when the database lookup found
    // nothing.
    QVERIFY(!account.name.isEmpty());
    std::unique_ptr<Tmailform> form = openMail(m_server);
    QCOMPARE(form->windowTitle(), QStringLiteral("Mail Gönder"));
    // The subject box holds focus when the window opens.
    QCOMPARE(form->focusWidget(), form->baslik);
    // The subject goes as typed; the server trims it for the mail's subject line.
    form->baslik->setText(QStringLiteral("  Fren balatası "));
    form->konu->setPlainText(QStringLiteral("Stokta ne zaman olur?"));

    // Two sends from the same window are two mails.
    clickAndWaitForSend(form.get());
    // A second click on the same window, with the same text, queues a second mail.
    clickAndWaitForSend(form.get());
    QCOMPARE(m_presenter->texts(), (QStringList{kGonderildi, kGonderildi}));
    QCOMPARE(m_presenter->requests[0].kind, int(MessageInformation));
    // The window stays open and keeps what was typed, untrimmed.
    QVERIFY(form->isVisible());
    QCOMPARE(form->baslik->text(), QStringLiteral("  Fren balatası "));

    // What the client sent, in its order: the machine, the subject, the account's details as
    // MobilCariBilgisiGetir gives them for this machine, no cargo depot, the joined message.
    const std::unique_ptr<Connection> c = connectionTo(m_server);
    c->open();
    TServerMethods1Client proxy(c.get());
    TMobilCariBilgisi cari;
    // The account details are fetched with the same machine identity the mail window sends.
    cari.Kopyala(*proxy.MobilCariBilgisiGetir(0, BilgisayarIdVer()));
    c->close();
    // The expected arguments of one call: the subject untrimmed, no cargo depot, and the message
    // quoted by the join rule because it holds blanks.
    const QStringList sent = {BilgisayarIdVer(), u"  Fren balatası "_s, cari.CARIADI(), cari.ADRES1(), cari.ADRES2(),
                              cari.ILCE(), cari.SEHIR(), cari.TEL1(), cari.FAX1(), cari.VERGIDAIRESI(), cari.VERGINO(),
                              cari.YETKILI(), cari.KULLANICIADI(), cari.SIFRE(), cari.MAIL(), QString(),
                              u"\"Stokta ne zaman olur?\""_s};
    // Two sends give two identical calls, in order.
    QCOMPARE(m_gate->calls(), (QList<QStringList>{sent, sent}));
    // Ties the server's answer to the database row and to the dealer's own user name and password.
    QCOMPARE(cari.CARIADI(), account.name);
    QCOMPARE(cari.KULLANICIADI(), m_dealer->name);
    QCOMPARE(cari.SIFRE(), m_dealer->password);

    const QList<OutboxMail> mails = outbox();
    QCOMPARE(mails.size(), 2);
    for (const OutboxMail &m : mails) {
        QCOMPARE(m.machineId, BilgisayarIdVer());
        // The server trims the subject: "  Fren balatası " becomes "Fren balatası".
        QCOMPARE(m.subject, QStringLiteral("Fren balatası"));
        // The mail goes to the account's representative.
        QCOMPARE(m.recipient, account.repMail);
        // The body starts with the message, followed by a newline before the account details.
        QVERIFY2(m.body.startsWith(QStringLiteral("Stokta ne zaman olur?\n")), qPrintable(m.body));
        // The account's details as the server holds them for this machine.
        for (const QString &line : {fieldLine(u"Firma Adı:"_s, account.name), fieldLine(u"Adres:"_s, account.address1),
                                    fieldLine(u"Adres2:"_s, account.address2),
                                    fieldLine(u"İlçe/Şehir:"_s, account.district + u" / "_s + account.city),
                                    fieldLine(u"Telefon/Fax:"_s, account.phone + u" / "_s + account.fax),
                                    fieldLine(u"Vergi Dairesi / No:"_s, account.taxOffice + u" / "_s + account.taxNumber),
                                    fieldLine(u"Yetkili:"_s, account.contact),
                                    fieldLine(u"Kullanıcı Adı:"_s, m_dealer->name)})
            QVERIFY2(m.body.contains(line), qPrintable(line + u"\nnot in\n"_s + m.body));
    }
}

void TstRequestDialogs::mailChecks_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("focused");
    QTest::newRow("subject of blanks") << u"   "_s << u"Merhaba"_s << u"Lütfen Başlık Giriniz !"_s << u"baslik"_s;
    // With both boxes empty, the subject is checked first.
    QTest::newRow("both empty: the subject first") << QString() << QString() << u"Lütfen Başlık Giriniz !"_s << u"baslik"_s;
    // A message of only empty or blank lines counts as empty.
    QTest::newRow("message of empty lines") << u"Konu"_s << u"\n \n\t\n"_s << u"Lütfen Konu Giriniz !"_s << u"konu"_s;
}

void TstRequestDialogs::mailChecks()
{
    QFETCH(QString, subject);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    QFETCH(QString, focused);
    std::unique_ptr<Tmailform> form = openMail(m_server);
    form->baslik->setText(subject);
    form->konu->setPlainText(message);
    // Focus is put on the message box first, so for the subject rows the check below proves the
    // window moved focus to the failing box.
    form->konu->setFocus();
    form->Button2->click();
    QCOMPARE(m_presenter->texts(), QStringList{expected});
    QCOMPARE(m_presenter->requests[0].kind, int(MessageWarning));
    // Compared by object name, because the data table names the box as text.
    QCOMPARE(form->focusWidget()->objectName(), focused);
    // The button stays enabled, since no send was started.
    QVERIFY(form->Button2->isEnabled());
    QCOMPARE(form->baslik->text(), subject);
    QCOMPARE(form->konu->toPlainText(), message);
    QVERIFY(outbox().isEmpty());
}

void TstRequestDialogs::mailCannotCloseWhileSending()
{
    std::unique_ptr<Tmailform> form = openMail(m_server);
    form->baslik->setText(QStringLiteral("Kapatma"));
    form->konu->setPlainText(QStringLiteral("Bekle"));
    // Closed before the click, so the send is held at the server while the test tries to close the
    // window.
    m_gate->close();
    form->Button2->click();
    // Waits until the send is actually held at the gate, not merely started on the client.
    QTRY_VERIFY_WITH_TIMEOUT(m_gate->holdsACall(), kWaitMs);

    // "Kapat", Escape and the close box all leave the window as it is.
    form->Button1->click();
    QTest::keyClick(form.get(), Qt::Key_Escape);
    form->close();
    QVERIFY(form->isVisible());
    // Still disabled: the send has not finished.
    QVERIFY(!form->Button2->isEnabled());

    // Releases the held call; the mail then reaches the outbox and the window re-enables "Gönder".
    m_gate->open();
    QTRY_VERIFY_WITH_TIMEOUT(form->Button2->isEnabled(), kWaitMs);
    QCOMPARE(m_presenter->texts(), QStringList{kGonderildi});
    QCOMPARE(outbox().size(), 1);
    form->Button1->click();
    QVERIFY(!form->isVisible());
    // Once the send is over, "Kapat" closes the window, with the same result of 2 that
    // requestRefusedOnSend checks.
    QCOMPARE(form->result(), 2);
}

void TstRequestDialogs::mailFails_data()
{
    QTest::addColumn<bool>("stopServer");
    QTest::addColumn<QStringList>("messages");
    // On a stopped server the opener's connection message comes first, then the send-failure
    // message.
    QTest::newRow("server stopped") << true << QStringList{kBaglantiKurulamiyor, kGondermeHatasi};
    // With the machine forgotten, the server is reachable but refuses the send, so only the
    // send-failure message appears.
    QTest::newRow("machine no longer known") << false << QStringList{kGondermeHatasi};
}

void TstRequestDialogs::mailFails()
{
    QFETCH(bool, stopServer);
    QFETCH(QStringList, messages);
    // Started only for the "server stopped" row; the other row uses m_server and leaves this one
    // unstarted.
    DemoServer other;
    if (stopServer) {
        other.start();
        other.enroll(m_dealer->name);
    }
    // The window is opened while its server still knows the machine; the failure is brought about
    // only after that.
    std::unique_ptr<Tmailform> form = openMail(stopServer ? other : m_server);
    if (stopServer)
        other.stop();
    else
        m_server.forgetMachines();

    const QString subject = QStringLiteral(" Sipariş ");
    // A message with an empty line, leading blanks, a comma and quotes, so a retry would need all
    // of them kept as typed.
    const QString message = QStringLiteral("Birinci satır\n\n  ikinci, \"satır\"");
    form->baslik->setText(subject);
    form->konu->setPlainText(message);
    clickAndWaitForSend(form.get());
    QCOMPARE(m_presenter->texts(), messages);
    // Every message, the connection one included, is shown as an error.
    for (const MessageRequest &r : m_presenter->requests)
        QCOMPARE(r.kind, int(MessageError));
    // Nothing is lost: the user can try again.
    QVERIFY(form->isVisible());
    QCOMPARE(form->baslik->text(), subject);
    QCOMPARE(form->konu->toPlainText(), message);
    // Nothing reached the outbox.
    QVERIFY(outbox().isEmpty());
}

void TstRequestDialogs::requestOpensFilled()
{
    const Account account = dealerAccount();
    const TSonucBilgisi session = sessionOn(m_server);
    std::unique_ptr<Tkullanicikayit> form = openRequest(m_server);
    // Opening with both server and machine known shows no message at all; any text shown is
    // printed on failure.
    QVERIFY2(m_presenter->requests.isEmpty(), qPrintable(m_presenter->texts().join(u'\n')));
    QCOMPARE(form->windowTitle(), QStringLiteral("Şifre Değiştirme İsteği"));
    QCOMPARE(form->lblid->text(), QStringLiteral("Bilgisayar ID: ") + BilgisayarIdVer());
    QCOMPARE(form->idsi, BilgisayarIdVer());

    // The company name and user name come from the session record, the address and tax fields from
    // the account; contact, password, mail and cargo depot start empty.
    const QList<std::pair<QLineEdit *, QString>> filled = {
        {form->firmaadi, session.CariAdi()}, {form->adres1, account.address1}, {form->adres2, account.address2},
        {form->ilce, account.district},      {form->sehir, account.city},      {form->telefon, account.phone},
        {form->fax, account.fax},            {form->vd, account.taxOffice},    {form->vn, account.taxNumber},
        {form->yetkili, QString()},          {form->kullaniciadi, session.ADI()}, {form->sifre, QString()},
        {form->mail, QString()},             {form->kargoambar, QString()}};
    for (const auto &[box, text] : filled)
        QCOMPARE(box->text(), text);
    // Ensures the address comparison above was not two empty strings matching.
    QVERIFY(!account.address1.isEmpty());
    // The password box shows what is typed in plain text.
    QCOMPARE(form->sifre->echoMode(), QLineEdit::Normal);

    // Tab walks the boxes in the form's order, then the buttons.
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->firmaadi->setFocus();
    const QList<QWidget *> order = {form->firmaadi, form->adres1, form->adres2, form->ilce, form->sehir, form->telefon,
                                    form->fax, form->vd, form->vn, form->yetkili, form->kullaniciadi, form->sifre,
                                    form->mail, form->kargoambar, form->Button2, form->Button1};
    // Each step checks the focused widget, then Tabs from it: fourteen boxes, then "Gönder" and
    // "Kapat".
    for (QWidget *expected : order) {
        QCOMPARE(QApplication::focusWidget(), expected);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
}

void TstRequestDialogs::requestSendsFieldsAsTyped()
{
    std::unique_ptr<Tkullanicikayit> form = openRequest(m_server);
    // Blanks around a value are the user's: they travel as typed.
    form->adres2->setText(QStringLiteral("  Kat 2  "));
    // The fax is empty, so its mail line ends in " / " after the phone number.
    form->fax->clear();
    form->yetkili->setText(QStringLiteral("  Ayşe Yılmaz "));
    form->kullaniciadi->setText(QStringLiteral(" YENIAD"));
    form->sifre->setText(QStringLiteral("Gizli 12 "));
    form->mail->setText(QStringLiteral(" ayse@ornek.com.tr "));
    form->kargoambar->setText(QStringLiteral(" Merkez ambar"));

    form->Button2->click();
    // A second click right after the first: the request's send has finished by the time click()
    // returns, so both results are recorded without waiting.
    form->Button2->click();
    QCOMPARE(m_presenter->texts(), (QStringList{kIstekGonderildi, kIstekGonderildi}));
    QCOMPARE(m_presenter->requests[0].kind, int(MessageInformation));
    QVERIFY(form->isVisible());

    const QList<OutboxMail> mails = outbox();
    QCOMPARE(mails.size(), 2);
    for (const OutboxMail &m : mails) {
        // The request mail's subject is fixed, whatever was typed.
        QCOMPARE(m.subject, QStringLiteral("Şifre Değiştirme İsteği"));
        QCOMPARE(m.machineId, BilgisayarIdVer());
        for (const QString &line :
             {fieldLine(u"Firma Adı:"_s, form->firmaadi->text()), fieldLine(u"Adres:"_s, form->adres1->text()),
              fieldLine(u"Adres2:"_s, u"  Kat 2  "_s),
              fieldLine(u"İlçe/Şehir:"_s, form->ilce->text() + u" / "_s + form->sehir->text()),
              fieldLine(u"Telefon/Fax:"_s, form->telefon->text() + u" / "_s),
              fieldLine(u"Vergi Dairesi / No:"_s, form->vd->text() + u" / "_s + form->vn->text()),
              fieldLine(u"Yetkili:"_s, u"  Ayşe Yılmaz "_s), fieldLine(u"Kullanıcı Adı:"_s, u" YENIAD"_s),
              fieldLine(u"Şifre:"_s, u"Gizli 12 "_s), fieldLine(u"Mail:"_s, u" ayse@ornek.com.tr "_s),
              fieldLine(u"Kargo Ambar:"_s, u" Merkez ambar"_s)})
            QVERIFY2(m.body.contains(line), qPrintable(line + u"\nnot in\n"_s + m.body));
    }
}

// Each "Gönder" stops at the first required box that is blank (blanks only count as blank):
// its message, the box focused with its text selected, nothing sent. Filling that box moves
// the stop to the next one, in the form's order, until the request goes out.
void TstRequestDialogs::requestChecksInOrder()
{
    std::unique_ptr<Tkullanicikayit> form = openRequest(m_server);
    // The required boxes in the order the window checks them, each with its exact warning text,
    // double blanks included.
    const QList<std::pair<QLineEdit *, QString>> required = {
        {form->firmaadi, u"Firma Adı boş olamaz !"_s},   {form->adres1, u"Adres boş olamaz !"_s},
        {form->ilce, u"İlçe Adı boş olamaz !"_s},        {form->sehir, u"Şehir Adı boş olamaz !"_s},
        {form->telefon, u"Telefon  boş olamaz !"_s},     {form->yetkili, u"Yetkili  boş olamaz !"_s},
        {form->kullaniciadi, u"Kullanıcı  boş olamaz !"_s}, {form->sifre, u"Şifre  boş olamaz !"_s},
        {form->mail, u"Mail  boş olamaz !"_s}};
    // Each required box holds only blanks, which the check treats as empty.
    for (const auto &[box, message] : required)
        box->setText(QStringLiteral("  "));
    // The optional ones may stay empty.
    for (QLineEdit *box : {form->adres2, form->fax, form->vd, form->vn, form->kargoambar})
        box->clear();

    for (int i = 0; i < required.size(); ++i) {
        // Focus is moved away before each click, so the focus check proves the window moved it to
        // the failing box.
        form->kargoambar->setFocus();
        form->Button2->click();
        // Exactly one new warning for each click.
        QCOMPARE(m_presenter->requests.size(), i + 1);
        QCOMPARE(m_presenter->requests.last().text, required[i].second);
        QCOMPARE(m_presenter->requests.last().kind, int(MessageWarning));
        QCOMPARE(form->focusWidget(), required[i].first);
        // The whole blank text is selected, so typing replaces it.
        QCOMPARE(required[i].first->selectedText(), QStringLiteral("  "));
        QVERIFY(outbox().isEmpty());
        // Filling this box moves the next click's stop to the next required box.
        required[i].first->setText(QStringLiteral("X"));
    }
    // With every required box filled, the request goes out and reaches the outbox.
    form->Button2->click();
    QCOMPARE(m_presenter->texts().last(), kIstekGonderildi);
    QCOMPARE(outbox().size(), 1);
}

void TstRequestDialogs::requestServerDown_data()
{
    QTest::addColumn<bool>("downWhileOpening");
    QTest::newRow("down while opening") << true;
    QTest::newRow("stopped before Gönder") << false;
}

void TstRequestDialogs::requestServerDown()
{
    QFETCH(bool, downWhileOpening);
    // A separate server, so stopping it leaves m_server running for the other tests.
    DemoServer other;
    other.start();
    other.enroll(m_dealer->name);
    // Taken while the server is up, so the window gets a full session record even when its own
    // connection cannot open.
    const TSonucBilgisi session = sessionOn(other);
    const std::unique_ptr<Connection> c = connectionTo(other);
    // The window's connection points at a closed port, so the fetch it makes while opening fails.
    if (downWhileOpening)
        c->Port = closedLoopbackPort();
    std::unique_ptr<Tkullanicikayit> form(Tkullanicikayit::Ac(nullptr, *c, session));
    form->show();
    if (downWhileOpening) {
        // The connection message, then the window with what the session record gave.
        QCOMPARE(m_presenter->texts(), QStringList{kBaglantiKurulamiyor});
        // The company and user names still come from the session record; the account fields stay
        // empty.
        QCOMPARE(form->firmaadi->text(), session.CariAdi());
        QCOMPARE(form->kullaniciadi->text(), session.ADI());
        for (QLineEdit *box : {form->adres1, form->adres2, form->ilce, form->sehir, form->telefon, form->fax, form->vd, form->vn})
            QVERIFY(box->text().isEmpty());
        // Fills the required boxes the failed fetch left empty, so the click below gets past the
        // checks and reaches the send.
        form->adres1->setText(QStringLiteral("Adres"));
        form->ilce->setText(QStringLiteral("İlçe"));
        form->sehir->setText(QStringLiteral("Şehir"));
        form->telefon->setText(QStringLiteral("0212"));
    } else {
        QVERIFY(m_presenter->requests.isEmpty());
        QVERIFY(!form->adres1->text().isEmpty());
    }
    // Stopped in both rows before the send.
    other.stop();
    form->yetkili->setText(QStringLiteral("Yetkili"));
    form->sifre->setText(QStringLiteral("YENI"));
    form->mail->setText(QStringLiteral("a@b.com"));
    // A snapshot of every box, taken to prove the failed send changes none of them.
    QStringList before;
    for (QLineEdit *box : form->findChildren<QLineEdit *>())
        before << box->text();

    // Cleared so only the send's messages are compared.
    m_presenter->requests.clear();
    form->Button2->click();
    // A single connection message; unlike the mail window, the request adds no message of its own.
    QCOMPARE(m_presenter->texts(), QStringList{kBaglantiKurulamiyor});
    QVERIFY(form->isVisible());
    QStringList after;
    for (QLineEdit *box : form->findChildren<QLineEdit *>())
        after << box->text();
    QCOMPARE(after, before);
}

void TstRequestDialogs::requestRefusedWhileOpening()
{
    // Taken while the machine is still known; only the window's own fetch meets the refusal.
    const TSonucBilgisi session = sessionOn(m_server);
    m_server.forgetMachines();
    const std::unique_ptr<Connection> c = connectionTo(m_server);
    bool raised = false;
    try {
        // The window is built inside the try, so if Ac returns one it is destroyed when the block
        // ends.
        std::unique_ptr<Tkullanicikayit> form(Tkullanicikayit::Ac(nullptr, *c, session));
    } catch (const std::exception &e) {
        raised = true;
        // The refusal reaches the caller as an exception whose text names the unknown machine.
        QVERIFY2(QString::fromUtf8(e.what()).contains(u"kayıtlı değil"_s), e.what());
    }
    QVERIFY(raised);
    // No window was left behind.
    for (QWidget *w : QApplication::topLevelWidgets())
        QVERIFY(!qobject_cast<Tkullanicikayit *>(w));
}

// A refusal of the request itself is the general error report's; the window stays as it was.
void TstRequestDialogs::requestRefusedOnSend()
{
    std::unique_ptr<Tkullanicikayit> form = openRequest(m_server);
    form->yetkili->setText(QStringLiteral("Yetkili"));
    form->sifre->setText(QStringLiteral("YENI"));
    form->mail->setText(QStringLiteral("a@b.com"));
    // Forgotten after the window has opened, so only the send is refused.
    m_server.forgetMachines();
    form->Button2->click();
    // No presenter message: the refusal goes to the unhandled exception report instead.
    QVERIFY(m_presenter->requests.isEmpty());
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.first().contains(u"kayıtlı değil"_s), qPrintable(m_reports.first()));
    // Cleared because cleanup() fails the test on any report left.
    m_reports.clear();
    QVERIFY(form->isVisible());
    QCOMPARE(form->yetkili->text(), QStringLiteral("Yetkili"));
    QVERIFY(outbox().isEmpty());

    // "Kapat" and the close box end the window with 2.
    form->Button1->click();
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), 2);
    // The result is reset to 0, so the check after the close box proves that close set 2 again.
    form->setResult(0);
    form->show();
    // The close box ends the window the same way "Kapat" does.
    form->close();
    QVERIFY(!form->isVisible());
    QCOMPARE(form->result(), 2);
}

// Supplies main() for this GUI test.
VEXOR_GUI_TEST_MAIN(TstRequestDialogs)
#include "tst_requestdialogs.moc"
