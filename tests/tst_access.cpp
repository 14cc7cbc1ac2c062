// Who may call what, over real HTTP against a seeded vexor-server. The cases are built from the
// catalogue's access policies, so a method added later is asked the same questions: every
// method that names an account, a cart line or a document is called for someone else's with
// a dealer's credentials, a representative's and none, and must refuse and change nothing; the
// owner is not refused. The log-in record, the failed-attempt limit and the anonymous order.
#include "appserver.h"
#include "servermethods.h"
#include "signin.h"

#include "seed/demodata.h"
#include "storage/database.h"
#include "storage/passwords.h"

#include "server/catalogue.h"
#include "server/connection.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using namespace vexor;

namespace {

QString latin1(std::string_view s)
{
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

// Who makes a call: a user (empty: nobody), the machine their session record names and the
// account the record carries.
struct Asker
{
    QString user;
    QString machine;
    int recordAccount = 0;
};

struct Answer
{
    int status = 0;
    QString errorClass;
    QJsonArray result;
};

const QStringList kRefusals = {QStringLiteral("EVexorAuthError"), QStringLiteral("EVexorSessionError"),
                               QStringLiteral("EVexorNotAvailable"), QStringLiteral("EVexorLimitError")};

} // namespace

Q_DECLARE_METATYPE(Asker)

class TestAccess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyMethodNamingAnAccountChecksIt();
    void namedAccountsAndDocuments_data();
    void namedAccountsAndDocuments();
    void anonymousOrderIsRefused();
    void logInRecordOnlyForTheMachinesUser_data();
    void logInRecordOnlyForTheMachinesUser();
    void failedAttemptsAreLimited();

private:
    Answer call(const Asker &caller, const QString &method, const QJsonArray &params, quint16 port = 0);
    // The parameters of `method` with the account and document it names set, the rest plain.
    QJsonArray paramsFor(const MethodSpec &method, const Asker &caller, int account, int document) const;
    // What a refused call must not have changed.
    QString state() const;
    int dealerAccount(const QString &user) const;

    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    std::unique_ptr<AppServer> m_server;
    int m_victim = 0;         // account whose data everybody but its users asks for
    QString m_victimUser;     // its dealer
    QString m_otherDealer;    // a dealer of another account
    QString m_otherRep;       // a representative who does not look after the victim
};

void TestAccess::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = Database::create(m_dir.filePath(QStringLiteral("access.db")));
    DemoOptions options;
    options.stocks = 300;
    options.accounts = 12;
    seedDemoData(*m_db, options);
    // Every user gets the demo password, so the owner of any document can be asked as well.
    m_db->change(QStringLiteral("UPDATE users SET password = ?"), {hashPassword(test::kDemoPassword)});
    m_victim = 1;
    m_victimUser = QStringLiteral("BAYI");
    m_otherDealer = QStringLiteral("BAYI0");
    m_otherRep = m_db->scalar(QStringLiteral("SELECT name FROM users WHERE kind IN (1, 2) AND rep_id <> "
                                             "(SELECT rep_id FROM accounts WHERE id = ?) ORDER BY id LIMIT 1"),
                              {m_victim})->toString();
    QVERIFY(!m_otherRep.isEmpty());
    QVERIFY(dealerAccount(m_otherDealer) != m_victim);
    // The seed's documents are for every account; this one is the victim's own.
    m_db->change(QStringLiteral("INSERT INTO documents (name, title, mime, content, account_id, created_at) "
                                "VALUES ('mutabakat.txt', 'Mutabakat', 'text/plain', ?, ?, '2026-01-01T09:00:00')"),
                 {QByteArray("Bakiye mutabakatı"), m_victim});

    ServerSettings settings;
    settings.port = 0;
    m_server = std::make_unique<AppServer>(settings, std::make_shared<TServerMethods1>(settings, m_db));
    m_server->start();
}

void TestAccess::cleanupTestCase()
{
    m_server.reset();
    m_db.reset();
}

