// The cart and order methods of vexor-server over real HTTP: a server on an OS-picked loopback
// port with a freshly seeded small database, called through the generated client proxy. The
// columns and kinds the cart, previous-orders and order-detail windows read; line amounts that
// repeat the stock dialog's figures to the cent; refusals; an order that takes exactly the
// marked lines; concurrent clients; an order interrupted half way; the status flow.
#include "tablefields.h"

#include "appserver.h"
#include "servermethods.h"

#include "seed/demodata.h"
#include "storage/database.h"
#include "storage/schema.h"

#include "common/formats.h"
#include "common/memtable.h"
#include "server/baglantiu.h"
#include "server/connection.h"
#include "server/errors.h"
#include "server/mobilstokunit.h"
#include "server/tablecodec.h"
#include "proxim.h"
#include "signin.h"

#include <QtTest>

#include <atomic>
#include <thread>

using namespace vexor;
using namespace vexor::test;

namespace {

// Each constant is a machine id that session() and actAs() pass to the sign-in helper and to
// BuyukGetir, so the record and the connection's credentials both come from that machine's user.
const QString kBayi = QStringLiteral("DEMO-BAYI");        // dealer of account 1, kind 3
const QString kBayi0 = QStringLiteral("DEMO-BAYI0");      // dealer of account 2, kind 0
const QString kBayi4 = QStringLiteral("DEMO-BAYI4");      // dealer of account 3, kind 4
const QString kTemsilci1 = QStringLiteral("DEMO-TEMSILCI1"); // representative of account 1
const QString kTemsilci2 = QStringLiteral("DEMO-TEMSILCI2"); // representative of account 2

// The stock dialog's recalculation, as the client does it (with the client's Yuvarla).
struct DialogFigures
{
    double discount = 0;  // indtutar, not rounded
    // lineNet is the discounted line amount rounded with Yuvarla; unitNet, unitWithVat and total
    // are all derived from it rather than from the unrounded net.
    double lineNet = 0;
    double unitNet = 0;
    double unitWithVat = 0; // kdvdahiltutar
    double total = 0;       // geneltutar
};

// Works out a line the way the stock dialog does. Rates shrink the running net one after the
// other, the line net is rounded, divided back to a rounded unit net, VAT is put on that unit
// price, and the result is multiplied back by the quantity. Example: 10.00 × 3 with rates 10 and 5
// and VAT 18 gives gross 30, net 27 then 25.65, unit 8.55, 8.55 × 1.18 = 10.089 rounded to 10.09,
// and a total of 10.09 × 3 = 30.27.
DialogFigures dialogFigures(double price, double quantity, const std::array<double, 4> &rates, double vatRate)
{
    DialogFigures f;
    // A VAT rate given in percent becomes a multiplier, so 18 gives 1.18 and 0 gives 1.
    const double vatFactor = vatRate / 100 + 1;
    const double gross = price * quantity;
    double net = gross;
    // Rates compound on the reduced amount and are not added together. For 30 with 10 and 5 this
    // gives 27 and then 25.65, not 30 × 0.85 = 25.5.
    for (double rate : rates) {
        // Only positive rates count, so zero and negative rates leave the net alone. The "negative
        // rate ignored" row relies on this: with -5 and 10 on 10.00 the net is 9, and 9 × 1.18
        // gives 10.62.
        if (rate > 0)
            net = net - net * rate / 100;
    }
    // The discount is kept unrounded, which is why the line test compares INDIRIMTUTAR against it
    // with a tolerance instead of exactly.
    f.discount = gross - net;
    f.lineNet = Yuvarla(net);
    // A zero quantity would divide by zero, so the unit net is then 0. The totals that follow are
    // then 0 as well.
    f.unitNet = quantity != 0 ? Yuvarla(f.lineNet / quantity) : 0;
    // VAT goes on the rounded unit price, not on the line net. For 1.01 × 3 at 10% the unit net is
    // 0.91, 0.91 × 1.18 = 1.0738 rounds to 1.07 and the total is 3.21. Taxing the line net 2.73
    // directly would give 3.22.
    f.unitWithVat = Yuvarla(f.unitNet * vatFactor);
    // Multiplying the rounded unit price back up can move the total away from net plus VAT. For
    // 0.37 × 1000 with 7.5 and 2.5 the net 333.69 gives a unit of 0.33, then 0.39 with VAT, then
    // 390.00.
    f.total = Yuvarla(f.unitWithVat * quantity);
    return f;
}

// Turns a reader returned by a proxy call into a MemTable. A null reader yields an empty table
// with no fields, so callers check rowCount before reading cells.
MemTable toTable(TableReader *reader)
{
    MemTable t;
    if (reader)
        copyReaderToTable(*reader, t);
    return t;
}

// What a cart holds, line by line: number, stock, quantity, mark.
QList<QList<qint64>> cartState(const MemTable &cart)
{
    // Holds one entry per cart row in the table's row order. Each entry is line number, stock,
    // quantity times 1000 cut to an integer (2.5 becomes 2500), and the SEC mark. Whole cart
    // snapshots can then be compared with QCOMPARE before and after a refused call.
    QList<QList<qint64>> state;
    for (int r = 0; r < cart.rowCount(); ++r)
        state.append({integer(cart, r, "SIRANO"), integer(cart, r, "STOKNO"), qint64(number(cart, r, "MIKTAR") * 1000),
                      integer(cart, r, "SEC")});
    return state;
}

} // namespace

// One server, database and pair of connections serve every test function, so a cart or order left
// by one test is still there for the next. Each test that depends on a cart's contents first
// clears it or tops it up with fillCart.
class TestCart : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void cartTableHasTheColumnsTheCartWindowReads_data();
    void cartTableHasTheColumnsTheCartWindowReads();
    void orderTablesHaveTheColumnsTheirWindowsRead_data();
    void orderTablesHaveTheColumnsTheirWindowsRead();
    void lineAmountsRepeatTheStockDialog_data();
    void lineAmountsRepeatTheStockDialog();
    void cartTotalsEqualTheDialogTotalsOfTheMarkedLines();
    void dealerGetsTheAccountPriceWhateverTheClientSends();
    void sameStockTwiceIsOneLine();
    void cartWritesAreRefused_data();
    void cartWritesAreRefused();
    void linesOfAnotherAccountAreOutOfReach();
    void marksAndDeletes();
    void mobileCartMatchesTheCartTable();
    void deliveryAndCargoLists();
    void orderTakesExactlyTheMarkedLines();
    void orderWithNothingMarkedChangesNothing();
    void ordersAreRefused_data();
    void ordersAreRefused();
    void interruptedOrderLeavesCartAndOrdersUnchanged();
    void mobileOrderTakesTheMarkedLines();
    void concurrentAddsLoseNothing();
    void concurrentOrdersAndAddsLoseNothing();
    void ordersMoveThroughTheirStatuses();
    void approvedOrderIsPreparedAsTheDepotAllows_data();
    void approvedOrderIsPreparedAsTheDepotAllows();
    void allOrdersOfTheAccountOrOfOneStock();
    void overdueWarning_data();
    void overdueWarning();

private:
    // Signs m_con in as the machine's user and fetches that user's record. A carino of 0 or more
    // then overrides the account in the record, the way a representative picks an account.
    std::unique_ptr<TSonucBilgisi> session(const QString &machine, int carino = -1);
    // The calls that follow speak for the user of `machine` (without fetching a record).
    void actAs(const QString &machine) { test::signInFor(*m_con, *m_db, machine); }
    // Runs `work` on a fresh proxy over the test's connection.
    template<class F>
    auto call(F &&work)
    {
        // A new proxy is built for each call over the shared connection, so it speaks for whoever
        // m_con was last signed in as.
        TServerMethods1Client proxy(m_con.get());
        return work(proxy);
    }
    template<class F>
    QString errorClassOf(F &&work)
    {
        // Only RemoteError is caught; any other exception passes on to the test. An empty string
        // means the call went through without a remote error.
        try {
            call(std::forward<F>(work));
        } catch (const RemoteError &e) {
            return e.className();
        }
        return {};
    }
    // The cart as its account's representative reads it, whoever the test speaks for.
    MemTable cart(int account)
    {
        // Reads through m_reader, signed in for the account, so reading a cart never changes which
        // user m_con speaks for between a test's calls.
        test::signInForAccount(*m_reader, *m_db, account);
        TServerMethods1Client proxy(m_reader.get());
        return proxy.SepetVer2(account);
    }
    // Adds through SepetEkle2 with a fixed VAT argument of 18. A negative carino sends the
    // record's own account. Tests expect 1 for a line that was added or merged.
    qint32 add(const TSonucBilgisi &s, int stock, double quantity, double price = 0, std::array<double, 4> rates = {},
               int carino = -1);
    // Empties the cart of the record's account. The result is dropped here; marksAndDeletes checks
    // the count it returns.
    void clearCart(const TSonucBilgisi &s) { call([&](auto &p) { return p.SepetHepsiniSil(copy(s)); }); }
    // Makes sure account 1's cart has at least `lines` lines.
    void fillCart(int lines);
    // Sends the record's account and user number with the chosen delivery kind, cargo kind and
    // firm. The bool is false when no order was made, for example when nothing is marked.
    bool order(const TSonucBilgisi &s, int delivery, int cargo, int firm, const QString &note = {});
    // Sets SEC to 1 on the listed row indexes and to 0 on every other row of the given table.
    void mark(const MemTable &cart, const QList<int> &markedRows);
    // Ids of active stocks in id order, starting at an offset. Tests use different offsets so
    // their stocks do not meet in one cart.
    std::vector<int> stocks(int count, int offset);
    int firstFirmOf(int cargoKind);
    qint64 count(const QString &sql, std::initializer_list<QVariant> params = {});
    // A copy of a session record to send; the connection signs in as the record's user with it,
    // as the client's record and credentials always go together.
    std::unique_ptr<TSonucBilgisi> copy(const TSonucBilgisi &s);
    // The same copy for a client thread that has signed its own connection in.
    static std::unique_ptr<TSonucBilgisi> recordCopy(const TSonucBilgisi &s);

    // Holds the database file for the test run; initTestCase stops at once if it could not be
    // created.
    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    std::shared_ptr<TServerMethods1> m_methods;
    std::unique_ptr<AppServer> m_server;
    // The connection the tests speak through; session(), copy() and actAs() sign it in anew before
    // use.
    std::unique_ptr<Connection> m_con;
    // A second connection to the same server that reads carts and marks lines by account,
    // independent of m_con's sign-in.
    std::unique_ptr<Connection> m_reader;
    // The highest stock id, switched to inactive at start-up. stocks() only returns active ids, so
    // it is never picked by accident, and the "withdrawn stock" row uses it on purpose.
    int m_inactiveStock = 0;
};

