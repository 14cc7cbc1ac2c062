/*
 * Implements the server's command-line administration. runAdminCommand dispatches the second
 * argument to seed, enroll, set or mail, and each of these parses its own options with
 * QCommandLineParser. Each one checks its values before it opens the database and reports on
 * stdout through say, or on stderr through fail with exit code 2. The writers enrollMachine,
 * setNews, setClientVersion and setBanner hold the database changes, and openServerDatabase also
 * uses enrollMachine after creating and seeding a demo database when the configured file does not
 * exist. After set changes the news or a banner, a running server is asked over its admin listener
 * to broadcast a refresh.
 */
#include "admin.h"

#include "channel.h"
#include "mailrelay.h"
#include "seed/demodata.h"
#include "storage/database.h"
#include "storage/schema.h"

#include "common/sysinfo.h"
#include "server/errors.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QStandardPaths>

#include <cstdio>
#include <stdexcept>

namespace vexor {

namespace {

// Flushes after each line so progress appears at once even when stdout is a pipe.
void say(const QString &text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// Returns the exit code so commands can end with return fail(...); 2 sets a refused command apart
// from success (0).
int fail(const QString &message)
{
    std::fprintf(stderr, "vexor-server: %s\n", qPrintable(message));
    return 2;
}

// The --machine value that means this computer.
const QString kLocal = QStringLiteral("local");

// Labels for the user kinds; kinds 1 and 2 are the representative kinds, as
// Session::isRepresentative has them, and any other number is shown as it is.
QString kindText(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("dealer, kind 0");
    case 1: return QStringLiteral("sales representative, kind 1");
    case 2: return QStringLiteral("sales representative, kind 2");
    case 3: return QStringLiteral("dealer, kind 3");
    case 4: return QStringLiteral("dealer without campaigns, kind 4");
    default: return QStringLiteral("kind %1").arg(kind);
    }
}

// Milliseconds become seconds with one decimal, so 2350 gives 2.4. Negative field widths pad on
// the right so the user table's columns line up: a 4-letter name is followed by 6 spaces to fill
// 10 columns.
void printSummary(const DemoSummary &s, qint64 ms)
{
    say(QStringLiteral("Demo data written in %1 s: %2 stocks, %3 accounts, %4 orders (%5 lines), %6 invoices, "
                       "%7 collections (%8 through the web payment desk), %9 open cart lines.")
            .arg(double(ms) / 1000, 0, 'f', 1)
            .arg(s.stocks).arg(s.accounts).arg(s.orders).arg(s.orderLines).arg(s.invoices).arg(s.collections)
            .arg(s.webPayments).arg(s.cartLines));
    say(QStringLiteral("\nUsers to log in with (each has a demo machine; enroll a real one with "
                       "'vexor-server enroll --db FILE --machine local --user NAME'):"));
    say(QStringLiteral("  %1 %2 %3 %4").arg(QStringLiteral("USER"), -10).arg(QStringLiteral("PASSWORD"), -9)
            .arg(QStringLiteral("DEMO MACHINE"), -16).arg(QStringLiteral("WHO")));
    for (const DemoUser &u : s.users)
        say(QStringLiteral("  %1 %2 %3 %4").arg(u.name, -10).arg(u.password, -9).arg(u.machineId, -16).arg(u.role));
}

// "local" stands for this machine's own identity, which fails when the machine has none; anything
// else is normalised, and text that normalises to nothing is refused rather than enrolled as an
// empty identity.
QString machineIdFor(const QString &machine)
{
    if (machine == kLocal) {
        const QString id = BilgisayarIdVer();
        if (id.isEmpty())
            throw std::runtime_error("this machine has no identity (no disk serial number and no network adapter address)");
        return id;
    }
    const QString id = normalizeMachineId(machine);
    if (id.isEmpty())
        throw std::runtime_error("--machine needs 'local' or a machine identity");
    return id;
}

// The argument list still holds the program name and the command word. Because of this one
// positional argument is allowed, and a second one is an error.
int seedCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Creates a new database filled with demo data."));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database file to create."), QStringLiteral("file"));
    const QCommandLineOption stocks(QStringLiteral("stocks"), QStringLiteral("Number of stocks (default 50000)."), QStringLiteral("n"));
    const QCommandLineOption accounts(QStringLiteral("accounts"), QStringLiteral("Number of accounts (default 220)."), QStringLiteral("n"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the generator (default 1)."), QStringLiteral("s"));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace an existing file."));
    parser.addOptions({db, stocks, accounts, seed, force});
    parser.addHelpOption();
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        say(parser.helpText());
        return 0;
    }
    if (!parser.isSet(db) || parser.positionalArguments().size() > 1)
        return fail(QStringLiteral("seed needs --db FILE and takes no other arguments"));
    DemoOptions options;
    bool ok = true;
    // Each count is checked against its range before the file is touched, so a bad value leaves
    // any existing file as it was.
    if (parser.isSet(stocks)) {
        options.stocks = parser.value(stocks).toInt(&ok);
        if (!ok || options.stocks < 1 || options.stocks > 5000000)
            return fail(QStringLiteral("--stocks takes a number from 1 to 5000000"));
    }
    if (parser.isSet(accounts)) {
        options.accounts = parser.value(accounts).toInt(&ok);
        if (!ok || options.accounts < 4 || options.accounts > 100000)
            return fail(QStringLiteral("--accounts takes a number from 4 to 100000"));
    }
    if (parser.isSet(seed)) {
        options.seed = parser.value(seed).toULongLong(&ok);
        if (!ok)
            return fail(QStringLiteral("--seed takes a whole number"));
    }
    const QString path = parser.value(db);
    // Without --force an existing file is refused; with it, Database::create is told to replace
    // the file.
    if (QFileInfo::exists(path) && !parser.isSet(force))
        return fail(QStringLiteral("%1 exists already; add --force to replace it").arg(path));
    // The timer covers both creating and seeding, the time printSummary reports.
    QElapsedTimer timer;
    timer.start();
    auto database = Database::create(path, parser.isSet(force));
    const DemoSummary summary = seedDemoData(*database, options);
    say(QStringLiteral("Created %1.").arg(database->path()));
    printSummary(summary, timer.elapsed());
    return 0;
}

int enrollCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Registers a machine for a user."));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database file."), QStringLiteral("file"));
    const QCommandLineOption machine(QStringLiteral("machine"), QStringLiteral("'local' (this machine) or a machine identity."),
                                     QStringLiteral("id"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("Log-in name of the user."), QStringLiteral("name"));
    parser.addOptions({db, machine, user});
    parser.addHelpOption();
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        say(parser.helpText());
        return 0;
    }
    if (!parser.isSet(db) || !parser.isSet(machine) || !parser.isSet(user) || parser.positionalArguments().size() > 1)
        return fail(QStringLiteral("enroll needs --db FILE --machine local|ID --user NAME"));
    // Unlike seed, enroll never creates the file: a missing database is refused before opening.
    if (!QFileInfo::exists(parser.value(db)))
        return fail(QStringLiteral("%1 does not exist").arg(parser.value(db)));
    auto database = Database::open(parser.value(db));
    const QString id = machineIdFor(parser.value(machine));
    const int kind = enrollMachine(*database, id, parser.value(user));
    // The name is shown trimmed and upper-cased, the form enrollMachine looks it up by.
    say(QStringLiteral("Machine %1 logs in as %2 (%3).").arg(id, parser.value(user).trimmed().toUpper(), kindText(kind)));
    return 0;
}

// Clients reload the news line and the banners when the server broadcasts. The server runs in
// another process, so it is asked through its admin listener on this machine; a server that is not
// running is no failure, as its clients read the new state when they start.
void notifyRunningServer(const QString &configPath, int port)
{
    // Without a config path the settings file beside the program is read, the same default
    // mailCommand uses.
    ServerSettings settings;
    try {
        settings = ServerSettings::fromFile(configPath.isEmpty()
                                                ? QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vexor-server.ini"))
                                                : configPath);
    } catch (const std::exception &e) {
        say(QStringLiteral("Clients were not told: %1").arg(QString::fromUtf8(e.what())));
        return;
    }
    // Port 0 means no --port was given, so the settings' port is used.
    if (port == 0)
        port = settings.port;
    try {
        // The broadcast carries only {"yenile": true}; the reply tells the notification's id and
        // how many callbacks it reached.
        const auto sent = requestBroadcast(port, QJsonObject{{QStringLiteral("yenile"), true}});
        say(QStringLiteral("Clients told to refresh (notification %1 to %2 callbacks).").arg(sent.id).arg(sent.deliveries));
    } catch (const VexorError &e) {
        say(QStringLiteral("No running server on port %1 was told (%2); clients see the change when they start.")
                .arg(port).arg(e.message()));
    }
}

