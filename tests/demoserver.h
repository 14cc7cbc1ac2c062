#pragma once

// A real vexor-server for the client's GUI tests and benchmarks: a demo database (small unless
// asked otherwise), the remote methods on an OS-picked loopback port and the web endpoints on
// another, both in this process.

#include "signin.h"

#include "admin.h"
#include "appserver.h"
#include "seed/demodata.h"
#include "servermethods.h"
#include "storage/database.h"
#include "storage/webstore.h"
#include "web.h"

#include "server/webadresleri.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace vexor::test {

// A loopback port where nothing listens (it was free a moment ago): "the server is down".
inline quint16 closedLoopbackPort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

class DemoServer
{
public:
    QTemporaryDir dir;
    std::shared_ptr<Database> db;
    DemoSummary demo;
    std::unique_ptr<AppServer> app;
    std::unique_ptr<WebServer> web;
    // How long a stop waits for running calls; a test that stops the server under a call that
    // must not finish in time shortens it.
    int stopGraceSeconds = ServerSettings().stopGraceSeconds;
    // The demo data to seed: small enough for a test unless a benchmark asks for more.
    DemoOptions options = [] {
        DemoOptions o;
        o.stocks = 300;
        o.accounts = 12;
        return o;
    }();

    void start() { startWith<TServerMethods1>(); }

    // The same server with `Methods`, a TServerMethods1 that notes or steers some calls, in
    // front of the demo database; the test keeps the returned object to ask it.
    template <class Methods>
    std::shared_ptr<Methods> startWith()
    {
        db = Database::create(dir.filePath(QStringLiteral("demo.db")));
        demo = seedDemoData(*db, options);
        ServerSettings settings;
        settings.port = 0;
        settings.webPort = 0;
        settings.databasePath = db->path();
        settings.stopGraceSeconds = stopGraceSeconds;
        auto methods = std::make_shared<Methods>(settings, db);
        m_settings = settings;
        m_methods = methods;
        app = std::make_unique<AppServer>(settings, methods);
        app->start();
        web = std::make_unique<WebServer>(settings, std::make_shared<DatabaseWebContent>(db));
        web->start();
        return methods;
    }

    void stop()
    {
        if (web)
            web->stop();
        if (app)
            app->stop();
        web.reset();
        app.reset();
    }

    // Stops the remote methods and starts them again on the port they had, with the same
    // methods and database: "the server was down for a while" for a client that keeps its port.
    void stopRemoteMethods()
    {
        if (!app)
            return;
        m_stoppedPort = app->port();
        app->stop();
        app.reset();
    }
    void startRemoteMethodsAgain()
    {
        ServerSettings settings = m_settings;
        settings.port = m_stoppedPort;
        app = std::make_unique<AppServer>(settings, m_methods);
        app->start();
    }

    QString webRoot() const { return QStringLiteral("http://127.0.0.1:%1/").arg(web->port()); }

    KurulumAyarlari ayarlar() const
    {
        KurulumAyarlari a;
        a.saticiSunucusu = QStringLiteral("127.0.0.1");
        a.port = app->port();
        a.saticiWebKoku = webRoot();
        a.guncellemeKoku = webRoot();
        return a;
    }

    struct User
    {
        QString name;
        QString password;
        int accountId = 0;  // a representative's: one of the accounts they look after
    };

    // The first user of the kind (and activity) asked for.
    std::optional<User> user(int kind, bool active = true) const
    {
        QSqlQuery q = db->exec(QStringLiteral("SELECT u.name, '', u.rep_id FROM users u "
                                              "WHERE u.kind = ? AND u.active = ? ORDER BY u.id LIMIT 1"),
                               {kind, active ? 1 : 0});
        if (!q.next())
            return std::nullopt;
        // Passwords are stored hashed; the seed's own list knows the ones it printed.
        User u{q.value(0).toString(), QString(), 0};
        for (const DemoUser &printed : demo.users)
            if (printed.name == u.name)
                u.password = printed.password;
        if (!q.value(2).isNull()) {
            const std::optional<QVariant> account = db->scalar(
                QStringLiteral("SELECT id FROM accounts WHERE rep_id = ? ORDER BY id LIMIT 1"), {q.value(2)});
            u.accountId = account ? account->toInt() : 0;
        }
        return u;
    }

    // `connection` aimed at the remote methods and signed in as `userName` (nobody when empty)
    // with the demo password, as the log-in dialog leaves the client's connection.
    void aim(Connection &connection, const QString &userName = {}) const
    {
        connection.HostName = QStringLiteral("127.0.0.1");
        connection.Port = app->port();
        signIn(connection, userName);
    }

    // This machine now belongs to `userName` (or to nobody).
    void enroll(const QString &userName) { enrollMachine(*db, QStringLiteral("local"), userName); }
    void forgetMachines() { db->change(QStringLiteral("DELETE FROM machines")); }

private:
    ServerSettings m_settings;
    std::shared_ptr<TServerMethods1Skeleton> m_methods;
    quint16 m_stoppedPort = 0;
};

} // namespace vexor::test