int TestAccess::dealerAccount(const QString &user) const
{
    return m_db->scalar(QStringLiteral("SELECT COALESCE(account_id, 0) FROM users WHERE name = ?"), {user}).value_or(0).toInt();
}

Answer TestAccess::call(const Asker &caller, const QString &method, const QJsonArray &params, quint16 port)
{
    Connection c;
    c.HostName = QStringLiteral("127.0.0.1");
    c.Port = port ? port : m_server->port();
    test::signIn(c, caller.user);
    c.open();
    QJsonObject envelope;
    envelope.insert(QStringLiteral("command"), QString(QStringLiteral("TServerMethods1.") + method));
    envelope.insert(QStringLiteral("params"), params);
    const Connection::Reply reply = c.post("call", QJsonDocument(envelope).toJson(QJsonDocument::Compact).toStdString());
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body).trimmed()).object();
    return {reply.status, body.value(QStringLiteral("error")).toObject().value(QStringLiteral("class")).toString(),
            body.value(QStringLiteral("result")).toArray()};
}

QJsonArray TestAccess::paramsFor(const MethodSpec &method, const Asker &caller, int account, int document) const
{
    QJsonArray params;
    for (size_t i = 0; i < method.params.size(); ++i) {
        const ParamSpec &p = method.params[i];
        const int position = int(i);
        if (p.out || p.kind == Kind::Callback || p.kind == Kind::AnyObject) {
            params.append(QJsonValue::Null);
        } else if (position == method.access.accountParam) {
            params.append(p.kind == Kind::String ? QJsonValue(QString::number(account)) : QJsonValue(account));
        } else if (position == method.access.documentParam) {
            params.append(document);
        } else if (p.kind == Kind::Record) {
            params.append(QJsonObject{{QStringLiteral("type"), latin1(p.recordType)},
                                      {QStringLiteral("id"), 1},
                                      {QStringLiteral("fields"), QJsonObject{{QStringLiteral("FBILGISAYARID"), caller.machine},
                                                                             {QStringLiteral("FCARINO"), caller.recordAccount}}}});
        } else if (p.kind == Kind::String) {
            // A machine named as text is the caller's own.
            const QString name = latin1(p.name);
            params.append(name == u"idsi" || name == u"_idsi" ? caller.machine : QString());
        } else if (p.kind == Kind::Int32 && (latin1(p.name) == u"verenid" || latin1(p.name) == u"_verenid")) {
            // The user number a cart or order call sends is the caller's own.
            params.append(m_db->scalar(QStringLiteral("SELECT id FROM users WHERE name = ?"), {caller.user}).value_or(0).toInt());
        } else if (p.kind == Kind::Int32) {
            // A choice such as "secim" must be one the method takes; 1 is one everywhere.
            params.append(1);
        } else {
            params.append(0.0);
        }
    }
    return params;
}

QString TestAccess::state() const
{
    QStringList parts;
    for (const char *sql : {"SELECT group_concat(id || ':' || account_id || ':' || selected || ':' || quantity || ':' || unit_price, '|') "
                            "FROM (SELECT * FROM cart_lines ORDER BY id)",
                            "SELECT COUNT(*) || ':' || COALESCE(MAX(id), 0) FROM orders",
                            "SELECT COALESCE(SUM(quantity), 0) || ':' || COALESCE(SUM(cancelled), 0) || ':' || "
                            "COALESCE(SUM(unit_price), 0) FROM order_lines",
                            "SELECT COUNT(*) FROM mail_outbox", "SELECT COUNT(*) FROM search_log"})
        parts << m_db->scalar(QString::fromLatin1(sql)).value_or(QVariant()).toString();
    return parts.join(QLatin1Char('/'));
}