// Any combination of --news, --version and one --banner is written in a single transaction, so the
// changes are committed together.
int setCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sets the news text, the client version or a banner."));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database file."), QStringLiteral("file"));
    const QCommandLineOption news(QStringLiteral("news"), QStringLiteral("The scrolling news text (simple HTML)."), QStringLiteral("text"));
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("The client version users must run."), QStringLiteral("n"));
    const QCommandLineOption banner(QStringLiteral("banner"), QStringLiteral("Banner slot: 1 header GIF, 2 strip GIF, 3 bottom BMP; "
                                                                             "the picture file follows."),
                                    QStringLiteral("slot"));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Settings of the running server to notify "
                                                                             "(default: vexor-server.ini beside the program)."),
                                    QStringLiteral("file"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the running server to notify (default: its settings)."),
                                  QStringLiteral("port"));
    parser.addOptions({db, news, version, banner, config, port});
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("The banner picture (with --banner)."));
    parser.addHelpOption();
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        say(parser.helpText());
        return 0;
    }
    // positionalArguments() starts after the command word.
    const QStringList files = parser.positionalArguments().mid(1);
    if (!parser.isSet(db))
        return fail(QStringLiteral("set needs --db FILE"));
    if (!parser.isSet(news) && !parser.isSet(version) && !parser.isSet(banner))
        return fail(QStringLiteral("set needs --news TEXT, --version N or --banner 1|2|3 FILE"));
    // A banner needs exactly one file, and a file is accepted only with a banner: "--banner 2
    // b.gif" passes, while "--banner 2" alone, a file without --banner or two files fail.
    if (parser.isSet(banner) != !files.isEmpty() || files.size() > 1)
        return fail(QStringLiteral("--banner takes a slot and one picture file: --banner 1|2|3 FILE"));
    // versionNumber, serverPort and slot stay 0 when their option is absent; slot 0 is read below
    // as no banner.
    int versionNumber = 0;
    if (parser.isSet(version)) {
        bool ok = false;
        versionNumber = parser.value(version).toInt(&ok);
        if (!ok || versionNumber < 1)
            return fail(QStringLiteral("--version takes a whole number from 1"));
    }
    int serverPort = 0;
    if (parser.isSet(port)) {
        bool ok = false;
        serverPort = parser.value(port).toInt(&ok);
        if (!ok || serverPort < 1 || serverPort > 65535)
            return fail(QStringLiteral("--port takes a number from 1 to 65535"));
    }
    int slot = 0;
    QByteArray picture;
    // The picture is read before the database is opened, so an unreadable file ends the command
    // without any write.
    if (parser.isSet(banner)) {
        bool ok = false;
        slot = parser.value(banner).toInt(&ok);
        if (!ok || slot < 1 || slot > 3)
            return fail(QStringLiteral("--banner takes slot 1, 2 or 3"));
        QFile file(files.front());
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1: %2").arg(file.fileName(), file.errorString()));
        picture = file.readAll();
    }
    if (!QFileInfo::exists(parser.value(db)))
        return fail(QStringLiteral("%1 does not exist").arg(parser.value(db)));
    auto database = Database::open(parser.value(db));
    // commit is reached only when every writer above it returned without throwing.
    Transaction tx(*database);
    if (parser.isSet(news))
        setNews(*database, parser.value(news));
    if (parser.isSet(version))
        setClientVersion(*database, versionNumber);
    if (slot)
        setBanner(*database, slot, picture, QFileInfo(files.front()).fileName());
    tx.commit();
    if (parser.isSet(news))
        say(QStringLiteral("News text set."));
    if (parser.isSet(version))
        say(QStringLiteral("Client version set to %1.").arg(versionNumber));
    if (slot)
        say(QStringLiteral("Banner %1 set (%2 bytes).").arg(slot).arg(picture.size()));
    // A changed client version alone sends no broadcast; only news and banners ask running clients
    // to refresh.
    if (parser.isSet(news) || slot)
        notifyRunningServer(parser.value(config), serverPort);
    return 0;
}