// Builds a seeded database, starts the server on a free loopback port and opens both connections.
// Every test function uses this one setup.
void TestCart::initTestCase()
{
    // The client rounds and formats with the user's locale; the machine's is C.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // The temporary directory holds the database file, so nothing can run if it failed to be
    // created.
    QVERIFY(m_dir.isValid());
    m_db = Database::create(m_dir.filePath(QStringLiteral("cart.db")));
    DemoOptions options;
    options.stocks = 2000;
    options.accounts = 8;
    // A fixed seed, so runs of the test start from the same seeded data.
    options.seed = 11;
    seedDemoData(*m_db, options);
    // count() returns any scalar, here the largest stock id, which is then taken out of sale.
    m_inactiveStock = int(count(QStringLiteral("SELECT MAX(id) FROM stocks")));
    m_db->change(QStringLiteral("UPDATE stocks SET active = 0 WHERE id = ?"), {m_inactiveStock});

    ServerSettings settings;
    // Port 0 lets the OS choose; the real port is read back from m_server->port() for every
    // connection.
    settings.port = 0;
    // Four workers serve requests in parallel, which the concurrent tests need to reach the server
    // at the same time.
    settings.workerThreads = 4;
    m_methods = std::make_shared<TServerMethods1>(settings, m_db);
    m_server = std::make_unique<AppServer>(settings, m_methods);
    m_server->start();
    m_con = std::make_unique<Connection>();
    m_con->HostName = QStringLiteral("127.0.0.1");
    m_con->Port = m_server->port();
    m_con->open();
    // The clone goes to the same host and port but is opened on its own, so the two connections
    // keep separate sign-ins.
    m_reader = m_con->clone();
    m_reader->open();
}

// Teardown goes from clients to server to the shared methods and database, so nothing still using
// the database outlives it.
void TestCart::cleanupTestCase()
{
    m_con.reset();
    m_reader.reset();
    m_server.reset();
    m_methods.reset();
    m_db.reset();
}

// Signs in before fetching, so the request for the record itself speaks for the machine's user.
std::unique_ptr<TSonucBilgisi> TestCart::session(const QString &machine, int carino)
{
    // The connection speaks for the machine's user from now on, as after a log-in there.
    test::signInFor(*m_con, *m_db, machine);
    auto s = std::make_unique<TSonucBilgisi>();
    // For an unknown machine BuyukGetir may give no record; s then stays a default record, and the
    // refusal tests give it the machine id themselves.
    call([&](auto &p) {
        const TSonucBilgisi *r = p.BuyukGetir(machine);
        if (r)
            s->Kopyala(*r);
        return 0;
    });
    // Only a non-negative carino overrides the account, so -1 keeps whatever the server returned.
    if (carino >= 0)
        s->setCARINO(carino);
    return s;
}

// Signs m_con in as the record's machine on every copy. A test that alternates a dealer's and a
// representative's records therefore sends each with its own credentials, whatever was signed in
// before.
std::unique_ptr<TSonucBilgisi> TestCart::copy(const TSonucBilgisi &s)
{
    test::signInFor(*m_con, *m_db, s.BILGISAYARID());
    return recordCopy(s);
}

// Copies with no sign-in. The worker threads use this because copy() would re-sign m_con, a
// connection they do not use.
std::unique_ptr<TSonucBilgisi> TestCart::recordCopy(const TSonucBilgisi &s)
{
    auto c = std::make_unique<TSonucBilgisi>();
    c->Kopyala(s);
    return c;
}

// The discount rates are split: the first goes right after the price, the other three at the end
// of the argument list. The user number always comes from the record.
qint32 TestCart::add(const TSonucBilgisi &s, int stock, double quantity, double price, std::array<double, 4> rates, int carino)
{
    return call([&](auto &p) {
        return p.SepetEkle2(copy(s), carino < 0 ? s.CARINO() : carino, stock, QString(), QString(), quantity, 18, price,
                            rates[0], s.Sirano(), 0, rates[1], rates[2], rates[3]);
    });
}

// The call uses the account and user number from the record, so a refusal row can only change them
// by altering the record or calling SiparisKaydet directly.
bool TestCart::order(const TSonucBilgisi &s, int delivery, int cargo, int firm, const QString &note)
{
    return call([&](auto &p) { return p.SiparisKaydet(copy(s), s.CARINO(), delivery, cargo, note, s.Sirano(), firm); });
}

// Signs in for the account of the first row. An empty table signs nothing in and marks nothing.
void TestCart::mark(const MemTable &cart, const QList<int> &markedRows)
{
    // Marked by whoever may act for the lines' account, as the cart window of that account does.
    if (cart.rowCount() > 0)
        test::signInForAccount(*m_reader, *m_db, int(integer(cart, 0, "CARINO")));
    TServerMethods1Client proxy(m_reader.get());
    for (int r = 0; r < cart.rowCount(); ++r)
        proxy.SepetSecimGuncelle(qint32(integer(cart, r, "SIRANO")), markedRows.contains(r) ? 1 : 0);
}

// Adds quantity 4 of stocks from offset 500 as the account 1 dealer, only as many as are missing.
// When the cart already has `lines` rows, std::max makes the count 0.
void TestCart::fillCart(int lines)
{
    const auto dealer = session(kBayi);
    const int have = cart(1).rowCount();
    for (int stock : stocks(std::max(0, lines - have), 500))
        QCOMPARE(add(*dealer, stock, 4), 1);
}

// LIMIT and OFFSET bind as ordinary parameters, so a count of 0 returns an empty list.
std::vector<int> TestCart::stocks(int count, int offset)
{
    std::vector<int> ids;
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT id FROM stocks WHERE active = 1 ORDER BY id LIMIT ? OFFSET ?"), {count, offset});
    while (q.next())
        ids.push_back(q.value(0).toInt());
    return ids;
}

// Gives the lowest firm id tied to the cargo kind, or 0 when the kind has none. ordersAreRefused
// relies on that 0 to detect a missing firm.
int TestCart::firstFirmOf(int cargoKind)
{
    return int(count(QStringLiteral("SELECT MIN(firm_id) FROM cargo_firm_kinds WHERE kind_id = ?"), {cargoKind}));
}

// Returns the first column of the first row as qint64. It gives 0 when there is no row and also
// when the value is NULL.
qint64 TestCart::count(const QString &sql, std::initializer_list<QVariant> params)
{
    return m_db->scalar(sql, params).value_or(0).toLongLong();
}

// One row per column the cart window reads, with the field type it must have.
void TestCart::cartTableHasTheColumnsTheCartWindowReads_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<FieldType>("type");
    const std::vector<std::pair<const char *, FieldType>> columns = {
        {"SEC", FieldType::Int32}, {"VERILISTARIHI", FieldType::DateTime}, {"SIRANO", FieldType::Int32},
        {"SIPARISNO", FieldType::Int32}, {"CARINO", FieldType::Int32}, {"TARIH", FieldType::Date},
        {"AKTAR", FieldType::Int32}, {"STOKNO", FieldType::Int32}, {"BARKOD", FieldType::String},
        {"FINISHKOD", FieldType::String}, {"OEMNO", FieldType::String}, {"STOKADI", FieldType::String},
        {"MIKTAR", FieldType::Double}, {"BIRIMFIYAT", FieldType::Double}, {"TUTAR", FieldType::Double},
        {"INDIRIMYAZI", FieldType::String}, {"INDIRIMORANI1", FieldType::Double}, {"INDIRIMORANI2", FieldType::Double},
        {"INDIRIMORANI3", FieldType::Double}, {"INDIRIMORANI4", FieldType::Double}, {"INDIRIMTUTAR", FieldType::Double},
        {"NETBIRIMFIYAT", FieldType::Double}, {"KDV", FieldType::Double}, {"VERGITUTARI", FieldType::Double},
        {"NETTUTAR", FieldType::Double}, {"KUR", FieldType::String}, {"KURTL", FieldType::Double},
        {"VERENIDNO", FieldType::Int32}, {"SAAT", FieldType::String}, {"TESLIMID", FieldType::Int32},
        {"KARGOID", FieldType::Int32}, {"ACIKLAMA", FieldType::String}, {"IDNO", FieldType::Int32},
        {"VERENSIRANO", FieldType::Int32}, {"VEREN", FieldType::String}, {"CARIKOD", FieldType::String},
        {"CARIADI", FieldType::String}, {"OEM1", FieldType::String}, {"OEM2", FieldType::String}, {"OEM3", FieldType::String},
        {"OEM4", FieldType::String}, {"STOK_STOKNO", FieldType::Int32}, {"URETICIKODU", FieldType::String},
        {"DIGERADI", FieldType::String}, {"DPKOD", FieldType::String}, {"MARKA", FieldType::String},
        {"MODEL", FieldType::String}, {"ANAGRUP", FieldType::String}, {"OZELKOD", FieldType::String},
        {"PKOD", FieldType::String}, {"DURUM", FieldType::Int32}, {"KALAN", FieldType::Double},
    };
    for (const auto &[name, type] : columns)
        QTest::newRow(name) << QString::fromLatin1(name) << type;
}

// Needs at least one line in account 1's cart so both forms return rows. The test then checks the
// same column and type in SepetVer2's packet and in SepetVer's table.
void TestCart::cartTableHasTheColumnsTheCartWindowReads()
{
    QFETCH(QString, column);
    QFETCH(FieldType, type);
    // The packet and the row-by-row table forms of the cart carry the same columns.
    fillCart(1);
    const MemTable packet = cart(1);
    QVERIFY(packet.rowCount() > 0);
    const int c = packet.fieldIndex(column);
    QVERIFY2(c >= 0, qPrintable(column));
    QCOMPARE(packet.field(c).type, type);
    // Runs through m_con, which fillCart left signed in as the account 1 dealer.
    const MemTable table = call([](auto &p) { return toTable(p.SepetVer(1)); });
    QCOMPARE(table.rowCount(), packet.rowCount());
    QVERIFY(table.fieldIndex(column) >= 0);
    QCOMPARE(table.field(table.fieldIndex(column)).type, type);
}

