// Stock search on a seeded catalogue, by the kind of text typed: code prefixes of 2 to 10
// letters, whole codes, barcodes, words, Turkish words, texts that match nothing and texts that
// match thousands. For each kind: StokAraGetir over HTTP on a vexor-server process (search,
// the account's prices, the table), and beside it the same SQL run directly on the database
// file (the search statements and the rows, read but neither priced nor encoded). Prints p50
// and p99 per kind and the server's CPU time per call.
//
//   bench_search [--db FILE] [--stocks N] [--server PROGRAM] [--texts N]
//
// --db keeps the seeded file for the next run (VEXOR_BENCH_DB); --server measures another
// build of vexor-server on the same file (VEXOR_BENCH_SERVER).
#include "benchutil.h"

#include "storage/search.h"

#include "common/turkish.h"

#include <QCommandLineParser>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

using namespace vexor;
using namespace vexor::bench;

namespace {

// A kind of text and how to make one from a stock: the column it comes from and how many of its
// first letters (0: all), or a fixed list of texts.
struct Kind
{
    const char *name;
    const char *column;
    int letters;
    QStringList fixed;
};

// The search the server makes (exact codes, then the rest, up to the cap) and the rows it
// reads, on a connection of our own. Returns the number of rows.
int directSearch(QSqlQuery &exact, QSqlQuery &match, QSqlQuery &rows, const QString &text)
{
    const SearchTerms terms = parseSearchText(text);
    if (terms.isEmpty())
        return 0;
    std::vector<int> ids;
    auto run = [&](QSqlQuery &q, const QString &what, int limit) {
        q.bindValue(0, what);
        q.bindValue(1, limit);
        q.exec();
        while (q.next()) {
            const int id = q.value(0).toInt();
            if (std::find(ids.begin(), ids.end(), id) == ids.end() && int(ids.size()) < kSearchCap)
                ids.push_back(id);
        }
        q.finish();
    };
    if (!terms.exactCode.isEmpty())
        run(exact, terms.exactCode, kSearchCap);
    if (int(ids.size()) < kSearchCap)
        run(match, terms.match, kSearchCap + int(ids.size()));
    QByteArray list = "[";
    for (size_t i = 0; i < ids.size(); ++i)
        list += (i ? "," : "") + QByteArray::number(ids[i]);
    list += ']';
    rows.bindValue(0, QString::fromLatin1(list));
    rows.exec();
    int count = 0;
    const int columns = rows.record().count();
    while (rows.next()) {
        for (int c = 0; c < columns; ++c)
            rows.value(c);
        ++count;
    }
    rows.finish();
    return count;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const ServerBenchOptions common;
    const QCommandLineOption textsOption(QStringLiteral("texts"), QStringLiteral("Texts of each kind."), QStringLiteral("n"),
                                         QStringLiteral("200"));
    const QCommandLineOption pragmaOption(QStringLiteral("pragma"),
                                          QStringLiteral("A PRAGMA for the direct connection (repeatable), e.g. \"mmap_size = 1073741824\"."),
                                          QStringLiteral("text"));
    const QCommandLineOption sqlOnlyOption(QStringLiteral("sql-only"), QStringLiteral("Only the direct SQL, no server calls."));
    parser.addOptions(common.all());
    parser.addOptions({textsOption, pragmaOption, sqlOnlyOption});
    parser.addHelpOption();
    parser.process(app);
    const int stocks = std::max(100, parser.value(common.stocks).toInt());
    const int perKind = std::clamp(parser.value(textsOption).toInt(), 5, 100000);

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const std::unique_ptr<MeasuredServer> measured = startMeasuredServer(parser, common, stocks, scratch);
    if (!measured)
        return 1;
    const QString &database = measured->database;
    const ServerProcess &server = *measured->process;
    const Dealer *dealer = &measured->dealer;

    // Our own read-only connection, after the server has brought the file up to date.
    QSqlDatabase direct = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
    direct.setDatabaseName(database);
    direct.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!direct.open()) {
        std::fprintf(stderr, "cannot open %s\n", qPrintable(database));
        return 1;
    }
    {
        // The server's page cache unless told otherwise.
        QSqlQuery pragma(direct);
        pragma.exec(QStringLiteral("PRAGMA cache_size = -32000"));
        for (const QString &text : parser.values(pragmaOption)) {
            if (!pragma.exec(QStringLiteral("PRAGMA ") + text))
                std::fprintf(stderr, "PRAGMA %s: %s\n", qPrintable(text), qPrintable(pragma.lastError().text()));
        }
        if (parser.isSet(pragmaOption))
            std::printf("direct connection: PRAGMA %s\n", qPrintable(parser.values(pragmaOption).join(QStringLiteral("; "))));
    }
    const bool sqlOnly = parser.isSet(sqlOnlyOption);
    QSqlQuery exact(direct);
    QSqlQuery match(direct);
    QSqlQuery rows(direct);
    for (QSqlQuery *q : {&exact, &match, &rows})
        q->setForwardOnly(true);
    if (!exact.prepare(kExactCodeSql) || !match.prepare(kSearchMatchSql) || !rows.prepare(kStockRowsSql)) {
        std::fprintf(stderr, "%s\n", qPrintable(exact.lastError().text() + match.lastError().text() + rows.lastError().text()));
        return 1;
    }
    const int stockCount = [&] {
        QSqlQuery q(direct);
        q.exec(QStringLiteral("SELECT MAX(id) FROM stocks"));
        return q.next() ? q.value(0).toInt() : 0;
    }();
    const QString table = [&] {
        QSqlQuery q(direct);
        q.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'stock_search'"));
        return q.next() ? q.value(0).toString().simplified() : QString();
    }();
    std::printf("%d stocks, file %.0f MB; index: %s\n", stockCount, double(QFileInfo(database).size()) / 1e6, qPrintable(table.section(QLatin1Char(','), 3, 3)));