// A parameter that names an account by its usual name is checked as one: a method added with
// a weaker policy fails here.
void TestAccess::everyMethodNamingAnAccountChecksIt()
{
    for (const MethodSpec &m : catalogue()) {
        for (size_t i = 0; i < m.params.size(); ++i) {
            const QString name = latin1(m.params[i].name);
            if (name == u"carino" || name == u"cario" || name == u"_carino")
                QVERIFY2(m.access.accountParam == int(i), qPrintable(m.commandText() + QStringLiteral(" ") + name));
            // A line or document number is checked unless a session record comes with it (the
            // method then keeps to the session's account itself).
            const bool withRecord = std::any_of(m.params.begin(), m.params.end(),
                                                [](const ParamSpec &p) { return p.kind == Kind::Record && !p.out; });
            if ((name == u"sirano" || name == u"idnosu" || name == u"siranosu") && !withRecord)
                QVERIFY2(m.access.accountParam == int(i) || m.access.documentParam == int(i),
                         qPrintable(m.commandText() + QStringLiteral(" ") + name));
        }
        QVERIFY2(m.access.access != Access::Open || m.name == "BuyukGetir" || m.name == "SifremiUnuttum",
                 qPrintable(m.commandText() + QStringLiteral(" is open to anyone")));
    }
}

void TestAccess::namedAccountsAndDocuments_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<Asker>("caller");
    QTest::addColumn<int>("account");
    QTest::addColumn<int>("document");
    QTest::addColumn<bool>("refused");

    // Each kind of numbered thing of an account the representative does not look after.
    auto documentOf = [&](DocumentKind kind) -> std::pair<int, QString> {
        QString table;
        switch (kind) {
        case DocumentKind::CartLine: table = QStringLiteral("cart_lines"); break;
        case DocumentKind::Order: table = QStringLiteral("orders"); break;
        case DocumentKind::Invoice: table = QStringLiteral("invoices"); break;
        case DocumentKind::Collection: table = QStringLiteral("collections"); break;
        case DocumentKind::WebPayment: table = QStringLiteral("web_payments"); break;
        case DocumentKind::File: table = QStringLiteral("documents"); break;
        case DocumentKind::None: return {0, {}};
        }
        QSqlQuery q = m_db->exec(QStringLiteral("SELECT d.id, u.name FROM %1 d JOIN accounts a ON a.id = d.account_id "
                                                "JOIN users u ON u.account_id = a.id AND u.kind IN (0, 3, 4) AND u.active = 1 "
                                                "WHERE a.rep_id <> (SELECT rep_id FROM users WHERE name = ?) AND a.id <> ? "
                                                "ORDER BY d.id LIMIT 1")
                                     .arg(table),
                                 {m_otherRep, dealerAccount(m_otherDealer)});
        if (!q.next())
            return {0, {}};
        return {q.value(0).toInt(), q.value(1).toString()};
    };
    auto machineOf = [](const QString &user) -> QString { return QStringLiteral("DEMO-") + user; };
    const int otherAccount = dealerAccount(m_otherDealer);
    int cases = 0;
    for (const MethodSpec &m : catalogue()) {
        const AccessSpec &a = m.access;
        if (a.access != Access::Account && a.access != Access::Document && a.access != Access::Admin)
            continue;
        const QString name = latin1(m.name);
        // What the call names, and who owns it.
        int account = 0;
        int document = 0;
        QString owner;
        if (a.access == Access::Document) {
            const auto [id, user] = documentOf(a.document);
            QVERIFY2(id > 0, qPrintable(name + QStringLiteral(": no document to ask for")));
            document = id;
            owner = user;
        } else if (a.access == Access::Account) {
            account = m_victim;
            owner = m_victimUser;
        } else {
            owner = QStringLiteral("MUDUR");
        }
        const int ownerAccount = dealerAccount(owner);
        const Asker dealer{m_otherDealer, machineOf(m_otherDealer), otherAccount};
        const Asker rep{m_otherRep, machineOf(m_otherRep), 0};
        const Asker nobody{QString(), machineOf(m_otherDealer), 0};
        const Asker own{owner, machineOf(owner), ownerAccount};
        QTest::addRow("%s, dealer of another account", m.name.data()) << name << dealer << account << document << true;
        QTest::addRow("%s, representative of others", m.name.data()) << name << rep << account << document << true;
        QTest::addRow("%s, no credentials", m.name.data()) << name << nobody << account << document << true;
        QTest::addRow("%s, owner", m.name.data()) << name << own << account << document << false;
        ++cases;
    }
    QVERIFY(cases > 30);
}