// OncekiSiparisler has its own column list. SiparisAyrintisi2 and TumSiparislerVer are both
// checked against one shared list of order-line columns.
void TestCart::orderTablesHaveTheColumnsTheirWindowsRead_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QString>("column");
    QTest::addColumn<FieldType>("type");
    const std::vector<std::pair<const char *, FieldType>> previous = {
        {"CARINO", FieldType::Int32}, {"IDNO", FieldType::Int32}, {"TARIH", FieldType::DateTime},
        {"KUR", FieldType::String}, {"KURTL", FieldType::Double}, {"VERENIDNO", FieldType::Int32},
        {"KARGO", FieldType::String}, {"TESLIM", FieldType::String}, {"VEREN", FieldType::String},
        {"CARIKOD", FieldType::String}, {"CARIADI", FieldType::String}, {"VERGI", FieldType::Double},
        {"NETTUTAR", FieldType::Double}, {"TUTAR", FieldType::Double}, {"DURUM", FieldType::String},
        {"KARGOADI", FieldType::String}, {"VERENINNOTU", FieldType::String}, {"ALANNOTU", FieldType::String},
    };
    for (const auto &[name, type] : previous)
        QTest::addRow("OncekiSiparisler %s", name) << QStringLiteral("OncekiSiparisler") << QString::fromLatin1(name) << type;
    const std::vector<std::pair<const char *, FieldType>> lines = {
        {"VERILISTARIHI", FieldType::DateTime}, {"BARKOD", FieldType::String}, {"FINISHKOD", FieldType::String},
        {"OEMNO", FieldType::String}, {"STOKADI", FieldType::String}, {"MIKTAR", FieldType::Double},
        {"BIRIMFIYAT", FieldType::Double}, {"TUTAR", FieldType::Double}, {"INDIRIMYAZI", FieldType::String},
        {"NETBIRIMFIYAT", FieldType::Double}, {"KDV", FieldType::Double}, {"VERGITUTARI", FieldType::Double},
        {"NETTUTAR", FieldType::Double}, {"VEREN", FieldType::String}, {"TESLIMEDILEN", FieldType::Double},
        {"KALAN", FieldType::Double}, {"SIPARISNO", FieldType::Int32}, {"TARIH", FieldType::Date},
        {"INDIRIMORANI1", FieldType::Double}, {"INDIRIMORANI2", FieldType::Double}, {"INDIRIMORANI3", FieldType::Double},
        {"INDIRIMORANI4", FieldType::Double}, {"KUR", FieldType::String}, {"SAAT", FieldType::String},
        {"ACIKLAMA", FieldType::String}, {"OEM1", FieldType::String}, {"OEM4", FieldType::String},
        {"DIGERADI", FieldType::String}, {"DPKOD", FieldType::String}, {"MARKA", FieldType::String},
        {"MODEL", FieldType::String}, {"ANAGRUP", FieldType::String}, {"OZELKOD", FieldType::String},
        {"PKOD", FieldType::String}, {"SIRANO", FieldType::Int32}, {"CARINO", FieldType::Int32},
        {"AKTAR", FieldType::Int32}, {"STOKNO", FieldType::Int32}, {"INDIRIMTUTAR", FieldType::Double},
        {"KURTL", FieldType::Double}, {"VERENIDNO", FieldType::Int32}, {"TESLIMID", FieldType::Int32},
        {"KARGOID", FieldType::Int32}, {"IDNO", FieldType::Int32}, {"VERENSIRANO", FieldType::Int32},
        {"CARIKOD", FieldType::String}, {"CARIADI", FieldType::String}, {"STOK_STOKNO", FieldType::Int32},
        {"URETICIKODU", FieldType::String}, {"TESLIM", FieldType::String}, {"KARGO", FieldType::String},
        {"DURUM", FieldType::Int32}, {"ELDEKI", FieldType::Double},
    };
    // The row names take the form "method column", which keeps them unique across both methods.
    for (const char *method : {"SiparisAyrintisi2", "TumSiparislerVer"}) {
        for (const auto &[name, type] : lines)
            QTest::addRow("%s %s", method, name) << QString::fromLatin1(method) << QString::fromLatin1(name) << type;
    }
}

void TestCart::orderTablesHaveTheColumnsTheirWindowsRead()
{
    QFETCH(QString, method);
    QFETCH(QString, column);
    QFETCH(FieldType, type);
    const int account = 2;
    // Uses an order already in the seeded data for account 2; the QVERIFY stops the test if the
    // seed made none.
    const int someOrder = int(count(QStringLiteral("SELECT MAX(id) FROM orders WHERE account_id = ?"), {account}));
    QVERIFY(someOrder > 0);
    // All three methods are called as the dealer of account 2, the account being read.
    actAs(kBayi0);
    const MemTable t = call([&](auto &p) {
        if (method == QLatin1String("OncekiSiparisler"))
            return toTable(p.OncekiSiparisler(account));
        if (method == QLatin1String("SiparisAyrintisi2"))
            return toTable(p.SiparisAyrintisi2(account, someOrder));
        // A stock number of 0 lists every order line of the account, as
        // allOrdersOfTheAccountOrOfOneStock checks against the database.
        return toTable(p.TumSiparislerVer(account, 0));
    });
    QVERIFY(t.rowCount() > 0);
    const int c = t.fieldIndex(column);
    QVERIFY2(c >= 0, qPrintable(column));
    QCOMPARE(t.field(c).type, type);
}

void TestCart::lineAmountsRepeatTheStockDialog_data()
{
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("r1");
    QTest::addColumn<double>("r2");
    QTest::addColumn<double>("r3");
    QTest::addColumn<double>("r4");
    QTest::addColumn<double>("vat");
    QTest::addColumn<double>("total");     // what the dialog shows as "Tutar"
    QTest::addColumn<QString>("rateText");
    // Rates 10 then 5 on 30 give 25.65, a unit of 8.55, 10.09 with VAT, and 30.27 for three.
    QTest::newRow("rates one after the other") << 10.00 << 3.0 << 10.0 << 5.0 << 0.0 << 0.0 << 18.0 << 30.27 << QStringLiteral("10+5");
    QTest::newRow("no discount") << 12.34 << 7.0 << 0.0 << 0.0 << 0.0 << 0.0 << 20.0 << 103.67 << QStringLiteral("0");
    // The line net 2.727 rounds to 2.73 and the unit to 0.91. 0.91 × 1.18 rounds to 1.07, and
    // three give 3.21, one cent below VAT on the whole line.
    QTest::newRow("VAT on the rounded unit price") << 1.01 << 3.0 << 10.0 << 0.0 << 0.0 << 0.0 << 18.0 << 3.21 << QStringLiteral("10");
    // 342.25 after 7.5%, 333.69 after 2.5%, a unit of 0.33 and 0.39 with VAT, so 390.00 for a
    // thousand.
    QTest::newRow("large quantity") << 0.37 << 1000.0 << 7.5 << 2.5 << 0.0 << 0.0 << 18.0 << 390.0 << QStringLiteral("7,5+2,5");
    // 799.96 shrinks to 533.49, a unit of 133.37, 157.38 with VAT, and 629.52 for four.
    QTest::newRow("all four rates") << 199.99 << 4.0 << 20.0 << 10.0 << 5.0 << 2.5 << 18.0 << 629.52 << QStringLiteral("20+10+5+2,5");
    // The negative first rate is skipped, so only 10% applies: 9.00 net, 10.62 with VAT, and the
    // rate text shows just "10".
    QTest::newRow("negative rate ignored") << 10.00 << 1.0 << -5.0 << 10.0 << 0.0 << 0.0 << 18.0 << 10.62 << QStringLiteral("10");
    // A 100% rate leaves a net of 0, so every derived figure is 0.
    QTest::newRow("full discount") << 55.55 << 2.0 << 100.0 << 0.0 << 0.0 << 0.0 << 18.0 << 0.0 << QStringLiteral("100");
    // 29.97 less 15% is 25.47, a unit of 2.83, and with no VAT nine units come back to 25.47.
    QTest::newRow("no VAT") << 3.33 << 9.0 << 15.0 << 0.0 << 0.0 << 0.0 << 0.0 << 25.47 << QStringLiteral("15");
    QTest::newRow("a fraction of a cent") << 0.05 << 1.0 << 10.0 << 0.0 << 0.0 << 0.0 << 0.0 << 0.05 << QStringLiteral("10");
}

void TestCart::lineAmountsRepeatTheStockDialog()
{
    QFETCH(double, price);
    QFETCH(double, quantity);
    QFETCH(double, r1);
    QFETCH(double, r2);
    QFETCH(double, r3);
    QFETCH(double, r4);
    QFETCH(double, vat);
    QFETCH(double, total);
    QFETCH(QString, rateText);
    // A representative sets price and rates; the VAT rate is the stock's.
    const auto rep = session(kTemsilci1, 1);
    clearCart(*rep);
    const int stock = stocks(1, 10).front();
    // The VAT rate is set on the stock while add() always sends 18. The KDV check that follows
    // shows the line takes the stock's rate, including 0 for the "no VAT" row.
    m_db->change(QStringLiteral("UPDATE stocks SET vat_rate = ? WHERE id = ?"), {vat, stock});
    QCOMPARE(add(*rep, stock, quantity, price, {r1, r2, r3, r4}), 1);

    const MemTable t = cart(1);
    QCOMPARE(t.rowCount(), 1);
    const DialogFigures f = dialogFigures(price, quantity, {r1, r2, r3, r4}, vat);
    // Checks the helper against the hand-worked figure in the row before it is used to judge the
    // server's amounts.
    QCOMPARE(f.total, total); // the table's own figure, worked out by hand
    QCOMPARE(number(t, 0, "MIKTAR"), quantity);
    QCOMPARE(number(t, 0, "BIRIMFIYAT"), price);
    QCOMPARE(number(t, 0, "KDV"), vat);
    // TUTAR is the gross price times quantity, rounded, before any discount.
    QCOMPARE(number(t, 0, "TUTAR"), Yuvarla(price * quantity));
    QCOMPARE(number(t, 0, "NETTUTAR"), f.lineNet);
    QCOMPARE(number(t, 0, "NETBIRIMFIYAT"), f.unitNet);
    // The line's net plus its VAT must come to the dialog's total to the cent, and KDVLITUTAR must
    // carry the same figure.
    QCOMPARE(Yuvarla(number(t, 0, "NETTUTAR") + number(t, 0, "VERGITUTARI")), f.total);
    QCOMPARE(number(t, 0, "KDVLITUTAR"), f.total);
    // INDIRIMTUTAR is held to a consistent cent figure: gross less it, rounded, is exactly the
    // line net.
    QCOMPARE(Yuvarla(number(t, 0, "TUTAR") - number(t, 0, "INDIRIMTUTAR")), number(t, 0, "NETTUTAR"));
    // The tolerance of just over half a cent allows for the server storing a rounded discount
    // while the dialog keeps the unrounded one.
    QVERIFY(std::abs(number(t, 0, "INDIRIMTUTAR") - f.discount) < 0.0051);
    QCOMPARE(text(t, 0, "INDIRIMYAZI"), rateText);
    // A rate the dialog skips is kept as no rate at all.
    QCOMPARE(number(t, 0, "INDIRIMORANI1"), std::max(r1, 0.0));
    // No data row has a negative fourth rate, so it is compared as sent.
    QCOMPARE(number(t, 0, "INDIRIMORANI4"), r4);
}