    const std::vector<Kind> kinds = {
        {"code 2", "code", 2, {}},
        {"code 3", "code", 3, {}},
        {"code 4", "code", 4, {}},
        {"code 5", "code", 5, {}},
        {"code 6", "code", 6, {}},
        {"code 8", "code", 8, {}},
        {"full code", "code", 0, {}},
        {"barcode 4", nullptr, 0, {QStringLiteral("8691")}},
        {"barcode 7", "barcode", 7, {}},
        {"full barcode", "barcode", 0, {}},
        {"OEM number", "oem_no", 0, {}},
        {"word", "other_name", 0, {}},
        {"Turkish word", nullptr, 0,
         {QStringLiteral("balatası"), QStringLiteral("amortisör"), QStringLiteral("dişli"), QStringLiteral("şanzıman"), QStringLiteral("BUJİ"),
          QStringLiteral("göstergesi"), QStringLiteral("körük"), QStringLiteral("ön"), QStringLiteral("kayışı")}},
        {"no match", nullptr, 0, {QStringLiteral("QXZW"), QStringLiteral("ZZKQ-991"), QStringLiteral("8699999999999"), QStringLiteral("ĞĞÜÜ")}},
        {"thousands", nullptr, 0, {QStringLiteral("FREN"), QStringLiteral("TKS"), QStringLiteral("filtre"), QStringLiteral("1.6"), QStringLiteral("SOL")}},
    };

    std::mt19937 rng(42);
    std::uniform_int_distribution<int> stockPick(1, std::max(1, stockCount));
    HttpClient client(server.port());
    std::printf("\n%-13s %6s | %9s %9s %8s | %9s %9s\n", "text", "rows", "call p50", "p99", "CPU/call", "SQL p50", "p99");
    for (const Kind &kind : kinds) {
        std::vector<QString> texts;
        for (int guard = 0; int(texts.size()) < perKind && guard < perKind * 20; ++guard) {
            if (!kind.fixed.isEmpty()) {
                texts.push_back(kind.fixed[texts.size() % size_t(kind.fixed.size())]);
                continue;
            }
            QSqlQuery q(direct);
            q.prepare(QStringLiteral("SELECT %1 FROM stocks WHERE id = ?").arg(QLatin1String(kind.column)));
            q.addBindValue(stockPick(rng));
            if (!q.exec() || !q.next())
                continue;
            QString text = q.value(0).toString();
            if (QLatin1String(kind.column) == QLatin1String("other_name"))
                text = text.section(QLatin1Char(' '), 0, 0).toLower();
            if (kind.letters > 0)
                text = text.left(kind.letters);
            if (!text.isEmpty())
                texts.push_back(text);
        }
        std::vector<double> call, sql;
        double rowCount = 0;
        // One round to warm up, then the measured one.
        for (int round = 0; round < 2; ++round) {
            const double cpuBefore = cpuMsOf(server.pid());
            for (const QString &text : texts) {
                auto start = Clock::now();
                const auto reply = sqlOnly ? std::optional<std::string>(std::string()) : client.send("/datasnap/call", callBody(QStringLiteral("StokAraGetir"), {text, dealer->session}),
                                               dealer->authorization);
                if (round == 1)
                    call.push_back(msSince(start));
                if (!reply) {
                    std::fprintf(stderr, "StokAraGetir(%s) failed\n", qPrintable(text));
                    return 1;
                }
                start = Clock::now();
                const int n = directSearch(exact, match, rows, text);
                if (round == 1) {
                    sql.push_back(msSince(start));
                    rowCount += n;
                }
            }
            if (round == 1) {
                const Figures c = figuresOf(call);
                const Figures s = figuresOf(sql);
                std::printf("%-13s %6.0f | %7.2fms %7.2fms %6.2fms | %7.2fms %7.2fms\n", kind.name, rowCount / double(texts.size()), c.p50,
                            c.p99, (cpuMsOf(server.pid()) - cpuBefore) / double(texts.size()), s.p50, s.p99);
            }
        }
    }
    const Memory memory = memoryOf(server.pid());
    printMemory("after the searches", memory);
    match = QSqlQuery();
    rows = QSqlQuery();
    direct.close();
    direct = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return 0;
}
