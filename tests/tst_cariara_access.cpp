// Which accounts the customer selection's lists may show, checked over real HTTP against a
// vexor-server on a seeded demo database: a representative's lists hold exactly the accounts
// the server lets them act for, and a dealer's session record, whatever it claims, never
// brings another account into them.
#include "demoserver.h"
#include "remotetable.h"

#include "common/turkish.h"
#include "server/connection.h"
#include "proxim.h"

#include <QtTest>

#include <set>

using namespace vexor;
using namespace remotetest;
using namespace Qt::StringLiterals;

namespace {

std::set<int> numbers(const Table &t)
{
    std::set<int> n;
    for (const QVariant &v : t.columnValues(u"CARINO"_s))
        n.insert(v.toInt());
    return n;
}

} // namespace

class TstCariAraAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void representativeListsWhatTheyMayActFor_data();
    void representativeListsWhatTheyMayActFor();
    void dealerRecordBringsNoOtherAccount_data();
    void dealerRecordBringsNoOtherAccount();
    void refusedSessions_data();
    void refusedSessions();

private:
    // A connection to the server signed in as `userName`.
    std::unique_ptr<Connection> connection(const QString &userName);
    QString machineOf(const QString &userName);

    test::DemoServer m_server;
};

void TstCariAraAccess::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    m_server.start();
}

void TstCariAraAccess::cleanupTestCase()
{
    m_server.stop();
}

std::unique_ptr<Connection> TstCariAraAccess::connection(const QString &userName)
{
    auto c = std::make_unique<Connection>();
    m_server.aim(*c, userName);
    c->open();
    return c;
}

QString TstCariAraAccess::machineOf(const QString &userName)
{
    return m_server.db->scalar(u"SELECT m.machine_id FROM machines m JOIN users u ON u.id = m.user_id WHERE u.name = ? "
                               "ORDER BY m.machine_id LIMIT 1"_s,
                               {userName})
        .value_or(QString())
        .toString();
}

void TstCariAraAccess::representativeListsWhatTheyMayActFor_data()
{
    QTest::addColumn<QString>("user");
    QSqlQuery q = m_server.db->exec(u"SELECT name FROM users WHERE kind IN (1, 2) AND active = 1 ORDER BY id"_s);
    int rows = 0;
    while (q.next()) {
        const QString name = q.value(0).toString();
        QTest::newRow(qPrintable(name)) << name;
        ++rows;
    }
    QVERIFY(rows >= 2);
}

void TstCariAraAccess::representativeListsWhatTheyMayActFor()
{
    QFETCH(QString, user);
    const QString machine = machineOf(user);
    QVERIFY(!machine.isEmpty());
    auto con = connection(user);
    TServerMethods1Client proxy(con.get());

    const std::set<int> listed = numbers(readTable(proxy.CariAra(session(machine), QString())));
    QVERIFY(!listed.empty());
    // Every account of the database, active or not: the ones listed are exactly the ones a
    // call for that account is allowed for.
    QSqlQuery q = m_server.db->exec(u"SELECT id, code, name FROM accounts ORDER BY id"_s);
    int allowed = 0;
    while (q.next()) {
        const int account = q.value(0).toInt();
        const auto error = errorOf([&] { proxy.SepetSayisi(session(machine, account)); });
        const bool mayAct = error.first.isEmpty();
        QVERIFY2(mayAct == listed.contains(account),
                 qPrintable(u"account %1: %2"_s.arg(account).arg(mayAct ? u"allowed but not listed"_s : u"listed but refused"_s)));
        if (!mayAct)
            QCOMPARE(error.first, u"EVexorSessionError"_s);
        allowed += mayAct;
        // Searching for the account by its code finds it exactly when it is listed.
        const std::set<int> found = numbers(readTable(proxy.CariAra(session(machine), q.value(1).toString())));
        QCOMPARE(found.contains(account), listed.contains(account));
    }
    QCOMPARE(allowed, int(listed.size()));
    // The status lists never reach beyond the same accounts.
    for (int n = 1; n <= 7; ++n) {
        for (int account : numbers(readTable(proxy.CariSepetVer(session(machine), n))))
            QVERIFY2(listed.contains(account), qPrintable(u"list %1, account %2"_s.arg(n).arg(account)));
    }
}

void TstCariAraAccess::dealerRecordBringsNoOtherAccount_data()
{
    QTest::addColumn<QString>("claim");
    QTest::newRow("another account's number") << u"carino"_s;
    QTest::newRow("a representative's kind and number") << u"kind"_s;
    QTest::newRow("another account's name as the search") << u"search"_s;
    QTest::newRow("every claim at once") << u"all"_s;
}

void TstCariAraAccess::dealerRecordBringsNoOtherAccount()
{
    QFETCH(QString, claim);
    const std::optional<test::DemoServer::User> dealer = m_server.user(3);
    QVERIFY(dealer);
    const QString machine = machineOf(dealer->name);
    const int own = m_server.db->scalar(u"SELECT account_id FROM users WHERE name = ?"_s, {dealer->name})->toInt();
    QSqlQuery other = m_server.db->exec(u"SELECT a.id, a.name, a.rep_id FROM accounts a WHERE a.id <> ? AND a.active = 1 "
                                        "ORDER BY a.id LIMIT 1"_s,
                                        {own});
    QVERIFY(other.next());
    const int otherId = other.value(0).toInt();
    const QString otherName = other.value(1).toString();
    const int otherRep = other.value(2).toInt();

    auto con = connection(dealer->name);
    TServerMethods1Client proxy(con.get());
    auto record = [&] {
        std::unique_ptr<TSonucBilgisi> s = session(machine);
        if (claim == u"carino" || claim == u"all")
            s->setCARINO(otherId);
        if (claim == u"kind" || claim == u"all") {
            s->setMusteriTipi(1);
            s->setSaticiNo(otherRep);
        }
        return s;
    };
    const QString text = claim == u"search" || claim == u"all" ? otherName : QString();
    const std::set<int> listed = numbers(readTable(proxy.CariAra(record(), text)));
    // Only ever the dealer's own account (and not even that for another's name, unless the
    // two names share every word).
    for (int account : listed)
        QCOMPARE(account, own);
    if (text.isEmpty())
        QCOMPARE(listed, std::set<int>{own});
    for (int n = 1; n <= 7; ++n) {
        for (int account : numbers(readTable(proxy.CariSepetVer(record(), n))))
            QCOMPARE(account, own);
    }
}

void TstCariAraAccess::refusedSessions_data()
{
    QTest::addColumn<QString>("machine");
    QTest::newRow("unknown machine") << u"DEMO-NOBODY"_s;
    QTest::newRow("no machine") << QString();
    QTest::newRow("inactive user") << u"inactive"_s;
}

void TstCariAraAccess::refusedSessions()
{
    QFETCH(QString, machine);
    // The caller proves who they are; the record they send is what is refused.
    std::optional<test::DemoServer::User> caller = m_server.user(3);
    QVERIFY(caller);
    if (machine == u"inactive") {
        caller = m_server.user(3, false);
        QVERIFY(caller);
        machine = machineOf(caller->name);
        QVERIFY(!machine.isEmpty());
    }
    auto con = connection(caller->name);
    TServerMethods1Client proxy(con.get());
    QCOMPARE(errorOf([&] { proxy.CariAra(session(machine), QString()); }).first, u"EVexorSessionError"_s);
    QCOMPARE(errorOf([&] { proxy.CariSepetVer(session(machine), 1); }).first, u"EVexorSessionError"_s);
}

QTEST_GUILESS_MAIN(TstCariAraAccess)

#include "tst_cariara_access.moc"