// The four marked lines' dialog totals are 3.21, 576.16 (199.99 × 4 with four rates at 8% VAT:
// unit 133.37, then 144.04), 25.47 and 648.31 (47.5 × 13 less 12.5%: unit 41.56, 49.87 with 20%
// VAT). They add up to 1253.15, the figure the last check expects in the Turkish format.
void TestCart::cartTotalsEqualTheDialogTotalsOfTheMarkedLines()
{
    // The cart window sums the marked lines with Yuvarla; its "Genel Toplam" must be what the
    // stock dialog showed for those lines together, and "Ara Toplam" their net amounts.
    struct Line
    {
        double price, quantity;
        std::array<double, 4> rates;
        double vat;
    };
    // The second line, 0.37 × 1000, is left unmarked, so its 390.00 must not reach the totals.
    const std::vector<Line> lines = {{1.01, 3, {10, 0, 0, 0}, 18}, {0.37, 1000, {7.5, 2.5, 0, 0}, 18},
                                     {199.99, 4, {20, 10, 5, 2.5}, 8}, {3.33, 9, {15, 0, 0, 0}, 0},
                                     {47.5, 13, {12.5, 0, 0, 0}, 20}};
    const auto rep = session(kTemsilci1, 1);
    clearCart(*rep);
    const std::vector<int> ids = stocks(int(lines.size()), 20);
    for (size_t i = 0; i < lines.size(); ++i) {
        m_db->change(QStringLiteral("UPDATE stocks SET vat_rate = ? WHERE id = ?"), {lines[i].vat, ids[i]});
        QCOMPARE(add(*rep, ids[i], lines[i].quantity, lines[i].price, lines[i].rates), 1);
    }
    MemTable t = cart(1);
    QCOMPARE(t.rowCount(), int(lines.size()));
    // Leave the second line unmarked.
    mark(t, {0, 2, 3, 4});
    t = cart(1);

    // The running sums are rounded at every step, as the cart window adds them up: a is gross, i
    // is discount, v is VAT, nets is line nets.
    double a = 0, i = 0, v = 0, dialogGrand = 0, nets = 0;
    for (int r = 0; r < t.rowCount(); ++r) {
        // Only rows with SEC equal to 1 count; new lines come marked, so the mark call is what
        // leaves the second line out.
        if (integer(t, r, "SEC") != 1)
            continue;
        a = Yuvarla(a + number(t, r, "TUTAR"));
        i = Yuvarla(i + number(t, r, "INDIRIMTUTAR"));
        v = Yuvarla(v + number(t, r, "VERGITUTARI"));
        nets = Yuvarla(nets + number(t, r, "NETTUTAR"));
        // Finds the line's source by its stock id, so the check does not depend on the order of
        // the cart's rows.
        const size_t k = size_t(std::find(ids.begin(), ids.end(), int(integer(t, r, "STOKNO"))) - ids.begin());
        QVERIFY(k < lines.size());
        dialogGrand = Yuvarla(dialogGrand + dialogFigures(lines[k].price, lines[k].quantity, lines[k].rates, lines[k].vat).total);
    }
    const double n = Yuvarla(a - i);
    const double g = Yuvarla(n + v);
    QCOMPARE(n, nets);
    QCOMPARE(g, dialogGrand);
    // With the default locale set to Turkish, 1253.15 is written with a dot for thousands and a
    // comma for decimals.
    QCOMPARE(formatNumber(g, kTutarBicimi), QStringLiteral("1.253,15"));
}

// The dealer sends a price of 0.01 and rates of 99, yet the line must carry the account's
// price-list figures that StokAraGetir shows for the stock. A later update by the dealer may
// change only the quantity.
void TestCart::dealerGetsTheAccountPriceWhateverTheClientSends()
{
    const auto dealer = session(kBayi);
    QCOMPARE(dealer->CARINO(), 1);
    clearCart(*dealer);
    const int stock = stocks(1, 30).front();
    const QString code = m_db->scalar(QStringLiteral("SELECT code FROM stocks WHERE id = ?"), {stock})->toString();
    // The price list of the account, as the stock search shows it.
    const MemTable found = call([&](auto &p) { return p.StokAraGetir(code, copy(*dealer)); });
    // rowWhere gives -1 when no row has that stock, which the QVERIFY turns into a failure.
    const int row = rowWhere(found, "STOK_STOKNO", stock);
    QVERIFY(row >= 0);

    QCOMPARE(add(*dealer, stock, 2, 0.01, {99, 99, 0, 0}), 1);
    MemTable t = cart(1);
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(number(t, 0, "BIRIMFIYAT"), number(found, row, "FIYAT"));
    QCOMPARE(number(t, 0, "KDV"), number(found, row, "KDV"));
    // The cart's INDIRIMORANI1 to 4 are compared with the search's IND1 to IND4 one pair at a
    // time.
    for (const char *pair : {"1", "2", "3", "4"}) {
        const QByteArray line = QByteArray("INDIRIMORANI") + pair;
        const QByteArray list = QByteArray("IND") + pair;
        QCOMPARE(number(t, 0, line.constData()), number(found, row, list.constData()));
    }
    QCOMPARE(text(t, 0, "INDIRIMYAZI"), text(found, row, "INDIRIMYAZI"));
    QCOMPARE(integer(t, 0, "K"), integer(found, row, "K"));
    QCOMPARE(number(t, 0, "NETBIRIMFIYAT"), number(found, row, "NETFIYAT"));

    // A dealer's change touches the quantity only.
    const qint32 line = qint32(integer(t, 0, "SIRANO"));
    // The dealer again sends price 0.01 and a rate of 0 with quantity 5. The call still returns 1,
    // but only MIKTAR changes.
    QCOMPARE(call([&](auto &p) {
                 return p.SepetGuncelle2(copy(*dealer), 1, 0, QString(), QString(), 5, 1, 0.01, 0, dealer->Sirano(), line, 0, 0, 0);
             }),
             1);
    t = cart(1);
    QCOMPARE(number(t, 0, "MIKTAR"), 5.0);
    QCOMPARE(number(t, 0, "BIRIMFIYAT"), number(found, row, "FIYAT"));
    QCOMPARE(number(t, 0, "INDIRIMORANI1"), number(found, row, "IND1"));

    // A representative's change sets price and rates.
    const auto rep = session(kTemsilci1, 1);
    // The same line updated by account 1's representative takes price 77.7 and first rate 12.5.
    // The remaining rates are sent as 0 and stored as 0.
    QCOMPARE(call([&](auto &p) {
                 return p.SepetGuncelle2(copy(*rep), 1, 0, QString(), QString(), 4, 18, 77.7, 12.5, rep->Sirano(), line, 0, 0, 0);
             }),
             1);
    t = cart(1);
    QCOMPARE(number(t, 0, "MIKTAR"), 4.0);
    QCOMPARE(number(t, 0, "BIRIMFIYAT"), 77.7);
    QCOMPARE(number(t, 0, "INDIRIMORANI1"), 12.5);
    QCOMPARE(number(t, 0, "INDIRIMORANI2"), 0.0);
}

// Adding a stock that is already in the cart adds to that line's quantity: 2 and then 3 make one
// line of 5. The line is marked and records the adding user's number.
void TestCart::sameStockTwiceIsOneLine()
{
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    const int stock = stocks(1, 40).front();
    QCOMPARE(add(*dealer, stock, 2), 1);
    QCOMPARE(add(*dealer, stock, 3), 1);
    const MemTable t = cart(dealer->CARINO());
    QCOMPARE(t.rowCount(), 1);
    QCOMPARE(number(t, 0, "MIKTAR"), 5.0);
    QCOMPARE(integer(t, 0, "SEC"), 1); // a new line comes marked for ordering
    QCOMPARE(integer(t, 0, "VERENIDNO"), qint64(dealer->Sirano()));
}

// Each row names who calls, how the record or arguments are bent, and which error class must come
// back. Calls with a bad identity fail as session errors; calls with bad line data fail as cart
// errors.
void TestCart::cartWritesAreRefused_data()
{
    QTest::addColumn<QString>("machine");
    QTest::addColumn<int>("sessionCarino"); // -1: as the server gave it
    QTest::addColumn<int>("carino");        // -1: the session's
    QTest::addColumn<int>("userDelta");     // added to the session's user number
    QTest::addColumn<int>("stock");         // 0: a usable stock; -1: none such; -2: withdrawn
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("price");
    QTest::addColumn<double>("rate");
    QTest::addColumn<QString>("errorClass");

    const QString session = QStringLiteral("EVexorSessionError");
    const QString cart = QStringLiteral("EVexorCartError");
    // A machine that does not exist, with the record given that machine id by the test.
    QTest::newRow("unknown machine") << QStringLiteral("NO-SUCH-MACHINE") << 1 << 1 << 0 << 0 << 1.0 << 10.0 << 0.0 << session;
    QTest::newRow("representative, account of another") << kTemsilci2 << 1 << -1 << 0 << 0 << 1.0 << 10.0 << 0.0 << session;
    // A representative whose record names account 0, that is, no account chosen.
    QTest::newRow("representative, no account chosen") << kTemsilci1 << 0 << -1 << 0 << 0 << 1.0 << 10.0 << 0.0 << session;
    QTest::newRow("dealer names another account") << kBayi << -1 << 2 << 0 << 0 << 1.0 << 10.0 << 0.0 << session;
    // The record's user number is raised by one, so it no longer matches the signed-in user.
    QTest::newRow("another user number") << kBayi << -1 << -1 << 1 << 0 << 1.0 << 10.0 << 0.0 << session;
    QTest::newRow("quantity 0") << kBayi << -1 << -1 << 0 << 0 << 0.0 << 10.0 << 0.0 << cart;
    QTest::newRow("negative quantity") << kBayi << -1 << -1 << 0 << 0 << -2.0 << 10.0 << 0.0 << cart;
    // A rate above 100 is refused, even though a representative may normally set rates.
    QTest::newRow("rate above 100") << kTemsilci1 << 1 << -1 << 0 << 0 << 1.0 << 10.0 << 150.0 << cart;
    QTest::newRow("negative price") << kTemsilci1 << 1 << -1 << 0 << 0 << 1.0 << -10.0 << 0.0 << cart;
    // -1 in the stock column becomes an id far beyond the seeded stocks; -2 becomes the stock
    // withdrawn at start-up.
    QTest::newRow("no such stock") << kBayi << -1 << -1 << 0 << -1 << 1.0 << 10.0 << 0.0 << cart;
    QTest::newRow("withdrawn stock") << kBayi << -1 << -1 << 0 << -2 << 1.0 << 10.0 << 0.0 << cart;
}