void TestAccess::namedAccountsAndDocuments()
{
    QFETCH(QString, method);
    QFETCH(Asker, caller);
    QFETCH(int, account);
    QFETCH(int, document);
    QFETCH(bool, refused);
    const MethodSpec *m = findMethod(method.toStdString());
    QVERIFY(m);
    const QString before = state();
    const Answer a = call(caller, method, paramsFor(*m, caller, account, document));
    if (!refused) {
        QVERIFY2(!kRefusals.contains(a.errorClass), qPrintable(QStringLiteral("%1 %2").arg(a.status).arg(a.errorClass)));
        return;
    }
    if (caller.user.isEmpty()) {
        QCOMPARE(a.status, 401);
        QCOMPARE(a.errorClass, QStringLiteral("EVexorAuthError"));
    } else if (m->access.unlisted) {
        QCOMPARE(a.status, 501);
        QCOMPARE(a.errorClass, QStringLiteral("EVexorNotAvailable"));
    } else {
        QCOMPARE(a.status, 403);
        QCOMPARE(a.errorClass, QStringLiteral("EVexorSessionError"));
    }
    QVERIFY(a.result.isEmpty());
    QCOMPARE(state(), before);
}

void TestAccess::anonymousOrderIsRefused()
{
    // Marking another account's cart lines and ordering them: without credentials, and as
    // another account's dealer. No order is written, no mark changes.
    const int line = m_db->scalar(QStringLiteral("SELECT MIN(id) FROM cart_lines WHERE account_id = ?"), {m_victim})->toInt();
    QVERIFY(line > 0);
    m_db->change(QStringLiteral("UPDATE cart_lines SET selected = 0 WHERE account_id = ?"), {m_victim});
    const qint64 orders = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders"))->toLongLong();
    for (const Asker &caller : {Asker{}, Asker{m_otherDealer, {}, 0}}) {
        const Answer mark = call(caller, QStringLiteral("SepetSecimGuncelle"), QJsonArray{line, 1});
        QCOMPARE(mark.status, caller.user.isEmpty() ? 401 : 403);
        const Answer order = call(caller, QStringLiteral("MobilSiparisKaydet"), QJsonArray{m_victim});
        QCOMPARE(order.status, caller.user.isEmpty() ? 401 : 501);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders"))->toLongLong(), orders);
        QCOMPARE(m_db->scalar(QStringLiteral("SELECT SUM(selected) FROM cart_lines WHERE account_id = ?"), {m_victim})->toInt(), 0);
    }
}

void TestAccess::logInRecordOnlyForTheMachinesUser_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("realRecord");
    QTest::newRow("no credentials") << QString() << QString() << false;
    QTest::newRow("wrong password") << QStringLiteral("BAYI") << QStringLiteral("4321") << false;
    QTest::newRow("password in other letters") << QStringLiteral("bayi") << test::kDemoPassword << false;
    QTest::newRow("another user's right credentials") << QStringLiteral("BAYI0") << test::kDemoPassword << false;
    QTest::newRow("no such user") << QStringLiteral("KIMSE") << test::kDemoPassword << false;
    QTest::newRow("the machine's user") << QStringLiteral("BAYI") << test::kDemoPassword << true;
}