// A relay starting with smtps: is described as TLS from the start whatever startTls says;
// otherwise startTls picks required, optional or no TLS. The log-in part is left out when no user
// is set.
QString relayText(const MailSettings &m)
{
    if (!m.enabled())
        return QStringLiteral("off ([mail] relay= is empty): mails stay in the outbox");
    QString tls;
    if (m.relay.startsWith(QLatin1String("smtps:"), Qt::CaseInsensitive))
        tls = QStringLiteral("TLS from the start");
    else if (m.startTls == MailSettings::StartTls::Required)
        tls = QStringLiteral("STARTTLS required");
    else if (m.startTls == MailSettings::StartTls::Optional)
        tls = QStringLiteral("STARTTLS when offered");
    else
        tls = QStringLiteral("no TLS");
    return QStringLiteral("%1 from %2, %3%4, every %5 s, %6 mails at a time, %7 tries")
        .arg(m.relay, m.from, tls, m.user.isEmpty() ? QString() : QStringLiteral(", log-in as ") + m.user)
        .arg(m.intervalSeconds).arg(m.batch).arg(m.maxAttempts);
}

// Shows the outbox counts and up to ten latest failures. With --send-now it first runs one relay
// pass, so the counts printed afterwards include its result.
int mailCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the mail outbox; with --send-now relays one batch and exits."));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Settings file (default: vexor-server.ini beside the program)."),
                                    QStringLiteral("file"));
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database file (default: the settings' one)."), QStringLiteral("file"));
    const QCommandLineOption sendNow(QStringLiteral("send-now"), QStringLiteral("Relay one batch now, mails waiting for a later "
                                                                                "try included."));
    parser.addOptions({config, db, sendNow});
    parser.addHelpOption();
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        say(parser.helpText());
        return 0;
    }
    if (parser.positionalArguments().size() > 1)
        return fail(QStringLiteral("mail takes only --config FILE, --db FILE and --send-now"));
    const ServerSettings settings = ServerSettings::fromFile(
        parser.isSet(config) ? parser.value(config)
                             : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vexor-server.ini")));
    // The database is found in the order --db, the settings' databasePath, then vexor.db in the
    // application data folder, the same fallback openServerDatabase uses.
    QString path = parser.isSet(db) ? parser.value(db) : settings.databasePath;
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/vexor.db");
    if (!QFileInfo::exists(path))
        return fail(QStringLiteral("%1 does not exist").arg(path));
    // Refused before the database is opened, so a command that cannot relay changes nothing.
    if (parser.isSet(sendNow) && !settings.mail.enabled())
        return fail(QStringLiteral("--send-now needs a relay: set relay= and from= in the [mail] section of the settings"));
    auto database = Database::open(path);
    say(QStringLiteral("Relay: %1").arg(relayText(settings.mail)));
    if (parser.isSet(sendNow)) {
        MailRelay relay(database, settings.mail);
        // Exactly one pass runs, and the sent, deferred and given-up counts printed next are those
        // of this pass only.
        const RelayPass p = relay.relayOnce(QDateTime::currentDateTime(), true);
        say(QStringLiteral("Relayed now: %1 sent, %2 to try again, %3 given up.").arg(p.sent).arg(p.deferred).arg(p.givenUp));
    }
    const OutboxCounts c = outboxCounts(*database);
    say(QStringLiteral("Outbox of %1: %2 waiting (%3 after a failed try), %4 sent, %5 given up.")
            .arg(database->path()).arg(c.waiting).arg(c.retrying).arg(c.sent).arg(c.failed));
    const std::vector<OutboxProblem> problems = outboxProblems(*database, 10);
    if (!problems.empty())
        say(QStringLiteral("Latest failed tries:"));
    // Each problem shows either that it was given up or when its next try is due, followed by its
    // last error.
    for (const OutboxProblem &p : problems) {
        say(QStringLiteral("  #%1 to %2, %3 tries, %4: %5")
                .arg(p.id).arg(p.recipient).arg(p.attempts)
                .arg(p.givenUp ? QStringLiteral("given up") : QStringLiteral("next try %1").arg(p.nextAttemptAt), p.lastError));
    }
    return 0;
}

} // namespace

// The same four words runAdminCommand dispatches.
bool isAdminCommand(const QString &command)
{
    return command == QLatin1String("seed") || command == QLatin1String("enroll") || command == QLatin1String("set")
        || command == QLatin1String("mail");
}