void TestCart::cartWritesAreRefused()
{
    QFETCH(QString, machine);
    QFETCH(int, sessionCarino);
    QFETCH(int, carino);
    QFETCH(int, userDelta);
    QFETCH(int, stock);
    QFETCH(double, quantity);
    QFETCH(double, price);
    QFETCH(double, rate);
    QFETCH(QString, errorClass);

    // Account 1's cart needs lines, both so a snapshot shows any change and so the update check
    // has a line to aim at.
    fillCart(2);
    auto s = session(machine, sessionCarino);
    if (machine.startsWith(QLatin1String("NO-")))
        s->setBILGISAYARID(machine);
    s->setSirano(s->Sirano() + userDelta);
    // Maps the stock column to a real id: 0 gives a usable stock at offset 50, -1 gives 9,999,999,
    // and -2 gives m_inactiveStock.
    const int stockId = stock == 0 ? stocks(1, 50).front() : stock == -1 ? 9'999'999 : m_inactiveStock;
    // The snapshot is of account 1's cart whichever account the row targets, because every refused
    // call must leave it as it was.
    const QList<QList<qint64>> before = cartState(cart(1));
    QCOMPARE(errorClassOf([&](auto &p) {
                 return p.SepetEkle2(copy(*s), carino < 0 ? s->CARINO() : carino, stockId, QString(), QString(), quantity, 18, price,
                                     rate, s->Sirano(), 0, 0, 0, 0);
             }),
             errorClass);
    QCOMPARE(cartState(cart(1)), before);
    // The change of a line refuses the same, except for the stock: a line has its own.
    if (stock == 0) {
        // The first line of account 1's cart, as cartState put its SIRANO first in each entry.
        const qint32 line = qint32(before.front().front());
        QCOMPARE(errorClassOf([&](auto &p) {
                     return p.SepetGuncelle2(copy(*s), carino < 0 ? s->CARINO() : carino, 0, QString(), QString(), quantity, 18,
                                             price, rate, s->Sirano(), line, 0, 0, 0);
                 }),
                 errorClass);
        QCOMPARE(cartState(cart(1)), before);
    }
}

// The account 1 dealer aims an update and a delete at a line of account 2. Both return 0, and
// clearing their own cart leaves account 2's cart row for row as it was.
void TestCart::linesOfAnotherAccountAreOutOfReach()
{
    const auto one = session(kBayi);
    const auto two = session(kBayi0);
    clearCart(*two);
    QCOMPARE(add(*two, stocks(1, 60).front(), 3), 1);
    const MemTable before = cart(2);
    const qint32 foreign = qint32(integer(before, 0, "SIRANO"));
    QCOMPARE(call([&](auto &p) {
                 return p.SepetGuncelle2(copy(*one), 1, 0, QString(), QString(), 9, 18, 0, 0, one->Sirano(), foreign, 0, 0, 0);
             }),
             0);
    // A delete of another account's line returns 0 whatever text is sent with it.
    QCOMPARE(call([&](auto &p) { return p.SepetSatirSil(copy(*one), foreign, QStringLiteral("x-y")); }), 0);
    // Clears account 1's cart as a side effect; the test only checks that account 2's cart is
    // untouched.
    call([&](auto &p) { return p.SepetHepsiniSil(copy(*one)); });
    QCOMPARE(cartState(cart(2)), cartState(before));
}

// Checks SEC updates, including their refusals, then single-line deletes and clearing the whole
// cart, all on account 2.
void TestCart::marksAndDeletes()
{
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    for (int stock : stocks(3, 70))
        QCOMPARE(add(*dealer, stock, 1), 1);
    MemTable t = cart(2);
    QCOMPARE(t.rowCount(), 3);
    const qint32 first = qint32(integer(t, 0, "SIRANO"));
    const qint32 second = qint32(integer(t, 1, "SIRANO"));
    call([&](auto &p) {
        // Goes through m_con, which add() left signed in as the account 2 dealer, the owner of the
        // line.
        p.SepetSecimGuncelle(first, 0);
        return 0;
    });
    t = cart(2);
    QCOMPARE(integer(t, 0, "SEC"), 0);
    QCOMPARE(integer(t, 1, "SEC"), 1);
    // A mark other than 0 or 1 is refused as a parameter error, and an unknown line number as not
    // found.
    QCOMPARE(errorClassOf([&](auto &p) {
                 p.SepetSecimGuncelle(first, 2);
                 return 0;
             }),
             QStringLiteral("EVexorParamError"));
    QCOMPARE(errorClassOf([&](auto &p) {
                 p.SepetSecimGuncelle(9'999'999, 1);
                 return 0;
             }),
             QStringLiteral("EVexorNotFound"));

    // The delete call takes the barcode and the stock name joined by a hyphen, built from the row
    // being deleted.
    const QString barcodeAndName = text(t, 1, "BARKOD") + QLatin1Char('-') + text(t, 1, "STOKADI");
    QCOMPARE(call([&](auto &p) { return p.SepetSatirSil(copy(*dealer), second, barcodeAndName); }), 1);
    // A second delete of the same line finds nothing and returns 0, with no error.
    QCOMPARE(call([&](auto &p) { return p.SepetSatirSil(copy(*dealer), second, barcodeAndName); }), 0);
    t = cart(2);
    QCOMPARE(t.rowCount(), 2);
    QCOMPARE(rowWhere(t, "SIRANO", second), -1);
    // SepetHepsiniSil returns how many lines it removed, here the two that were left.
    QCOMPARE(call([&](auto &p) { return p.SepetHepsiniSil(copy(*dealer)); }), 2);
    QCOMPARE(cart(2).rowCount(), 0);
}

// SepetMobilVer must list the same lines in the same order as the cart table, with matching line,
// stock, quantity, net, VAT-inclusive total, mark and barcode.
void TestCart::mobileCartMatchesTheCartTable()
{
    fillCart(3);
    const MemTable t = cart(1);
    QVERIFY(t.rowCount() > 0);
    std::vector<std::tuple<int, int, double, double, double, int, QString>> records;
    call([&](auto &p) {
        const TMobilSepetler *list = p.SepetMobilVer(1);
        for (const auto &m : list->Items())
            records.emplace_back(m->SIRANO(), m->StokNo(), m->MIKTAR(), m->NETTUTAR(), m->KDVLITUTAR(), m->SEC(), m->Barkod());
        return 0;
    });
    QCOMPARE(int(records.size()), t.rowCount());
    for (int r = 0; r < t.rowCount(); ++r) {
        const auto &[line, stock, quantity, net, total, sec, barcode] = records[size_t(r)];
        QCOMPARE(line, int(integer(t, r, "SIRANO")));
        QCOMPARE(stock, int(integer(t, r, "STOKNO")));
        QCOMPARE(quantity, number(t, r, "MIKTAR"));
        QCOMPARE(net, number(t, r, "NETTUTAR"));
        QCOMPARE(total, number(t, r, "KDVLITUTAR"));
        QCOMPARE(sec, int(integer(t, r, "SEC")));
        QCOMPARE(barcode, text(t, r, "BARKOD"));
    }
}

// Compares the delivery kinds, cargo kinds and each kind's cargo firms with the database rows,
// including their order and each firm's UYARI text.
void TestCart::deliveryAndCargoLists()
{
    // Number in column 0 and text in column 1, in the database's order.
    auto expect = [&](const QString &sql, std::initializer_list<QVariant> params) {
        QList<QPair<qint64, QString>> rows;
        QSqlQuery q = m_db->exec(sql, params);
        while (q.next())
            rows.append({q.value(0).toLongLong(), q.value(1).toString()});
        return rows;
    };
    auto got = [](const MemTable &t) {
        QList<QPair<qint64, QString>> rows;
        for (int r = 0; r < t.rowCount(); ++r)
            rows.append({t.asInt(r, 0), t.asString(r, 1)});
        return rows;
    };
    const MemTable deliveries = call([](auto &p) { return toTable(p.TeslimVer()); });
    QCOMPARE(deliveries.field(0).type, FieldType::Int32);
    // Delivery kinds come in the database's sort_order, not by id; at least two must exist.
    QCOMPARE(got(deliveries), expect(QStringLiteral("SELECT id, name FROM delivery_kinds ORDER BY sort_order"), {}));
    QVERIFY(deliveries.rowCount() >= 2);
    const MemTable kinds = call([](auto &p) { return toTable(p.KargoVer()); });
    QCOMPARE(got(kinds), expect(QStringLiteral("SELECT id, name FROM cargo_kinds ORDER BY sort_order"), {}));

    for (int r = 0; r < kinds.rowCount(); ++r) {
        const qint32 kind = qint32(kinds.asInt(r, 0));
        const MemTable firms = call([&](auto &p) { return toTable(p.KargolarVer(kind)); });
        // Firms of a kind come ordered by name through the link table, so a firm tied to several
        // kinds appears under each of them.
        QCOMPARE(got(firms), expect(QStringLiteral("SELECT f.id, f.name FROM cargo_firms f JOIN cargo_firm_kinds k ON k.firm_id = f.id "
                                                   "WHERE k.kind_id = ? ORDER BY f.name"),
                                    {kind}));
        for (int f = 0; f < firms.rowCount(); ++f)
            QCOMPARE(text(firms, f, "UYARI"),
                     m_db->scalar(QStringLiteral("SELECT warning FROM cargo_firms WHERE id = ?"), {firms.asInt(f, 0)})->toString());
    }
    // A kind with no firms gives an empty list that still has its columns, so the window can bind
    // to ADI.
    const MemTable none = call([](auto &p) { return toTable(p.KargolarVer(999)); });
    QCOMPARE(none.rowCount(), 0);
    QVERIFY(none.fieldIndex(u"ADI") >= 0);
}