void TestAccess::logInRecordOnlyForTheMachinesUser()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(bool, realRecord);
    Connection c;
    c.HostName = QStringLiteral("127.0.0.1");
    c.Port = m_server->port();
    test::signIn(c, user, password);
    c.open();
    const Connection::Reply reply = c.post(
        "call", R"({"command":"TServerMethods1.BuyukGetir","params":["DEMO-BAYI"]})");
    QCOMPARE(reply.status, 200);
    const QJsonObject fields = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body).trimmed())
                                   .object().value(QStringLiteral("result")).toArray().at(1).toObject()
                                   .value(QStringLiteral("fields")).toObject();
    // The machine is known either way, so the client asks for the password rather than access.
    QCOMPARE(fields.value(QStringLiteral("FVarmi")).toBool(), true);
    const QString name = fields.value(QStringLiteral("FADI")).toString();
    const QString sifre = fields.value(QStringLiteral("FSIFRE")).toString();
    if (realRecord) {
        QCOMPARE(name, QStringLiteral("BAYI"));
        QCOMPARE(sifre, test::kDemoPassword);
        QCOMPARE(fields.value(QStringLiteral("FCARINO")).toInt(), m_victim);
        return;
    }
    // Nothing a typed name and password could match, and nothing of the user or the account.
    QVERIFY(sifre != test::kDemoPassword && !sifre.isEmpty() && sifre != password);
    QVERIFY(name != QStringLiteral("BAYI") && !name.isEmpty());
    QVERIFY(!sifre.startsWith(QStringLiteral("$y$")));
    QCOMPARE(fields.value(QStringLiteral("FSirano")).toInt(), 0);
    QCOMPARE(fields.value(QStringLiteral("FCARINO")).toInt(), 0);
    QVERIFY(fields.value(QStringLiteral("FCariAdi")).toString().isEmpty());
    QVERIFY(fields.value(QStringLiteral("FKullanicimail")).toString().isEmpty());
}

void TestAccess::failedAttemptsAreLimited()
{
    // A server of its own, so the attempts made here lock nobody out of the other tests.
    ServerSettings settings;
    settings.port = 0;
    AppServer server(settings, std::make_shared<TServerMethods1>(settings, m_db));
    server.start();
    const QJsonArray bayi0{QStringLiteral("DEMO-BAYI0")};
    const QJsonArray bayi4{QStringLiteral("DEMO-BAYI4")};
    for (int i = 0; i < 5; ++i)
        QCOMPARE(call({QStringLiteral("BAYI0"), {}, 0}, QStringLiteral("BuyukGetir"), QJsonArray{QStringLiteral("DEMO-BAYI0")},
                      server.port()).status,
                 200);
    // Five wrong attempts lock the machine, even for the right password.
    for (int i = 0; i < 5; ++i) {
        Connection c;
        c.HostName = QStringLiteral("127.0.0.1");
        c.Port = server.port();
        test::signIn(c, QStringLiteral("BAYI0"), QStringLiteral("YANLIS%1").arg(i));
        c.open();
        QCOMPARE(c.post("call", R"({"command":"TServerMethods1.BuyukGetir","params":["DEMO-BAYI0"]})").status, 200);
    }
    Answer locked = call({QStringLiteral("BAYI0"), {}, 0}, QStringLiteral("BuyukGetir"), bayi0, server.port());
    QCOMPARE(locked.status, 429);
    QCOMPARE(locked.errorClass, QStringLiteral("EVexorLimitError"));
    // Another machine from the same address still logs in ...
    QCOMPARE(call({QStringLiteral("BAYI4"), {}, 0}, QStringLiteral("BuyukGetir"), bayi4, server.port()).status, 200);
    // ... until the address has failed ten times; then every call with credentials waits.
    for (int i = 0; i < 5; ++i)
        QCOMPARE(call({QStringLiteral("BAYI4"), {}, 0}, QStringLiteral("KayanYaziGetir"), {}, server.port()).status, 200);
    for (int i = 0; i < 5; ++i)
        QCOMPARE(call({QStringLiteral("KIMSE"), {}, 0}, QStringLiteral("KayanYaziGetir"), {}, server.port()).status, 401);
    locked = call({QStringLiteral("BAYI4"), {}, 0}, QStringLiteral("KayanYaziGetir"), {}, server.port());
    QCOMPARE(locked.status, 429);
    // The main server keeps its own count: nothing is locked there.
    QCOMPARE(call({QStringLiteral("BAYI0"), {}, 0}, QStringLiteral("BuyukGetir"), bayi0).status, 200);
}

// Receipts and reports are laid out with fonts, which need a QGuiApplication.
QTEST_MAIN(TestAccess)
#include "tst_access.moc"