int runAdminCommand(const QStringList &arguments)
{
    // value(1) gives an empty string when no command was given, which ends in the unknown-command
    // message.
    const QString command = arguments.value(1);
    // Any std::exception from a command, such as an unknown user or a picture of the wrong kind,
    // becomes a message on stderr and exit code 2.
    try {
        if (command == QLatin1String("seed"))
            return seedCommand(arguments);
        if (command == QLatin1String("enroll"))
            return enrollCommand(arguments);
        if (command == QLatin1String("set"))
            return setCommand(arguments);
        if (command == QLatin1String("mail"))
            return mailCommand(arguments);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    return fail(QStringLiteral("unknown command '%1'").arg(command));
}

// Opens the configured database, or creates a new one there, seeds it with the default demo
// options and prints its summary when the file does not exist.
std::shared_ptr<Database> openServerDatabase(const ServerSettings &settings)
{
    QString path = settings.databasePath;
    if (path.isEmpty())
        path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/vexor.db");
    if (QFileInfo::exists(path))
        return Database::open(path);

    say(QStringLiteral("vexor-server: no database at %1; creating a demo database.").arg(path));
    QElapsedTimer timer;
    timer.start();
    auto database = Database::create(path);
    const DemoSummary summary = seedDemoData(*database, DemoOptions());
    printSummary(summary, timer.elapsed());
    const QString local = BilgisayarIdVer();
    // This machine is enrolled as BAYI only when it has an identity; without one nothing is
    // enrolled here.
    if (!local.isEmpty()) {
        enrollMachine(*database, local, QStringLiteral("BAYI"));
        say(QStringLiteral("This machine (%1) logs in as BAYI.").arg(local));
    }
    return database;
}

// Enrolls or re-enrolls a machine for a user and returns the user's kind. Throws
// std::runtime_error for a bad identity or an unknown user; the name is matched trimmed and
// upper-cased.
int enrollMachine(Database &db, const QString &machine, const QString &userName)
{
    const QString id = machineIdFor(machine);
    const QString name = userName.trimmed().toUpper();
    // One write transaction from the start: a read left open before the write would fail at
    // once, instead of waiting, when a running server commits in between (a log-in).
    Transaction tx(db);
    QSqlQuery user = db.exec(QStringLiteral("SELECT id, kind FROM users WHERE name = ?"), {name});
    if (!user.next())
        throw std::runtime_error(QStringLiteral("there is no user %1").arg(name).toStdString());
    const int userId = user.value(0).toInt();
    const int kind = user.value(1).toInt();
    // Releases the finished SELECT before the write inside the same transaction.
    user.finish();
    // An already enrolled machine moves to the new user, gets a new enrolment time and has its
    // last log-in time cleared.
    db.change(QStringLiteral("INSERT INTO machines (machine_id, user_id, enrolled_at) VALUES (?, ?, ?) "
                             "ON CONFLICT (machine_id) DO UPDATE SET user_id = excluded.user_id, enrolled_at = excluded.enrolled_at, "
                             "last_login_at = NULL"),
              {id, userId, isoDateTime(QDateTime::currentDateTime())});
    tx.commit();
    return kind;
}

void setNews(Database &db, const QString &text)
{
    // Stores the text as given, empty text included.
    writeSetting(db, kSettingNews, text);
}

void setClientVersion(Database &db, int version)
{
    // Checked here as well as in setCommand, so a version below 1 is never stored through this
    // function.
    if (version < 1)
        throw std::runtime_error("the client version is a whole number from 1");
    writeSetting(db, kSettingClientVersion, QString::number(version));
}

void setBanner(Database &db, int slot, const QByteArray &content, const QString &fileName)
{
    if (slot < 1 || slot > 3)
        throw std::runtime_error("banner slots are 1, 2 and 3");
    // The client shows slots 1 and 2 with its GIF animator and slot 3 as a bitmap; a picture of
    // another kind would leave the place empty on every workstation.
    const bool gif = content.startsWith("GIF87a") || content.startsWith("GIF89a");
    const bool bmp = content.startsWith("BM") && content.size() >= 26;
    // Slots 1 and 2 take a GIF87a or GIF89a picture and slot 3 a BM one of at least 26 bytes; a
    // GIF for slot 3 or a BMP for slot 1 is refused before anything is written.
    if (slot < 3 && !gif)
        throw std::runtime_error(QStringLiteral("banner %1 must be a GIF picture").arg(slot).toStdString());
    if (slot == 3 && !bmp)
        throw std::runtime_error("banner 3 must be a BMP picture");
    // One row per slot: setting a slot again replaces its picture, file name and time.
    db.change(QStringLiteral("INSERT INTO banners (slot, content, file_name, updated_at) VALUES (?, ?, ?, ?) "
                             "ON CONFLICT (slot) DO UPDATE SET content = excluded.content, file_name = excluded.file_name, "
                             "updated_at = excluded.updated_at"),
              {slot, content, fileName, isoDateTime(QDateTime::currentDateTime())});
}

} // namespace vexor