// Four lines with quantities 2 to 5, of which only rows 0 and 2 are marked. The order must take
// those two, leave the other two in the cart unmarked, and show their totals, lines and note.
void TestCart::orderTakesExactlyTheMarkedLines()
{
    const auto dealer = session(kBayi0);
    const int account = dealer->CARINO();
    clearCart(*dealer);
    const std::vector<int> ids = stocks(4, 80);
    for (size_t i = 0; i < ids.size(); ++i)
        QCOMPARE(add(*dealer, ids[i], double(i + 2)), 1);
    mark(cart(account), {0, 2});
    const MemTable before = cart(account);
    QCOMPARE(before.rowCount(), 4);

    // The firm must belong to cargo kind 2, the kind this order names.
    const int firm = firstFirmOf(2);
    // A note with Turkish letters and punctuation must come back the same from both the order list
    // and the order foot.
    const QString note = QStringLiteral("Öğleden önce teslim; ışık grubu acil.");
    const qint64 ordersBefore = count(QStringLiteral("SELECT COUNT(*) FROM orders"));
    QVERIFY(order(*dealer, 3, 2, firm, note));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders")), ordersBefore + 1);

    // The unmarked lines stay in the cart as they were.
    const MemTable after = cart(account);
    QCOMPARE(after.rowCount(), 2);
    // Rows are looked up by SIRANO because the remaining lines' positions in the cart may have
    // moved.
    for (int r : {1, 3}) {
        const int row = rowWhere(after, "SIRANO", integer(before, r, "SIRANO"));
        QVERIFY(row >= 0);
        QCOMPARE(number(after, row, "MIKTAR"), number(before, r, "MIKTAR"));
        QCOMPARE(integer(after, row, "SEC"), 0);
    }

    // The previous-orders list shows the new order first, with the marked lines' totals.
    const MemTable orders = call([&](auto &p) { return toTable(p.OncekiSiparisler(account)); });
    // Row 0 of the previous orders must be the newest order, the highest id in the table.
    const qint32 orderId = qint32(integer(orders, 0, "IDNO"));
    QCOMPARE(orderId, qint32(count(QStringLiteral("SELECT MAX(id) FROM orders"))));
    QCOMPARE(text(orders, 0, "DURUM"), QStringLiteral("Alındı"));
    QCOMPARE(text(orders, 0, "VERENINNOTU"), note);
    QCOMPARE(text(orders, 0, "TESLIM"),
             m_db->scalar(QStringLiteral("SELECT name FROM delivery_kinds WHERE id = 3"))->toString());
    QCOMPARE(text(orders, 0, "KARGO"), m_db->scalar(QStringLiteral("SELECT name FROM cargo_kinds WHERE id = 2"))->toString());
    QCOMPARE(text(orders, 0, "KARGOADI"), m_db->scalar(QStringLiteral("SELECT name FROM cargo_firms WHERE id = ?"), {firm})->toString());
    QCOMPARE(text(orders, 0, "VEREN"), text(before, 0, "VEREN"));
    QCOMPARE(integer(orders, 0, "VERENIDNO"), qint64(dealer->Sirano()));
    double amount = 0, net = 0, vat = 0;
    // The order's totals are the marked rows' cart figures summed with rounding at each step.
    for (int r : {0, 2}) {
        amount = Yuvarla(amount + number(before, r, "TUTAR"));
        net = Yuvarla(net + number(before, r, "NETTUTAR"));
        vat = Yuvarla(vat + number(before, r, "VERGITUTARI"));
    }
    QCOMPARE(number(orders, 0, "TUTAR"), amount);
    QCOMPARE(number(orders, 0, "NETTUTAR"), net);
    QCOMPARE(number(orders, 0, "VERGI"), vat);

    // Its lines are the marked cart lines, amounts and all; nothing is delivered yet.
    const MemTable lines = call([&](auto &p) { return toTable(p.SiparisAyrintisi2(account, orderId)); });
    QCOMPARE(lines.rowCount(), 2);
    // Order line i is matched with cart row 2i, the marked rows 0 and 2. This assumes the order
    // keeps the cart's row order.
    for (int i = 0; i < 2; ++i) {
        const int r = i * 2;
        for (const char *column : {"MIKTAR", "BIRIMFIYAT", "TUTAR", "INDIRIMORANI1", "INDIRIMORANI2", "INDIRIMTUTAR", "NETTUTAR",
                                   "VERGITUTARI", "NETBIRIMFIYAT", "KDV"})
            QCOMPARE(number(lines, i, column), number(before, r, column));
        QCOMPARE(integer(lines, i, "STOKNO"), integer(before, r, "STOKNO"));
        QCOMPARE(text(lines, i, "INDIRIMYAZI"), text(before, r, "INDIRIMYAZI"));
        QCOMPARE(number(lines, i, "TESLIMEDILEN"), 0.0);
        QCOMPARE(number(lines, i, "KALAN"), number(before, r, "MIKTAR"));
        QCOMPARE(integer(lines, i, "IDNO"), qint64(orderId));
    }
    // Another account's number does not open the order, even for one who may read that account;
    // the dealer may not name it at all.
    test::signInForAccount(*m_reader, *m_db, 1);
    QCOMPARE(toTable(TServerMethods1Client(m_reader.get()).SiparisAyrintisi2(1, orderId)).rowCount(), 0);
    // The account 2 dealer naming account 1 is refused outright as a session error instead of
    // given an empty table.
    QCOMPARE(errorClassOf([&](auto &p) { return toTable(p.SiparisAyrintisi2(1, orderId)); }), QStringLiteral("EVexorSessionError"));

    // The foot record is copied into an object the test owns inside the call, so it can be read
    // after the proxy is gone.
    std::unique_ptr<TSiparisDipAyrinti> foot = call([&](auto &p) {
        auto copy = std::make_unique<TSiparisDipAyrinti>();
        copy->Kopyala(*p.SiparisAytintisiDip(0, orderId));
        return copy;
    });
    QCOMPARE(foot->SizinMesaj(), note);
    QCOMPARE(foot->Durumu(), QStringLiteral("Alındı"));
    QCOMPARE(foot->Kargo(), text(orders, 0, "KARGOADI"));
    QCOMPARE(foot->TeslimCinsi(), text(orders, 0, "TESLIM"));
    QCOMPARE(foot->KargoCinsi(), text(orders, 0, "KARGO"));
    QCOMPARE(foot->Veren(), text(orders, 0, "VEREN"));
    // An unknown order id gives a not-found error rather than a null foot.
    QCOMPARE(errorClassOf([&](auto &p) { return p.SiparisAytintisiDip(0, 9'999'999) != nullptr; }), QStringLiteral("EVexorNotFound"));
}

// With every line unmarked the order call returns false, no order row is written, and the cart
// keeps its lines and marks.
void TestCart::orderWithNothingMarkedChangesNothing()
{
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    for (int stock : stocks(2, 90))
        QCOMPARE(add(*dealer, stock, 1), 1);
    mark(cart(2), {});
    const QList<QList<qint64>> before = cartState(cart(2));
    const qint64 orders = count(QStringLiteral("SELECT COUNT(*) FROM orders"));
    QVERIFY(!order(*dealer, 1, 1, firstFirmOf(1)));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders")), orders);
    QCOMPARE(cartState(cart(2)), before);
}

void TestCart::ordersAreRefused_data()
{
    QTest::addColumn<int>("delivery");
    QTest::addColumn<int>("cargo");
    QTest::addColumn<int>("firm"); // 0: the first firm of the cargo kind; -1: one that does not carry it
    QTest::addColumn<int>("carino");
    QTest::addColumn<int>("userDelta");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QString>("errorClass");
    const QString order = QStringLiteral("EVexorOrderError");
    // A delivery kind that does not exist.
    QTest::newRow("unknown delivery") << 99 << 1 << 0 << 2 << 0 << false << order;
    QTest::newRow("unknown cargo kind") << 1 << 99 << 0 << 2 << 0 << false << order;
    // -1 in the firm column picks the lowest firm that is not tied to the cargo kind.
    QTest::newRow("firm outside the cargo kind") << 1 << 1 << -1 << 2 << 0 << false << order;
    QTest::newRow("another account") << 1 << 1 << 0 << 1 << 0 << false << QStringLiteral("EVexorSessionError");
    QTest::newRow("another user") << 1 << 1 << 0 << 2 << 1 << false << QStringLiteral("EVexorSessionError");
    QTest::newRow("orders closed") << 1 << 1 << 0 << 2 << 0 << true << order;
}

void TestCart::ordersAreRefused()
{
    QFETCH(int, delivery);
    QFETCH(int, cargo);
    QFETCH(int, firm);
    QFETCH(int, carino);
    QFETCH(int, userDelta);
    QFETCH(bool, closed);
    QFETCH(QString, errorClass);
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    QCOMPARE(add(*dealer, stocks(1, 100).front(), 2), 1);
    // For an unknown cargo kind the firm comes from kind 1, so firmId stays positive and only the
    // cargo kind is wrong.
    const int firmId = firm == 0 ? firstFirmOf(cargo == 99 ? 1 : cargo)
                                 : int(count(QStringLiteral("SELECT MIN(id) FROM cargo_firms WHERE id NOT IN "
                                                            "(SELECT firm_id FROM cargo_firm_kinds WHERE kind_id = ?)"),
                                             {cargo}));
    QVERIFY(firmId > 0);
    // Closing orders for account 2 also shows in SiparisAlinirmi, which returns an empty reason
    // only while orders are allowed.
    m_db->change(QStringLiteral("UPDATE accounts SET orders_allowed = ? WHERE id = 2"), {closed ? 0 : 1});
    const QString reason = call([](auto &p) { return p.SiparisAlinirmi(2); });
    QCOMPARE(reason.isEmpty(), !closed);

    const QList<QList<qint64>> before = cartState(cart(2));
    const qint64 orders = count(QStringLiteral("SELECT COUNT(*) FROM orders"));
    QCOMPARE(errorClassOf([&](auto &p) {
                 // Calls SiparisKaydet directly, not order(), so the row's account and user number
                 // can differ from the record's.
                 return p.SiparisKaydet(copy(*dealer), carino, delivery, cargo, QString(), dealer->Sirano() + userDelta, firmId);
             }),
             errorClass);
    // Orders are reopened before the remaining checks, so later tests start with account 2 open.
    m_db->change(QStringLiteral("UPDATE accounts SET orders_allowed = 1 WHERE id = 2"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders")), orders);
    QCOMPARE(cartState(cart(2)), before);
}

// A trigger aborts the insert of an order's second line, as a full disk would. The refused order
// must leave orders, order lines and the cart as they were. The same order must then go through in
// full.
void TestCart::interruptedOrderLeavesCartAndOrdersUnchanged()
{
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    for (int stock : stocks(3, 110))
        QCOMPARE(add(*dealer, stock, 2), 1);
    const QList<QList<qint64>> before = cartState(cart(2));
    const qint64 orders = count(QStringLiteral("SELECT COUNT(*) FROM orders"));
    const qint64 lines = count(QStringLiteral("SELECT COUNT(*) FROM order_lines"));

    // The disk fills up after the order and its first line are written.
    m_db->execScript({QStringLiteral("CREATE TRIGGER fail_second_line BEFORE INSERT ON order_lines WHEN NEW.line_no = 2 "
                                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")});
    // Calling order() inside errorClassOf turns the remote failure into its class name instead of
    // an exception.
    const QString error = errorClassOf([&](auto &p) { return order(*dealer, 1, 1, firstFirmOf(1)); });
    // The trigger is dropped before any check, so a failing check cannot leave it in place for
    // later tests.
    m_db->execScript({QStringLiteral("DROP TRIGGER fail_second_line")});
    QCOMPARE(error, QStringLiteral("EVexorServerError"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders")), orders);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM order_lines")), lines);
    QCOMPARE(cartState(cart(2)), before);

    // Nothing is left half done: the same order goes through now.
    QVERIFY(order(*dealer, 1, 1, firstFirmOf(1)));
    // All three new lines came marked, so the successful order takes three lines and empties the
    // cart.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM order_lines")), lines + 3);
    QCOMPARE(cart(2).rowCount(), 0);
}

// MobilSiparisKaydet gets only the account, yet the stored order carries the dealer's user number
// and takes just the marked line. A second call with nothing marked returns 0.
void TestCart::mobileOrderTakesTheMarkedLines()
{
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    for (int stock : stocks(3, 120))
        QCOMPARE(add(*dealer, stock, 1), 1);
    mark(cart(2), {1});
    const qint32 orderId = call([](auto &p) { return p.MobilSiparisKaydet(2); });
    QCOMPARE(orderId, qint32(count(QStringLiteral("SELECT MAX(id) FROM orders"))));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM order_lines WHERE order_id = ?"), {orderId}), 1);
    QCOMPARE(count(QStringLiteral("SELECT user_id FROM orders WHERE id = ?"), {orderId}), qint64(dealer->Sirano()));
    QCOMPARE(cart(2).rowCount(), 2);
    QCOMPARE(call([](auto &p) { return p.MobilSiparisKaydet(2); }), 0);
}

// Each client adds quantity 1 of its own 25 stocks and, after each one, 1 of the shared stock. No
// add may fail: the cart must end with 101 lines and a shared line of 100.
void TestCart::concurrentAddsLoseNothing()
{
    // Four clients, each with its own connection, add to one cart at once: each its own
    // stocks and all of them one shared stock.
    const auto dealer = session(kBayi4);
    const int account = dealer->CARINO();
    clearCart(*dealer);
    constexpr int kClients = 4;
    constexpr int kEach = 25;
    // 101 stocks from offset 200: 25 for each client and the last one shared.
    const std::vector<int> ids = stocks(kClients * kEach + 1, 200);
    const int shared = ids.back();
    std::atomic<int> failures{0};
    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // Each thread owns its connection and signs it in before opening, so no thread touches
        // m_con or another thread's connection.
        clients.emplace_back([&, c] {
            try {
                Connection con;
                con.HostName = QStringLiteral("127.0.0.1");
                con.Port = m_server->port();
                test::signInFor(con, *m_db, kBayi4);
                con.open();
                for (int i = 0; i < kEach; ++i) {
                    for (int stock : {ids[size_t(c * kEach + i)], shared}) {
                        TServerMethods1Client p(&con);
                        // recordCopy is used because copy() would re-sign the main thread's
                        // connection.
                        if (p.SepetEkle2(recordCopy(*dealer), account, stock, QString(), QString(), 1, 18, 0, 0, dealer->Sirano(), 0, 0,
                                         0, 0) != 1)
                            ++failures;
                    }
                }
            } catch (const std::exception &e) {
                qWarning("client %d: %s", c, e.what());
                ++failures;
            }
        });
    }
    for (std::thread &t : clients)
        t.join();
    QCOMPARE(failures.load(), 0);
    const MemTable t = cart(account);
    QCOMPARE(t.rowCount(), kClients * kEach + 1);
    QCOMPARE(number(t, rowWhere(t, "STOKNO", shared), "MIKTAR"), double(kClients * kEach));
}

// The adder performs 60 adds of quantity 1 while the orderer keeps ordering until the adder is
// done. Every unit must be either still in the cart or in an order line placed after lastOrder,
// and the order count must match the successful sends.
void TestCart::concurrentOrdersAndAddsLoseNothing()
{
    // One client keeps adding a stock while another keeps sending orders: every piece added
    // ends up either in an order or still in the cart, never in both, never lost.
    const auto dealer = session(kBayi4);
    const int account = dealer->CARINO();
    clearCart(*dealer);
    const int stock = stocks(1, 320).front();
    // The highest order id before the test, 0 if there is none, so only orders placed during this
    // test are summed afterwards.
    const qint64 lastOrder = count(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM orders"));
    constexpr int kAdds = 60;
    std::atomic<bool> adding{true};
    std::atomic<int> failures{0};
    std::atomic<int> ordersSent{0};
    auto open = [&](Connection &con) {
        con.HostName = QStringLiteral("127.0.0.1");
        con.Port = m_server->port();
        test::signInFor(con, *m_db, dealer->BILGISAYARID());
        con.open();
    };
    std::thread adder([&] {
        try {
            Connection con;
            open(con);
            for (int i = 0; i < kAdds; ++i) {
                TServerMethods1Client p(&con);
                if (p.SepetEkle2(recordCopy(*dealer), account, stock, QString(), QString(), 1, 18, 0, 0, dealer->Sirano(), 0, 0, 0, 0) != 1)
                    ++failures;
            }
        } catch (const std::exception &e) {
            qWarning("adder: %s", e.what());
            ++failures;
        }
        // Set after the loop and after any exception, so the orderer always stops.
        adding = false;
    });
    std::thread orderer([&] {
        try {
            Connection con;
            open(con);
            const int firm = firstFirmOf(1);
            while (adding) {
                TServerMethods1Client p(&con);
                // SiparisKaydet returns false when the cart holds nothing to order at that moment,
                // so only orders it reports as made are counted.
                if (p.SiparisKaydet(recordCopy(*dealer), account, 1, 1, QString(), dealer->Sirano(), firm))
                    ++ordersSent;
            }
        } catch (const std::exception &e) {
            qWarning("orderer: %s", e.what());
            ++failures;
        }
    });
    adder.join();
    orderer.join();
    QCOMPARE(failures.load(), 0);
    const MemTable t = cart(account);
    // All adds are of one stock and merge into one line, so the cart holds at most one row.
    const double inCart = t.rowCount() == 0 ? 0 : number(t, 0, "MIKTAR");
    const double ordered = m_db->scalar(QStringLiteral("SELECT COALESCE(SUM(l.quantity), 0) FROM order_lines l JOIN orders o "
                                                       "ON o.id = l.order_id WHERE o.id > ? AND o.account_id = ?"),
                                        {lastOrder, account})->toDouble();
    QCOMPARE(inCart + ordered, double(kAdds));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id > ? AND account_id = ?"), {lastOrder, account}),
             qint64(ordersSent.load()));
}

// Stock is 100 and 1 and both lines order 3. The order steps through its statuses by the minutes
// since it was placed, ships in part, invoices what went out, and completes only once the open
// balance is cancelled.
void TestCart::ordersMoveThroughTheirStatuses()
{
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    const std::vector<int> ids = stocks(2, 130);
    m_db->change(QStringLiteral("UPDATE stocks SET quantity = 100 WHERE id = ?"), {ids[0]});
    m_db->change(QStringLiteral("UPDATE stocks SET quantity = 1 WHERE id = ?"), {ids[1]});
    for (int stock : ids)
        QCOMPARE(add(*dealer, stock, 3), 1);
    QVERIFY(order(*dealer, 1, 1, firstFirmOf(1)));
    const qint32 orderId = qint32(count(QStringLiteral("SELECT MAX(id) FROM orders")));
    const QDateTime placed = QDateTime::fromString(
        m_db->scalar(QStringLiteral("SELECT ordered_at FROM orders WHERE id = ?"), {orderId})->toString(), Qt::ISODate);
    const QString invoicesOfTheOrder = QStringLiteral(
        "SELECT COUNT(DISTINCT il.invoice_id) FROM invoice_lines il JOIN order_lines ol ON ol.id = il.order_line_id "
        "WHERE ol.order_id = ?");

    // Runs the status update as if the clock read that many minutes after the order's stored time,
    // so the checks do not depend on real time. Calls go in rising order.
    auto statusAfter = [&](qint64 minutes) {
        m_methods->advanceOrderStatuses(placed.addSecs(minutes * 60).toMSecsSinceEpoch());
        return call([&](auto &p) { return p.SiparisAytintisiDip(0, orderId)->Durumu(); });
    };
    QCOMPARE(statusAfter(14), QStringLiteral("Alındı"));
    QCOMPARE(statusAfter(15), QStringLiteral("Görüldü"));
    QCOMPARE(statusAfter(59), QStringLiteral("Görüldü"));
    QCOMPARE(statusAfter(60), QStringLiteral("Onaylandı"));
    // One line can be given in full, the other only in part.
    QCOMPARE(statusAfter(4 * 60), QStringLiteral("Parçalı Hazırlandı"));
    QCOMPARE(count(invoicesOfTheOrder, {orderId}), 0);
    QCOMPARE(statusAfter(10 * 60), QStringLiteral("Sevk Edildi"));

    // What went out left the depot and was invoiced; the rest is the line's balance.
    const MemTable lines = call([&](auto &p) { return toTable(p.SiparisAyrintisi2(2, orderId)); });
    QCOMPARE(lines.rowCount(), 2);
    QCOMPARE(number(lines, 0, "TESLIMEDILEN"), 3.0);
    QCOMPARE(number(lines, 0, "KALAN"), 0.0);
    QCOMPARE(number(lines, 1, "TESLIMEDILEN"), 1.0);
    QCOMPARE(number(lines, 1, "KALAN"), 2.0);
    // Shipping takes the units out of stock: 100 - 3 = 97 and 1 - 1 = 0.
    QCOMPARE(count(QStringLiteral("SELECT quantity FROM stocks WHERE id = ?"), {ids[0]}), 97);
    QCOMPARE(count(QStringLiteral("SELECT quantity FROM stocks WHERE id = ?"), {ids[1]}), 0);
    QCOMPARE(count(invoicesOfTheOrder, {orderId}), 1);
    const qint64 invoice = count(QStringLiteral("SELECT DISTINCT il.invoice_id FROM invoice_lines il JOIN order_lines ol "
                                                "ON ol.id = il.order_line_id WHERE ol.order_id = ?"), {orderId});
    // One invoice covers both lines' shipped units, 3 + 1 = 4. Its grand total is posted as a
    // debit to account 2.
    QCOMPARE(count(QStringLiteral("SELECT SUM(quantity) FROM invoice_lines WHERE invoice_id = ?"), {invoice}), 4);
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT debit FROM account_movements WHERE invoice_id = ?"), {invoice})->toDouble(),
             m_db->scalar(QStringLiteral("SELECT grand_total FROM invoices WHERE id = ?"), {invoice})->toDouble());
    QCOMPARE(count(QStringLiteral("SELECT account_id FROM invoices WHERE id = ?"), {invoice}), 2);

    // An open balance keeps the order shipped; once it is given up the order is complete.
    QCOMPARE(statusAfter(100 * 60), QStringLiteral("Sevk Edildi"));
    m_db->change(QStringLiteral("UPDATE order_lines SET cancelled = quantity - delivered WHERE order_id = ?"), {orderId});
    QCOMPARE(statusAfter(101 * 60), QStringLiteral("Tamamlandı"));
    QCOMPARE(statusAfter(500 * 60), QStringLiteral("Tamamlandı"));
}

// Both lines order 2. Stock of 10 and 2 covers everything, 10 and 1 covers one line in part, and
// nothing on hand leaves the order approved but unprepared.
void TestCart::approvedOrderIsPreparedAsTheDepotAllows_data()
{
    QTest::addColumn<double>("depotA");
    QTest::addColumn<double>("depotB");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("stockOffset");
    QTest::newRow("all there") << 10.0 << 2.0 << QStringLiteral("Hazırlandı") << 140;
    QTest::newRow("one short") << 10.0 << 1.0 << QStringLiteral("Parçalı Hazırlandı") << 142;
    // Each row starts two stocks further on, so no row reuses a stock whose quantity another row
    // set.
    QTest::newRow("nothing there") << 0.0 << 0.0 << QStringLiteral("Onaylandı") << 144;
}

void TestCart::approvedOrderIsPreparedAsTheDepotAllows()
{
    QFETCH(double, depotA);
    QFETCH(double, depotB);
    QFETCH(QString, status);
    QFETCH(int, stockOffset);
    const auto dealer = session(kBayi0);
    clearCart(*dealer);
    const std::vector<int> ids = stocks(2, stockOffset);
    m_db->change(QStringLiteral("UPDATE stocks SET quantity = ? WHERE id = ?"), {depotA, ids[0]});
    m_db->change(QStringLiteral("UPDATE stocks SET quantity = ? WHERE id = ?"), {depotB, ids[1]});
    for (int stock : ids)
        QCOMPARE(add(*dealer, stock, 2), 1);
    QVERIFY(order(*dealer, 1, 1, firstFirmOf(1)));
    const qint32 orderId = qint32(count(QStringLiteral("SELECT MAX(id) FROM orders")));
    const QDateTime placed = QDateTime::fromString(
        m_db->scalar(QStringLiteral("SELECT ordered_at FROM orders WHERE id = ?"), {orderId})->toString(), Qt::ISODate);
    // Five hours after placing is past the point where ordersMoveThroughTheirStatuses already sees
    // preparation.
    m_methods->advanceOrderStatuses(placed.addSecs(5 * 3600).toMSecsSinceEpoch());
    QCOMPARE(call([&](auto &p) { return p.SiparisAytintisiDip(2, orderId)->Durumu(); }), status);
}

// TumSiparislerVer with stock 0 lists every order line of account 2; with a stock it lists only
// that stock's lines. Each line's balance is quantity less delivered less cancelled. An unknown
// account lists nothing.
void TestCart::allOrdersOfTheAccountOrOfOneStock()
{
    const int account = 2;
    const MemTable all = call([&](auto &p) { return toTable(p.TumSiparislerVer(account, 0)); });
    QCOMPARE(qint64(all.rowCount()), count(QStringLiteral("SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                                          "WHERE o.account_id = ?"), {account}));
    // count() takes the first row, so this is the stock with the most order lines, the lowest id
    // on a tie.
    const int stock = int(count(QStringLiteral("SELECT l.stock_id FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                               "WHERE o.account_id = ? GROUP BY l.stock_id ORDER BY COUNT(*) DESC, l.stock_id"),
                                {account}));
    const MemTable one = call([&](auto &p) { return toTable(p.TumSiparislerVer(account, stock)); });
    QVERIFY(one.rowCount() > 0);
    QCOMPARE(qint64(one.rowCount()), count(QStringLiteral("SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                                          "WHERE o.account_id = ? AND l.stock_id = ?"), {account, stock}));
    for (int r = 0; r < one.rowCount(); ++r) {
        QCOMPARE(integer(one, r, "STOK_STOKNO"), qint64(stock));
        QCOMPARE(integer(one, r, "CARINO"), qint64(account));
        // DURUM on an order line is the stock's own status, not the order's.
        QCOMPARE(integer(one, r, "DURUM"), count(QStringLiteral("SELECT status FROM stocks WHERE id = ?"), {stock}));
        QCOMPARE(number(one, r, "KALAN"), Yuvarla(number(one, r, "MIKTAR") - number(one, r, "TESLIMEDILEN") - number(one, r, "IPTALEDILEN")));
    }
    QCOMPARE(call([&](auto &p) { return toTable(p.TumSiparislerVer(9999, 0)); }).rowCount(), 0);
}

void TestCart::overdueWarning_data()
{
    // Movements as (debit, credit, due date in days from today).
    QTest::addColumn<QList<QList<double>>>("movements");
    QTest::addColumn<int>("graceDays");
    QTest::addColumn<double>("overdue");
    QTest::addColumn<int>("oldestDays");
    // Movements are (debit, credit, due in days from today). Debt due in 10 days is not overdue
    // yet.
    QTest::newRow("nothing due yet") << QList<QList<double>>{{1000, 0, 10}} << 0 << 0.0 << 0;
    // The 1000 due 40 days ago is fully met by a credit of 1000, so nothing is owed.
    QTest::newRow("paid in time") << QList<QList<double>>{{1000, 0, -40}, {0, 1000, -41}} << 0 << 0.0 << 0;
    // Debts of 1000 and 500 less a credit of 300 leave 1200 past due. The oldest unpaid debt fell
    // due 40 days ago.
    QTest::newRow("part paid") << QList<QList<double>>{{1000, 0, -40}, {500, 0, -5}, {0, 300, -20}} << 0 << 1200.0 << 40;
    // The 1200 paid first clears the 1000 and then 200 of the 500. That leaves 300, whose debt
    // fell due 5 days ago.
    QTest::newRow("payments settle the oldest first")
        << QList<QList<double>>{{1000, 0, -40}, {500, 0, -5}, {0, 1200, -2}} << 0 << 300.0 << 5;
    // Five days past due is inside the account's 10 grace days, so no warning.
    QTest::newRow("within the grace days") << QList<QList<double>>{{1000, 0, -5}} << 10 << 0.0 << 0;
    // Twelve days past due exceeds 10 grace days, so the whole 1234.5 is overdue, dating back 12
    // days.
    QTest::newRow("past the grace days") << QList<QList<double>>{{1234.5, 0, -12}} << 10 << 1234.5 << 12;
    // The credit of 1000 clears the past-due 1000. The 800 falls due in 20 days, so nothing is
    // overdue.
    QTest::newRow("later debt is not overdue") << QList<QList<double>>{{1000, 0, -40}, {800, 0, 20}, {0, 1000, -1}} << 0 << 0.0 << 0;
}

void TestCart::overdueWarning()
{
    QFETCH(QList<QList<double>>, movements);
    QFETCH(int, graceDays);
    QFETCH(double, overdue);
    QFETCH(int, oldestDays);
    // A static counter gives each data row a new account from 9001 up, so one row's movements
    // never count in another's.
    static int nextAccount = 9000;
    const int account = ++nextAccount;
    // The account's due_check_days is the row's grace days.
    m_db->change(QStringLiteral("INSERT INTO accounts (id, code, name, search_key, due_check_days, rep_id) VALUES (?, ?, ?, ?, ?, 1)"),
                 {account, QStringLiteral("T.%1").arg(account), QStringLiteral("DENEME %1").arg(account),
                  QStringLiteral("DENEME"), graceDays});
    const QDate today = QDate::currentDate();
    for (const QList<double> &m : movements) {
        // Each movement is dated 30 days before its due date. A positive debit makes it an invoice
        // movement; otherwise it is a collection.
        const QDate due = today.addDays(int(m[2]));
        m_db->change(QStringLiteral("INSERT INTO account_movements (account_id, moved_at, kind, debit, credit, due_date) "
                                    "VALUES (?, ?, ?, ?, ?, ?)"),
                     {account, isoDateTime(QDateTime(due.addDays(-30), QTime(10, 0))),
                      m[0] > 0 ? kMovementInvoice : kMovementCollection, m[0], m[1], isoDate(due)});
    }
    // Signs the reader in for the new account before asking for its warning.
    test::signInForAccount(*m_reader, *m_db, account);
    const QString warning = TServerMethods1Client(m_reader.get()).CariVadeGunGecmismiBul(account);
    // With nothing overdue the warning must be empty, and the amount checks are skipped.
    if (overdue == 0) {
        QCOMPARE(warning, QString());
        return;
    }
    // The warning must show the overdue sum in the Turkish money format followed by " TL". It must
    // also show the oldest overdue day count followed by the word the test expects.
    QVERIFY2(warning.contains(formatNumber(overdue, kTutarBicimi, QLocale(QLocale::Turkish, QLocale::Turkey)) + QStringLiteral(" TL")),
             qPrintable(warning));
    QVERIFY2(warning.contains(QStringLiteral(" %1 gün").arg(oldestDays)), qPrintable(warning));
}

QTEST_GUILESS_MAIN(TestCart)
#include "tst_cart.moc"
