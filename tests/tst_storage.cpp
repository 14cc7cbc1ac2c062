// The server's data layer without the network: Turkish folding, pricing, the search over a
// small hand-made catalogue, the storage layer's transactions and connections, the admin
// pieces, and the consistency of the generated demo data.
#include "admin.h"
#include "seed/demodata.h"
#include "storage/database.h"
#include "storage/pricing.h"
#include "storage/passwords.h"
#include "storage/schema.h"
#include "storage/search.h"

#include "common/formats.h"
#include "common/turkish.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <set>
#include <random>
#include <thread>

using namespace vexor;

namespace {

// Runs the storage layer's functions straight against SQLite files in a temporary directory, with
// no server in between. initTestCase builds two shared databases once: a seeded demo with 2000
// stocks and 12 accounts, and the six-stock catalogue from fillCatalogue. Most tests read these,
// and the tests that need another schema, renumbered ranks or a clean slate make their own files
// beside them. Pricing is checked against decimalStockPrice, a double-based reference, and search
// is checked against hand-known ids or a LIKE scan of stock_search. The thread tests count
// QSqlDatabase connection names to see connections appear and go. The fixed kToday keeps the
// seeded dates, and so the whole demo, the same on every run.
const QDate kToday(2026, 3, 14);

// Builds the options for the demo every seed test reads: 2000 stocks, 12 accounts, dated on
// kToday. The default seed 7 is the one m_demo uses, so seedIsDeterministic reseeds with it to get
// identical data and with 8 to get different data.
DemoOptions smallDemo(quint64 seed = 7)
{
    DemoOptions o;
    o.stocks = 2000;
    o.accounts = 12;
    o.seed = seed;
    o.today = kToday;
    return o;
}

// Runs a one-value query and returns it as an int. When scalar yields no value at all, value_or
// makes the count 0 rather than throwing.
int count(Database &db, const QString &sql, std::initializer_list<QVariant> params = {})
{
    return db.scalar(sql, params).value_or(0).toInt();
}

// A catalogue small enough to know every answer. Stock 6 is inactive.
void fillCatalogue(Database &db)
{
    // Reference rows for the stocks below. Group 1 (FREN SİSTEMİ) is the parent of groups 2 and 7,
    // group 3 of group 4, and group 5 of group 6. The three users keep clear passwords '1234' of
    // kinds 3, 1 and 0, which upgradeHashesClearPasswords and adminCommands rely on.
    db.execScript({
        QStringLiteral("INSERT INTO brands (id, name) VALUES (1, 'KORVAN'), (2, 'TEKSA'), (3, 'DURMAX')"),
        QStringLiteral("INSERT INTO departments (id, name) VALUES (1, 'OTOMOBİL')"),
        QStringLiteral("INSERT INTO product_groups (id, parent_id, name) VALUES (1, NULL, 'FREN SİSTEMİ'), (2, 1, 'FREN BALATASI'), "
                       "(3, NULL, 'SÜSPANSİYON'), (4, 3, 'AMORTİSÖR'), (5, NULL, 'KAPORTA'), (6, 5, 'DİKİZ AYNASI'), (7, 1, 'FREN DİSKİ')"),
        QStringLiteral("INSERT INTO representatives (id, code, name) VALUES (1, 'T01', 'MERT AKSOY'), (2, 'T02', 'SELİN KAYA')"),
        QStringLiteral("INSERT INTO accounts (id, code, name, search_key, rep_id) VALUES (1, '120.01.0001', 'ASLAN OTO', 'ASLAN OTO', 1)"),
        QStringLiteral("INSERT INTO users (id, name, password, kind, account_id, rep_id, created_at) VALUES "
                       "(1, 'BAYI', '1234', 3, 1, NULL, '2026-01-01T09:00:00'), (2, 'TEMSILCI', '1234', 1, NULL, 1, '2026-01-01T09:00:00'), "
                       "(3, 'BAYI0', '1234', 0, 1, NULL, '2026-01-01T09:00:00')"),
    });
    // One stocks row in literal form: text columns as UTF-8 C strings, brand and group as ids into
    // the rows above, active as 0 or 1.
    struct Stock
    {
        int id;
        const char *code, *barcode, *maker, *oem, *oem1, *name, *other, *model;
        int brand, group, active;
    };
    // Ids skip 4. Stock 5's code KRV-100011 starts with stock 1's whole code KRV-10001, and stock
    // 2's oem1 1K0698151B shares its first nine characters with stock 1's OEM. The search rows
    // about exact codes and cross references depend on both.
    const Stock stocks[] = {
        {1, "KRV-10001", "8690000000011", "KV 1234.56", "1K0 698 151 A", "", "FREN BALATASI ÖN TAVRA MİRA 1.4", "BRAKE PAD SET FRONT",
         "TAVRA MİRA 1.4 (2008-2014)", 1, 2, 1},
        {2, "TKS-20002", "8690000000028", "TX 2000.01", "7701 208 265", "1K0698151B", "FREN DİSKİ ARKA DORVA LİNA 1.6",
         "BRAKE DISC REAR", "DORVA LİNA 1.6 (2010-)", 2, 7, 1},
        {3, "DRM-30003", "8690000000035", "DM 3000.02", "58101-2SA70", "", "AMORTİSÖR ÖN SAĞ KESTRA VİRA 1.3 D",
         "SHOCK ABSORBER FRONT RIGHT", "KESTRA VİRA 1.3 D (2012-2018)", 3, 4, 1},
        {5, "KRV-100011", "8690000000059", "KV 5555.00", "34 11 6 761 280", "", "AKS KAFASI DIŞ MERLON RİVA 2.0",
         "CV JOINT OUTER", "MERLON RİVA 2.0 (2015-)", 1, 4, 1},
        {6, "TKS-60006", "8690000000066", "TX 6000.06", "96 123 456 80", "", "FREN BALATASI ARKA SELVİN ARTA 1.2",
         "BRAKE PAD SET REAR", "SELVİN ARTA 1.2 (2011-)", 2, 2, 0},
        {7, "DRM-70007", "8690000000073", "DM 7000.07", "46 553 120", "", "İÇ DİKİZ AYNASI AVESTA KORAL", "INTERIOR MIRROR",
         "AVESTA KORAL (2014-)", 3, 6, 1},
    };
    for (const Stock &s : stocks) {
        // Every value is bound. barcode_no takes the stock id and sort_key takes the
        // Turkish-folded name, which is the key search orders by. Department, VAT 18, list price
        // 100 and status 1 are the same for every stock.
        db.change(QStringLiteral("INSERT INTO stocks (id, code, barcode, barcode_no, maker_code, oem_no, oem1, name, other_name, sort_key, "
                                 "brand_id, model, group_id, department_id, vat_rate, list_price, status, active) "
                                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 18, 100, 1, ?)"),
                  {s.id, QString::fromUtf8(s.code), QString::fromUtf8(s.barcode), s.id, QString::fromUtf8(s.maker),
                   QString::fromUtf8(s.oem), QString::fromUtf8(s.oem1), QString::fromUtf8(s.name), QString::fromUtf8(s.other),
                   foldTurkish(QString::fromUtf8(s.name)), s.brand, QString::fromUtf8(s.model), s.group, s.active});
    }
    // Builds stock_search from the rows just written, so it must come after the last insert. The
    // search tests read only what this index holds.
    rebuildSearchIndex(db);
}

// Reads one value as bytes, used for banner images. When there is no value, the result is an empty
// QByteArray.
QByteArray bytesOf(Database &db, const QString &sql, std::initializer_list<QVariant> params = {})
{
    return db.scalar(sql, params).value_or(QVariant()).toByteArray();
}

} // namespace

// QtTest runs the private slots one after another in the order declared here. Tests that write
// settings or banners into m_catalogue share it with those that follow, which is why search checks
// after every row that the catalogue still has six stocks.
class TestStorage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void folding_data();
    void folding();
    void stockPrices_data();
    void stockPrices();
    void exactPricingRoundsLikeDecimalPricing_data();
    void exactPricingRoundsLikeDecimalPricing();
    void exactPricingOverManyPrices();
    void lineAmounts_data();
    void lineAmounts();

    void search_data();
    void search();
    void searchCapAndOrder();
    void prefixSearchFindsWhatAScanFinds_data();
    void prefixSearchFindsWhatAScanFinds();
    void indexingOneStockKeepsTheOrder();
    void stockRowsFollowRenamedReferenceNames();

    void transactionsRollBackOnException();
    void nestedTransactionsAreSavepoints();
    void valuesAreBoundNeverSpliced();
    void everyThreadHasItsOwnConnection();
    void databaseGoesWhileItsThreadsWait();
    void otherSchemaVersionsAreRefused();
    void upgradeHashesClearPasswords();
    void upgradeRebuildsTheSearchIndex_data();
    void upgradeRebuildsTheSearchIndex();
    void adminCommands();

    void seedHasIntegrity();
    void seedCoversEveryEntity();
    void seedHasAYearOfBusinessPerAccount();
    void seedInvoicesAddUp();
    void seedDeliveriesMatchOrdersAndInvoices();
    void seedStatusesMatchDeliveries();
    void seedStatementIsMadeOfTheDocuments();
    void seedCartsHaveTheAccountsPrices();
    void seedDemoUsers();
    void seedPicturesAndBanners();
    void seedSearchIndexIsCurrent();
    void seedIsDeterministic();

private:
    // Owns the temporary directory that holds every database file of the run; it goes away when
    // the test object is destroyed.
    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_demo;
    std::shared_ptr<Database> m_catalogue;
    // What seedDemoData reported for m_demo. seedCoversEveryEntity checks its counts, and
    // seedDemoUsers and seedIsDeterministic read its printed users.
    DemoSummary m_summary;
};

void TestStorage::initTestCase()
{
    // Set before any test runs, so every text formatted through the default QLocale uses Turkish
    // conventions.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Without a usable directory none of the file paths below would work, so the whole run stops
    // here.
    QVERIFY(m_dir.isValid());
    m_demo = Database::create(m_dir.filePath(QStringLiteral("demo.db")));
    // Seeding needs an empty database, so it runs once, right after create; seedIsDeterministic
    // shows a second seed into the same file throws.
    m_summary = seedDemoData(*m_demo, smallDemo());
    m_catalogue = Database::create(m_dir.filePath(QStringLiteral("catalogue.db")));
    fillCatalogue(*m_catalogue);
}

void TestStorage::folding_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("folded");
    // Each row pairs typed text with the fully folded form: Turkish letters lose their marks and
    // everything is capitalised.
    QTest::newRow("small Turkish letters") << QStringLiteral("ğüşöçı") << QStringLiteral("GUSOCI");
    QTest::newRow("capital Turkish letters") << QStringLiteral("ĞÜŞİÖÇ") << QStringLiteral("GUSIOC");
    QTest::newRow("dotted i becomes I, not İ") << QStringLiteral("istanbul") << QStringLiteral("ISTANBUL");
    QTest::newRow("capital dotted İ") << QStringLiteral("İstanbul") << QStringLiteral("ISTANBUL");
    QTest::newRow("dotless ı") << QStringLiteral("ılık") << QStringLiteral("ILIK");
    QTest::newRow("a part name") << QStringLiteral("Fren balatası ön") << QStringLiteral("FREN BALATASI ON");
    QTest::newRow("codes keep their separators") << QStringLiteral("1k0-698 151a") << QStringLiteral("1K0-698 151A");
    QTest::newRow("other letters are only capitalised") << QStringLiteral("âlâ") << QStringLiteral("ÂLÂ");
    QTest::newRow("empty") << QString() << QString();
}

void TestStorage::folding()
{
    QFETCH(QString, typed);
    QFETCH(QString, folded);
    QCOMPARE(foldTurkish(typed), folded);
    // The per-key form maps the Turkish letters only; the box capitalises the rest.
    QString keyByKey;
    for (const QChar c : typed)
        keyByKey += foldTurkishLetter(c);
    QCOMPARE(keyByKey.toUpper(), folded);
}

void TestStorage::stockPrices_data()
{
    // The inputs are the five columns up to rates. The expected outputs follow: the price charged
    // before discounts, the rates after clamping (ind), the net, the net with VAT, the discount
    // text, the combined rate and the campaign flag.
    QTest::addColumn<double>("listPrice");
    QTest::addColumn<double>("campaignPrice");
    QTest::addColumn<bool>("onCampaign");
    QTest::addColumn<double>("vat");
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<double>("price");
    QTest::addColumn<QList<double>>("ind");
    QTest::addColumn<double>("net");
    QTest::addColumn<double>("withVat");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("combined");
    QTest::addColumn<bool>("campaign");

    using L = QList<double>;
    const L none{0, 0, 0, 0};
    QTest::newRow("no discount") << 100.0 << 0.0 << false << 18.0 << none << 100.0 << none << 100.0 << 118.0
                                 << QStringLiteral("0") << 0.0 << false;
    // 100 less 10 % is 90, less 5 % of that is 85.5; with VAT 85.5 × 1.18 = 100.89. The combined
    // rate is 1 − 0.90 × 0.95 = 14.5 %.
    QTest::newRow("successive 10+5") << 100.0 << 0.0 << false << 18.0 << L{10, 5, 0, 0} << 100.0 << L{10, 5, 0, 0} << 85.5
                                     << 100.89 << QStringLiteral("10+5") << 14.5 << false;
    // 1000 → 900 → 855 → 837.9 → 829.521, rounded only at the end to 829.52; 829.52 × 1.18 =
    // 978.8336 → 978.83. Combined 1 − 0.829521 = 17.0479 % → 17.05.
    QTest::newRow("four rates, rounded once at the end")
        << 1000.0 << 0.0 << false << 18.0 << L{10, 5, 2, 1} << 1000.0 << L{10, 5, 2, 1} << 829.52 << 978.83
        << QStringLiteral("10+5+2+1") << 17.05 << false;
    // 200 less 12.5 % = 175; 175 × 1.18 = 206.5.
    QTest::newRow("decimal rate written with a comma") << 200.0 << 0.0 << false << 18.0 << L{12.5, 0, 0, 0} << 200.0
                                                       << L{12.5, 0, 0, 0} << 175.0 << 206.5 << QStringLiteral("12,5") << 12.5
                                                       << false;
    // The double nearest 1.005 lies just below it, so rounding the binary value would give 1.00;
    // the expected 1.01 shows the half is taken on the written decimal.
    QTest::newRow("halves round away from zero on the decimal value")
        << 1.005 << 0.0 << false << 0.0 << none << 1.01 << none << 1.01 << 1.01 << QStringLiteral("0") << 0.0 << false;
    // 0 and −5 both end up as 0 in ind and leave the price alone; only 10 % applies: 90, and 90 ×
    // 1.18 = 106.2.
    QTest::newRow("zero and negative rates are skipped") << 100.0 << 0.0 << false << 18.0 << L{0, -5, 10, 0} << 100.0
                                                         << L{0, 0, 10, 0} << 90.0 << 106.2 << QStringLiteral("10") << 10.0
                                                         << false;
    // 150 is clamped to 100, so the whole price goes and both net and VAT-included are 0.
    QTest::newRow("a rate above 100 counts as 100") << 100.0 << 0.0 << false << 18.0 << L{150, 0, 0, 0} << 100.0
                                                    << L{100, 0, 0, 0} << 0.0 << 0.0 << QStringLiteral("100") << 100.0 << false;
    // A positive campaign price on a campaign stock replaces the list price and clears the rates,
    // so the account's 10+5 does not apply: 80 × 1.18 = 94.4, text NET.
    QTest::newRow("campaign price is net") << 100.0 << 80.0 << true << 18.0 << L{10, 5, 0, 0} << 80.0 << none << 80.0 << 94.4
                                           << QStringLiteral("NET") << 0.0 << true;
    QTest::newRow("account outside campaigns pays list less discounts")
        << 100.0 << 80.0 << false << 18.0 << L{10, 5, 0, 0} << 100.0 << L{10, 5, 0, 0} << 85.5 << 100.89
        << QStringLiteral("10+5") << 14.5 << false;
    // The campaign flag alone is not enough: with a campaign price of 0 the stock is priced from
    // the list with discounts and campaign comes back false.
    QTest::newRow("a campaign without a price is none") << 100.0 << 0.0 << true << 18.0 << L{10, 0, 0, 0} << 100.0
                                                        << L{10, 0, 0, 0} << 90.0 << 106.2 << QStringLiteral("10") << 10.0
                                                        << false;
    QTest::newRow("VAT 8") << 50.0 << 0.0 << false << 8.0 << none << 50.0 << none << 50.0 << 54.0 << QStringLiteral("0")
                           << 0.0 << false;
}

void TestStorage::stockPrices()
{
    QFETCH(double, listPrice);
    QFETCH(double, campaignPrice);
    QFETCH(bool, onCampaign);
    QFETCH(double, vat);
    QFETCH(QList<double>, rates);
    QFETCH(double, price);
    QFETCH(QList<double>, ind);
    QFETCH(double, net);
    QFETCH(double, withVat);
    QFETCH(QString, text);
    QFETCH(double, combined);
    QFETCH(bool, campaign);

    // Discounts holds exactly four rates, filled from the four-element row list.
    Discounts d;
    for (int i = 0; i < 4; ++i)
        d.rates[size_t(i)] = rates[i];
    const StockPrice p = stockPrice(listPrice, campaignPrice, onCampaign, vat, d);
    QCOMPARE(p.price, price);
    for (int i = 0; i < 4; ++i)
        QCOMPARE(p.discounts.rates[size_t(i)], ind[i]);
    QCOMPARE(p.netPrice, net);
    QCOMPARE(p.vatIncluded, withVat);
    QCOMPARE(p.discountText, text);
    QCOMPARE(p.combinedRate, combined);
    QCOMPARE(p.campaign, campaign);
    // The campaign price is reported only when the campaign applies; otherwise it is 0 whatever
    // was passed in.
    QCOMPARE(p.campaignPrice, campaign ? campaignPrice : 0.0);
    // The list price always comes back rounded to two decimals, campaign or not.
    QCOMPARE(p.listPrice, roundHalfAwayFromZero(listPrice, 2));
}

namespace {

// The stock list prices as they were worked out before whole-kuruş arithmetic: in doubles,
// each result rounded on its decimal digits. The exact arithmetic must agree with it.
StockPrice decimalStockPrice(double listPrice, double campaignPrice, bool onCampaign, double vat, const Discounts &discounts)
{
    StockPrice p;
    p.listPrice = roundHalfAwayFromZero(listPrice, 2);
    // A campaign counts only when it is flagged and has a positive price, the same rule the
    // "campaign without a price" row expects.
    p.campaign = onCampaign && campaignPrice > 0;
    p.campaignPrice = p.campaign ? roundHalfAwayFromZero(campaignPrice, 2) : 0;
    p.price = p.campaign ? p.campaignPrice : p.listPrice;
    // On a campaign the rates are left as Discounts constructs them; otherwise each is clamped, so
    // negatives become 0 and anything above 100 becomes 100.
    if (!p.campaign) {
        for (size_t i = 0; i < 4; ++i)
            p.discounts.rates[i] = discounts.rates[i] > 0 ? std::min(discounts.rates[i], 100.0) : 0;
    }
    double net = p.price;
    // Each rate comes off what the previous ones left. For 100 with 10 and 5: 100 − 10 = 90, then
    // 90 − 4.5 = 85.5. A zero rate changes nothing.
    for (double rate : p.discounts.rates)
        net -= net * rate / 100;
    // Rounded once, after all four rates, not after each.
    p.netPrice = roundHalfAwayFromZero(net, 2);
    // VAT is charged on the already rounded net and rounded again: 85.5 × 1.18 = 100.89.
    p.vatIncluded = roundHalfAwayFromZero(p.netPrice * (1 + vat / 100), 2);
    return p;
}

QString describePrice(double list, double campaign, bool onCampaign, double vat, const Discounts &d)
{
    // Prices are printed with 17 significant digits so a failure message shows the exact double
    // that went in.
    return QStringLiteral("list %1 campaign %2 (%3) VAT %4 rates %5 %6 %7 %8")
        .arg(list, 0, 'g', 17).arg(campaign, 0, 'g', 17).arg(onCampaign).arg(vat)
        .arg(d.rates[0]).arg(d.rates[1]).arg(d.rates[2]).arg(d.rates[3]);
}

// Compares every field the reference sets. The discount text and combined rate are left out
// because decimalStockPrice never fills them. A failing QVERIFY2 returns only from this helper, so
// callers check QTest::currentTestFailed afterwards.
void compareWithDecimalPricing(double list, double campaign, bool onCampaign, double vat, const Discounts &d)
{
    const StockPrice exact = stockPrice(list, campaign, onCampaign, vat, d);
    const StockPrice decimal = decimalStockPrice(list, campaign, onCampaign, vat, d);
    const QString what = describePrice(list, campaign, onCampaign, vat, d);
    QVERIFY2(exact.price == decimal.price, qPrintable(what));
    QVERIFY2(exact.listPrice == decimal.listPrice, qPrintable(what));
    QVERIFY2(exact.campaignPrice == decimal.campaignPrice, qPrintable(what));
    QVERIFY2(exact.netPrice == decimal.netPrice,
             qPrintable(what + QStringLiteral(": net %1, decimal %2").arg(exact.netPrice, 0, 'f', 4).arg(decimal.netPrice, 0, 'f', 4)));
    QVERIFY2(exact.vatIncluded == decimal.vatIncluded,
             qPrintable(what + QStringLiteral(": with VAT %1, decimal %2").arg(exact.vatIncluded, 0, 'f', 4).arg(decimal.vatIncluded, 0, 'f', 4)));
    QVERIFY2(exact.discounts == decimal.discounts, qPrintable(what));
}

} // namespace

void TestStorage::exactPricingRoundsLikeDecimalPricing_data()
{
    QTest::addColumn<double>("listPrice");
    QTest::addColumn<double>("campaignPrice");
    QTest::addColumn<bool>("onCampaign");
    QTest::addColumn<double>("vat");
    QTest::addColumn<QList<double>>("rates");

    using L = QList<double>;
    // 10.10 less 5 % is exactly 9.595 in decimals, a half kuruş that must round up to 9.60 even
    // where the double product falls just below.
    QTest::newRow("net lands on a half kuruş: 10.10 less 5 %") << 10.10 << 0.0 << false << 18.0 << L{5, 0, 0, 0};
    // Half of one kuruş is 0.005, which rounds away from zero to 0.01.
    QTest::newRow("one kuruş less half") << 0.01 << 0.0 << false << 18.0 << L{50, 0, 0, 0};
    QTest::newRow("three kuruş less half") << 0.03 << 0.0 << false << 0.0 << L{50, 0, 0, 0};
    // 0.25 × 1.18 = 0.295, a half on the VAT step, giving 0.30.
    QTest::newRow("VAT lands on a half kuruş") << 0.25 << 0.0 << false << 18.0 << L{0, 0, 0, 0};
    // 0.50 × 1.01 = 0.505, which gives 0.51.
    QTest::newRow("VAT 1 % of a half lira") << 0.50 << 0.0 << false << 1.0 << L{0, 0, 0, 0};
    QTest::newRow("VAT 8 on 10.05") << 10.05 << 0.0 << false << 8.0 << L{0, 0, 0, 0};
    QTest::newRow("four successive rates") << 1234.56 << 0.0 << false << 20.0 << L{12.5, 7.25, 3.33, 0.01};
    QTest::newRow("a third off a third") << 33.33 << 0.0 << false << 18.0 << L{33.33, 33.33, 0, 0};
    QTest::newRow("rates that are halves") << 19.99 << 0.0 << false << 18.0 << L{2.5, 2.5, 2.5, 2.5};
    // The first rate takes the whole price, so the second has nothing left to take and net stays
    // 0.
    QTest::newRow("whole price taken off") << 100.0 << 0.0 << false << 18.0 << L{100, 10, 0, 0};
    // −3 is skipped and 150 counts as 100, so the net is 0.
    QTest::newRow("rate above 100 and below 0") << 50.0 << 0.0 << false << 18.0 << L{-3, 150, 0, 0};
    // The list price 2.675 is itself rounded first, to 2.68; 10 % off that is 2.412, which gives
    // 2.41.
    QTest::newRow("a price with three decimals") << 2.675 << 0.0 << false << 18.0 << L{10, 0, 0, 0};
    QTest::newRow("a price of a half kuruş") << 1.005 << 0.0 << false << 0.0 << L{0, 0, 0, 0};
    QTest::newRow("a rate with three decimals") << 100.0 << 0.0 << false << 18.0 << L{12.345, 0, 0, 0};
    QTest::newRow("VAT with three decimals") << 100.0 << 0.0 << false << 18.125 << L{0, 0, 0, 0};
    QTest::newRow("a large price") << 9999999999.99 << 0.0 << false << 20.0 << L{10, 5, 2, 1};
    QTest::newRow("nothing costs nothing") << 0.0 << 0.0 << false << 18.0 << L{10, 0, 0, 0};
    // 0.25 on a campaign replaces the list price and drops the rates; its VAT 0.295 rounds to
    // 0.30.
    QTest::newRow("campaign price with VAT on a half") << 100.0 << 0.25 << true << 18.0 << L{10, 5, 0, 0};
    QTest::newRow("campaign of three decimals") << 100.0 << 80.005 << true << 18.0 << L{0, 0, 0, 0};
    // The campaign price 8.0 is ignored because the account is outside campaigns; this row must
    // price like the first one.
    QTest::newRow("account outside the campaign") << 10.10 << 8.0 << false << 18.0 << L{5, 0, 0, 0};
}

void TestStorage::exactPricingRoundsLikeDecimalPricing()
{
    QFETCH(double, listPrice);
    QFETCH(double, campaignPrice);
    QFETCH(bool, onCampaign);
    QFETCH(double, vat);
    QFETCH(QList<double>, rates);
    Discounts d;
    for (int i = 0; i < 4; ++i)
        d.rates[size_t(i)] = rates[i];
    compareWithDecimalPricing(listPrice, campaignPrice, onCampaign, vat, d);
    // The helper has already reported the mismatch; comparing the prepared form as well would only
    // add noise.
    if (QTest::currentTestFailed())
        return;
    // A list prepared once for many stocks prices them as the one-off call does.
    const PreparedDiscounts prepared(d);
    const StockPrice once = stockPrice(listPrice, campaignPrice, onCampaign, vat, d);
    const StockPrice many = stockPrice(listPrice, campaignPrice, onCampaign, vat, prepared);
    QCOMPARE(many.netPrice, once.netPrice);
    QCOMPARE(many.vatIncluded, once.vatIncluded);
    QCOMPARE(many.discountText, once.discountText);
    QCOMPARE(many.combinedRate, once.combinedRate);
}

void TestStorage::exactPricingOverManyPrices()
{
    // Prices of every size in kuruş with the rates and VAT rates accounts and stocks have.
    const double rates[] = {0, 1, 2.5, 3.33, 5, 7.5, 10, 12.5, 15, 17.25, 20, 25, 33.33, 40, 50, 66.67, 99.99};
    const double vats[] = {0, 1, 8, 10, 18, 20};
    // A fixed seed makes every run draw the same 200000 cases, so a failing one can be run again.
    std::mt19937 rng(20261212);
    for (int i = 0; i < 200000; ++i) {
        // One draw in four is under 1000 kuruş, at most 9.99; the rest go up to 99999999 kuruş,
        // 999999.99. The condition and the value are separate draws.
        const qint64 kurus = qint64(rng() % 4 == 0 ? rng() % 1000 : rng() % 100000000);
        Discounts d;
        // Between none and all four rates are set; the rest stay as Discounts constructs them.
        const int count = int(rng() % 5);
        for (int r = 0; r < count; ++r)
            d.rates[size_t(r)] = rates[rng() % std::size(rates)];
        const bool campaign = rng() % 8 == 0;
        // Prices are whole kuruş divided by 100, the nearest doubles to two-decimal amounts. A
        // campaign price is half the kuruş by integer division, so it stays whole kuruş too.
        compareWithDecimalPricing(double(kurus) / 100, campaign ? double(kurus / 2) / 100 : 0.0, campaign, vats[rng() % std::size(vats)], d);
        // Stops at the first mismatch, whose message already names its inputs.
        if (QTest::currentTestFailed())
            return;
    }
}

void TestStorage::lineAmounts_data()
{
    QTest::addColumn<double>("quantity");
    QTest::addColumn<double>("unitPrice");
    QTest::addColumn<QList<double>>("rates");
    QTest::addColumn<double>("vatRate");
    QTest::addColumn<QList<double>>("expected"); // amount, discount, net, vat, total, net unit price

    using L = QList<double>;
    // 3 × 10.09 = 30.27. The discount of 3.027 is taken on the line amount and rounds to 3.03,
    // leaving 27.24; VAT 4.9032 → 4.90; total 32.14; net unit price 27.24 / 3 = 9.08.
    QTest::newRow("discount on the line amount") << 3.0 << 10.09 << L{10, 0, 0, 0} << 18.0
                                                 << L{30.27, 3.03, 27.24, 4.90, 32.14, 9.08};
    // 200 less 10 % is 180, less 5 % is 171, a discount of 29; VAT 171 × 0.18 = 30.78; total
    // 201.78; per unit 85.5.
    QTest::newRow("two rates") << 2.0 << 100.0 << L{10, 5, 0, 0} << 18.0 << L{200, 29, 171, 30.78, 201.78, 85.5};
    // 7 × 1.15 in doubles is a hair below 8.05; the amount must still be 8.05, VAT 1.61 and total
    // 9.66.
    QTest::newRow("binary noise does not lose a cent") << 7.0 << 1.15 << L{0, 0, 0, 0} << 20.0
                                                       << L{8.05, 0, 8.05, 1.61, 9.66, 1.15};
    // With no quantity every amount is 0, the net unit price included.
    QTest::newRow("no quantity, no unit price") << 0.0 << 50.0 << L{10, 0, 0, 0} << 18.0 << L{0, 0, 0, 0, 0, 0};
}

void TestStorage::lineAmounts()
{
    QFETCH(double, quantity);
    QFETCH(double, unitPrice);
    QFETCH(QList<double>, rates);
    QFETCH(double, vatRate);
    QFETCH(QList<double>, expected);
    Discounts d;
    for (int i = 0; i < 4; ++i)
        d.rates[size_t(i)] = rates[i];
    const LineAmounts a = vexor::lineAmounts(quantity, unitPrice, d, vatRate);
    QCOMPARE(a.amount, expected[0]);
    QCOMPARE(a.discount, expected[1]);
    QCOMPARE(a.net, expected[2]);
    QCOMPARE(a.vat, expected[3]);
    QCOMPARE(a.total, expected[4]);
    QCOMPARE(a.netUnitPrice, expected[5]);
}

void TestStorage::search_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("scope");
    QTest::addColumn<QList<int>>("ids");

    using L = QList<int>;
    const int all = int(SearchScope::All), codes = int(SearchScope::Codes), names = int(SearchScope::Names);
    // FREN is in the names of stocks 1, 2 and 6, but 6 is inactive. 1 comes before 2 because "FREN
    // BALATASI" sorts before "FREN DISKI".
    QTest::newRow("a word, by name; inactive stocks never") << QStringLiteral("fren") << all << L{1, 2};
    QTest::newRow("every word must match") << QStringLiteral("FREN BALATASI") << all << L{1};
    QTest::newRow("Turkish letters typed") << QStringLiteral("balatası") << all << L{1};
    QTest::newRow("folded as the box folds") << QStringLiteral("BALATASİ") << all << L{1};
    // ALATASI lies inside BALATASI, not at a word start, so nothing matches.
    QTest::newRow("word starts only") << QStringLiteral("ALATASI") << all << L{};
    // ÖN folds to ON and matches stocks 3 and 1. Stock 5's MERLON holds ON only inside a word.
    // Stock 3 comes first because AMORTISOR sorts before FREN.
    QTest::newRow("two-letter word, two stocks by name") << QStringLiteral("ön") << all << L{3, 1};
    // ıç folds to IC and dikiz to DIKIZ, meeting İÇ DİKİZ in stock 7 however the i was typed.
    QTest::newRow("dotless and dotted i") << QStringLiteral("ıç dikiz") << all << L{7};
    QTest::newRow("OEM in its parts") << QStringLiteral("1K0 698 151 A") << all << L{1};
    QTest::newRow("OEM without separators") << QStringLiteral("1k0698151a") << all << L{1};
    QTest::newRow("OEM with other separators") << QStringLiteral("1K0-698151A") << all << L{1};
    // Stock 1's OEM and stock 2's oem1, with separators removed, both begin with 1K0698151, so a
    // prefix finds both.
    QTest::newRow("OEM prefix finds cross references") << QStringLiteral("1K0698151") << all << L{1, 2};
    QTest::newRow("OEM with blanks") << QStringLiteral("7701 208 265") << all << L{2};
    // KRV-10001 is stock 1's whole code, so stock 1 comes first. Stock 5's KRV-100011 only begins
    // with it and follows.
    QTest::newRow("exact code first, then by name") << QStringLiteral("KRV-10001") << all << L{1, 5};
    // No code is exactly KRV-1000, so both stocks that start with it are ordered by name: AKS
    // KAFASI (5) before FREN (1).
    QTest::newRow("code prefix, by name") << QStringLiteral("krv-1000") << all << L{5, 1};
    QTest::newRow("barcode") << QStringLiteral("8690000000011") << all << L{1};
    QTest::newRow("manufacturer code") << QStringLiteral("KV 1234") << all << L{1};
    QTest::newRow("other name") << QStringLiteral("brake pad") << all << L{1};
    // KORVAN is the brand of stocks 1 and 5; the order is by name, as in the row above.
    QTest::newRow("brand") << QStringLiteral("korvan") << all << L{5, 1};
    QTest::newRow("vehicle model") << QStringLiteral("TAVRA MIRA") << all << L{1};
    QTest::newRow("codes only: names do not count") << QStringLiteral("fren") << codes << L{};
    // 58101 is the start of stock 3's OEM 58101-2SA70, which still counts when only codes are
    // searched.
    QTest::newRow("codes only: OEM") << QStringLiteral("58101") << codes << L{3};
    QTest::newRow("names only: codes do not count") << QStringLiteral("1K0") << names << L{};
    // DURMAX is the brand of stocks 3 and 7; AMORTISOR sorts before IC.
    QTest::newRow("names only: brand") << QStringLiteral("DURMAX") << names << L{3, 7};
    // These rows hold SQL quoting, comments and LIKE wildcards; they must find nothing and, by the
    // count check in search, change nothing.
    QTest::newRow("SQL comment and quote") << QStringLiteral("' OR 1=1 --") << all << L{};
    QTest::newRow("statement injection") << QStringLiteral("x'; DELETE FROM stocks; --") << all << L{};
    QTest::newRow("LIKE wildcards") << QStringLiteral("%_%") << all << L{};
    QTest::newRow("a lone quote") << QStringLiteral("\"") << all << L{};
    // OR and NOT are ordinary words that every match must contain, and no stock has a word
    // starting with them.
    QTest::newRow("FTS operators are words: OR") << QStringLiteral("fren OR amortisor") << all << L{};
    QTest::newRow("FTS operators are words: NOT") << QStringLiteral("fren NOT disk") << all << L{};
    QTest::newRow("FTS syntax characters") << QStringLiteral("fren* ^disk: NEAR(a b) {codes}") << all << L{};
    // The minus separates words and does not exclude: FREN and DISK together match only stock 2.
    QTest::newRow("minus is a separator") << QStringLiteral("fren -disk") << all << L{2};
    // Only separators and asterisks, so no word is left to search for and the result is empty.
    QTest::newRow("nothing to look for") << QStringLiteral("  -- ** ") << all << L{};
    QTest::newRow("empty") << QString() << all << L{};
    QTest::newRow("10,000 letters") << QString(10000, QLatin1Char('A')) << all << L{};
    // QString::fromUtf8 turns the broken byte sequences into replacement characters; the word fren
    // among them still finds 1 and 2.
    QTest::newRow("undecodable bytes") << QString::fromUtf8("\xff\xfe fren \xc3") << all << L{1, 2};
}

void TestStorage::search()
{
    QFETCH(QString, text);
    QFETCH(int, scope);
    QFETCH(QList<int>, ids);
    const std::vector<int> found = findStocks(*m_catalogue, text, SearchScope(scope));
    QCOMPARE(QList<int>(found.begin(), found.end()), ids);
    // The catalogue still has its six stocks after every row, so no searched text ever ran as a
    // statement.
    QCOMPARE(count(*m_catalogue, QStringLiteral("SELECT COUNT(*) FROM stocks")), 6);
}

void TestStorage::searchCapAndOrder()
{
    // Every barcode starts with 869, so this matches all 2,000 stocks.
    const std::vector<int> all = findStocks(*m_demo, u"869");
    // More stocks match than the cap allows; the result stops at exactly kSearchCap.
    QCOMPARE(int(all.size()), kSearchCap);
    // Stocks with a code that is 869 as a whole would come first (there is none); the rest
    // follow by folded name, then by number.
    auto exact = [&](int id) {
        QSqlQuery q = m_demo->exec(QStringLiteral("SELECT code, barcode, maker_code, oem_no, oem1, oem2, oem3, oem4 FROM stocks WHERE id = ?"),
                                   {id});
        q.next();
        for (int c = 0; c < 8; ++c) {
            if (normalizeCode(q.value(c).toString()) == QLatin1String("869"))
                return true;
        }
        return false;
    };
    size_t firstOther = 0;
    while (firstOther < all.size() && exact(all[firstOther]))
        ++firstOther;
    QString previousKey;
    int previousId = 0;
    // After the exact ones, each stock must sort strictly after the one before it: by folded name
    // first, then by id for equal names.
    for (size_t i = firstOther; i < all.size(); ++i) {
        const int id = all[i];
        QVERIFY(!exact(id));
        const QString key = m_demo->scalar(QStringLiteral("SELECT sort_key FROM stocks WHERE id = ?"), {id})->toString();
        QVERIFY2(previousKey < key || (previousKey == key && previousId < id), qPrintable(key));
        previousKey = key;
        previousId = id;
    }
    // The first by name among all of them is there, right after the exact ones.
    const QString firstKey = m_demo->scalar(QStringLiteral("SELECT MIN(sort_key) FROM stocks WHERE active = 1"))->toString();
    QCOMPARE(m_demo->scalar(QStringLiteral("SELECT sort_key FROM stocks WHERE id = ?"), {all[firstOther]})->toString(), firstKey);
    // The same search repeated gives the same list.
    QCOMPARE(findStocks(*m_demo, u"869"), all);
    // A limit of 10 gives the first ten of the full capped list, not ten other stocks.
    const std::vector<int> ten = findStocks(*m_demo, u"869", SearchScope::All, 10);
    QCOMPARE(ten, std::vector<int>(all.begin(), all.begin() + 10));
    // A limit above kSearchCap still returns at most kSearchCap.
    QCOMPARE(int(findStocks(*m_demo, u"869", SearchScope::All, 100000).size()), kSearchCap);
}

void TestStorage::prefixSearchFindsWhatAScanFinds_data()
{
    // How the text is taken from stock 1234 of the demo catalogue: a column and how many of
    // its first letters (0: all of it), or a fixed text.
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("letters");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<bool>("anyMatch");

    // Code prefixes from 2 to 10 letters of stock 1234, every length in between.
    for (int n = 2; n <= 10; ++n)
        QTest::addRow("code, first %d letters", n) << QStringLiteral("code") << n << QString() << true;
    QTest::newRow("whole code") << QStringLiteral("code") << 0 << QString() << true;
    QTest::newRow("barcode prefix every stock has") << QString() << 0 << QStringLiteral("8691") << true;
    for (int n : {5, 6, 7, 9, 12})
        QTest::addRow("barcode, first %d digits", n) << QStringLiteral("barcode") << n << QString() << true;
    QTest::newRow("whole barcode") << QStringLiteral("barcode") << 0 << QString() << true;
    QTest::newRow("maker code as written") << QStringLiteral("maker_code") << 0 << QString() << true;
    QTest::newRow("OEM number as written") << QStringLiteral("oem_no") << 0 << QString() << true;
    QTest::newRow("name, first word") << QStringLiteral("name") << 0 << QString() << true;
    QTest::newRow("Turkish word in small letters") << QString() << 0 << QStringLiteral("balatası") << true;
    QTest::newRow("Turkish word cut short") << QString() << 0 << QStringLiteral("amortis") << true;
    QTest::newRow("Turkish capitals, two words") << QString() << 0 << QStringLiteral("FREN BALATASI") << true;
    QTest::newRow("dotted capital İ") << QString() << 0 << QStringLiteral("BUJİ") << true;
    // A single letter has to match a whole word in the scan below, and at least one stock has one.
    QTest::newRow("one letter") << QString() << 0 << QStringLiteral("D") << true;
    // Texts no stock has, so both the scan and findStocks must come back empty.
    QTest::newRow("no such code") << QString() << 0 << QStringLiteral("QXZ-99") << false;
    QTest::newRow("no such barcode") << QString() << 0 << QStringLiteral("8699999999999") << false;
}

void TestStorage::prefixSearchFindsWhatAScanFinds()
{
    QFETCH(QString, column);
    QFETCH(int, letters);
    QFETCH(QString, fixed);
    QFETCH(bool, anyMatch);
    QString text = fixed;
    if (!column.isEmpty()) {
        // Only the code's own column is named here, never text from outside the test.
        text = m_demo->scalar(QStringLiteral("SELECT %1 FROM stocks WHERE id = 1234").arg(column))->toString();
        if (column == QLatin1String("name"))
            text = text.section(QLatin1Char(' '), 0, 0);
        // 0 letters means the whole value.
        if (letters > 0)
            text = text.left(letters);
    }
    // Every row must give something to look for, or the comparison would prove nothing.
    QVERIFY(!text.isEmpty());
    // The plain scan: every word of the text starts one of the words the stock is found by
    // (a one-letter word is a whole word); several words may also start a code run together.
    const SearchTerms terms = parseSearchText(text);
    QString condition;
    std::vector<QVariant> params;
    for (const QString &word : terms.words) {
        if (!condition.isEmpty())
            condition += QStringLiteral(" AND ");
        // Spaces around each column and around the whole concatenation let a pattern with a
        // leading space match only at the start of an indexed word.
        condition += QStringLiteral("(' ' || x.whole || ' ' || x.codes || ' ' || x.words || ' ') LIKE ?");
        // A word of two or more letters must begin an indexed word, as in "% FREN%". A single
        // letter is padded on both sides, as in "% D %", so it must be a whole word.
        params.emplace_back(word.size() >= 2 ? QStringLiteral("%% %1%%").arg(word) : QStringLiteral("%% %1 %%").arg(word));
    }
    if (terms.words.size() > 1) {
        // With several words, a stock also counts when the words run together begin its whole
        // column, e.g. "TKS 2" starting TKS2....
        condition = QLatin1Char('(') + condition + QStringLiteral(") OR (' ' || x.whole) LIKE ?");
        params.emplace_back(QStringLiteral("%% %1%%").arg(terms.joined));
    }
    // stock_search rows are joined to stocks through search_rank = rowid, and only active stocks
    // are kept, as findStocks keeps them.
    QSqlQuery q = m_demo->exec(QStringLiteral("SELECT s.id FROM stocks s JOIN (SELECT rowid AS rank, whole, codes, words FROM stock_search) x "
                                              "ON x.rank = s.search_rank WHERE s.active = 1 AND (") + condition + QLatin1Char(')'),
                               params);
    std::set<int> scanned;
    while (q.next())
        scanned.insert(q.value(0).toInt());
    const std::vector<int> found = findStocks(*m_demo, text);
    const std::set<int> foundSet(found.begin(), found.end());
    // A set of the same size shows findStocks returned no id twice.
    QCOMPARE(found.size(), foundSet.size());
    // findStocks finds as many stocks as the scan does, or kSearchCap when the scan finds more.
    QCOMPARE(int(found.size()), std::min(int(scanned.size()), kSearchCap));
    for (int id : found)
        QVERIFY2(scanned.contains(id), qPrintable(QStringLiteral("%1 found by \"%2\" but not by the scan").arg(id).arg(text)));
    // Rows marked anyMatch must find something and the others nothing.
    QVERIFY2(found.empty() != anyMatch, qPrintable(text));
}

// The rows name the brand, groups and department from names each connection keeps; a rename
// by this connection or by another thread's shows in the next rows read.
void TestStorage::stockRowsFollowRenamedReferenceNames()
{
    // A file of its own, because renaming brands and groups in the shared catalogue would change
    // what later tests expect.
    auto db = Database::create(m_dir.filePath(QStringLiteral("names.db")));
    fillCatalogue(*db);
    auto row = [&] {
        // Loads stock 1 alone with default account pricing and keeps only the four reference
        // names.
        const std::vector<StockRow> rows = loadStockRows(*db, {1}, AccountPricing());
        return rows.size() == 1 ? QStringList{QString::fromStdString(rows[0].brand), QString::fromStdString(rows[0].mainGroup),
                                              QString::fromStdString(rows[0].subGroup), QString::fromStdString(rows[0].department)}
                                : QStringList();
    };
    // Stock 1 is in group 2, whose parent group 1 gives the main group; brand 1 and department 1
    // give the rest.
    QCOMPARE(row(), (QStringList{QStringLiteral("KORVAN"), QStringLiteral("FREN SİSTEMİ"), QStringLiteral("FREN BALATASI"), QStringLiteral("OTOMOBİL")}));
    db->change(QStringLiteral("UPDATE brands SET name = 'KORVAN PRO' WHERE id = 1"));
    QCOMPARE(row().value(0), QStringLiteral("KORVAN PRO"));
    // The renames run on another thread's connection, and join makes sure they are written before
    // the next row is read here.
    std::thread other([&] {
        db->change(QStringLiteral("UPDATE product_groups SET name = 'FRENLER' WHERE id = 1"));
        db->change(QStringLiteral("UPDATE departments SET name = 'HAFİF TİCARİ' WHERE id = 1"));
    });
    other.join();
    QCOMPARE(row(), (QStringList{QStringLiteral("KORVAN PRO"), QStringLiteral("FRENLER"), QStringLiteral("FREN BALATASI"), QStringLiteral("HAFİF TİCARİ")}));
    // A stock moved to another group and brand.
    db->change(QStringLiteral("UPDATE stocks SET brand_id = 3, group_id = 4 WHERE id = 1"));
    QCOMPARE(row(), (QStringList{QStringLiteral("DURMAX"), QStringLiteral("SÜSPANSİYON"), QStringLiteral("AMORTİSÖR"), QStringLiteral("HAFİF TİCARİ")}));
}

void TestStorage::indexingOneStockKeepsTheOrder()
{
    auto db = Database::create(m_dir.filePath(QStringLiteral("reindex.db")));
    fillCatalogue(*db);
    // Inserts a minimal active stock in group 2 and indexes just that one with indexStock instead
    // of a full rebuild.
    auto add = [&](int id, const QString &name) {
        db->change(QStringLiteral("INSERT INTO stocks (id, code, barcode, barcode_no, name, sort_key, brand_id, group_id, department_id, "
                                  "vat_rate, list_price, status) VALUES (?, ?, ?, ?, ?, ?, 1, 2, 1, 18, 50, 1)"),
                   {id, QStringLiteral("NEW-%1").arg(id), QStringLiteral("86999%1").arg(id), id, name, foldTurkish(name)});
        indexStock(*db, id);
    };
    auto fren = [&] {
        const std::vector<int> ids = findStocks(*db, u"fren");
        return QList<int>(ids.begin(), ids.end());
    };
    // A new stock goes between the stocks it sorts between.
    add(8, QStringLiteral("FREN ÇEKİCİ"));
    QCOMPARE(fren(), (QList<int>{1, 8, 2}));
    // A renamed stock moves.
    db->change(QStringLiteral("UPDATE stocks SET name = 'AAA FREN KOLU', sort_key = 'AAA FREN KOLU' WHERE id = 8"));
    indexStock(*db, 8);
    QCOMPARE(fren(), (QList<int>{8, 1, 2}));
    // A new code is found as a whole code, the old one no more.
    QCOMPARE(findStocks(*db, u"NEW-8"), std::vector<int>{8});
    // After reindexing, the old code no longer finds the stock. The new one does even typed in
    // small letters without its dash, because codes are compared normalised.
    db->change(QStringLiteral("UPDATE stocks SET code = 'ZZZ-8' WHERE id = 8"));
    indexStock(*db, 8);
    QCOMPARE(findStocks(*db, u"NEW-8"), std::vector<int>{});
    QCOMPARE(findStocks(*db, u"zzz8", SearchScope::Codes), std::vector<int>{8});
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM stock_codes WHERE stock_id = 8")), 2); // code and barcode
    // Sixteen stocks into one gap: the room runs out, the ranks are numbered anew, the order holds.
    QList<int> expected{8};
    for (int id = 9; id <= 24; ++id) {
        add(id, QStringLiteral("FREN BALATASI ÖN"));
        expected << id;
    }
    expected << 1 << 2;
    QCOMPARE(fren(), expected);
    // The ranks must rise strictly in sort_key, id order, even after they were renumbered for lack
    // of room.
    QSqlQuery ranks = db->exec(QStringLiteral("SELECT search_rank FROM stocks ORDER BY sort_key, id"));
    qint64 previous = 0;
    while (ranks.next()) {
        QVERIFY(ranks.value(0).toLongLong() > previous);
        previous = ranks.value(0).toLongLong();
    }
    // Still exactly one index row per stock.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM stock_search")), count(*db, QStringLiteral("SELECT COUNT(*) FROM stocks")));
}

void TestStorage::transactionsRollBackOnException()
{
    Database &db = *m_catalogue;
    // tx is destroyed during unwinding without commit, which must roll the setting back.
    try {
        Transaction tx(db);
        writeSetting(db, QStringLiteral("rollback-test"), QStringLiteral("written"));
        throw std::runtime_error("failure half way");
    } catch (const std::runtime_error &) {
    }
    // The default "absent" comes back only when no row exists.
    QCOMPARE(readSetting(db, QStringLiteral("rollback-test"), QStringLiteral("absent")), QStringLiteral("absent"));
    // The rollback leaves no transaction open on this connection.
    QVERIFY(!db.inTransaction());
    {
        Transaction tx(db);
        writeSetting(db, QStringLiteral("rollback-test"), QStringLiteral("written"));
        tx.commit();
    }
    QCOMPARE(readSetting(db, QStringLiteral("rollback-test")), QStringLiteral("written"));
    // A statement that fails inside a transaction takes the transaction's changes with it.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, [&] {
        Transaction tx(db);
        writeSetting(db, QStringLiteral("rollback-test"), QStringLiteral("changed"));
        db.change(QStringLiteral("INSERT INTO stocks (id) VALUES (1)"));
        tx.commit();
    }());
    QCOMPARE(readSetting(db, QStringLiteral("rollback-test")), QStringLiteral("written"));
}

void TestStorage::nestedTransactionsAreSavepoints()
{
    Database &db = *m_catalogue;
    {
        // The outer transaction holds a, a failed inner one b, and a committed inner one c. Only b
        // may be lost when the outer one commits.
        Transaction outer(db);
        writeSetting(db, QStringLiteral("nested-a"), QStringLiteral("1"));
        try {
            // Unwound without commit, the inner transaction must undo only its own work, as a
            // savepoint does, and leave the outer one open.
            Transaction inner(db);
            writeSetting(db, QStringLiteral("nested-b"), QStringLiteral("1"));
            throw std::runtime_error("inner fails");
        } catch (const std::runtime_error &) {
        }
        {
            Transaction inner(db);
            writeSetting(db, QStringLiteral("nested-c"), QStringLiteral("1"));
            inner.commit();
        }
        outer.commit();
    }
    QCOMPARE(readSetting(db, QStringLiteral("nested-a")), QStringLiteral("1"));
    QCOMPARE(readSetting(db, QStringLiteral("nested-b"), QStringLiteral("none")), QStringLiteral("none"));
    QCOMPARE(readSetting(db, QStringLiteral("nested-c")), QStringLiteral("1"));
}

void TestStorage::valuesAreBoundNeverSpliced()
{
    Database &db = *m_catalogue;
    // Quotes, a statement end, comment markers, LIKE wildcards and a backslash; if any were
    // spliced into SQL, the text would not come back unchanged.
    const QString nasty = QStringLiteral("x'); DROP TABLE settings; -- \" ; %_ \\ ' OR 1=1");
    writeSetting(db, QStringLiteral("nasty"), nasty);
    QCOMPARE(readSetting(db, QStringLiteral("nasty")), nasty);
    // More than one setting remains, so the settings table was not dropped.
    QVERIFY(count(db, QStringLiteral("SELECT COUNT(*) FROM settings")) > 1);
    // A null QString is text: the NOT NULL column accepts it as ''.
    writeSetting(db, QStringLiteral("empty"), QString());
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM settings WHERE key = 'empty' AND value = ''")), 1);
}

void TestStorage::everyThreadHasItsOwnConnection()
{
    // The connection names before the test; every thread's connection adds one name.
    const int before = QSqlDatabase::connectionNames().size();
    {
        auto db = Database::open(m_dir.filePath(QStringLiteral("demo.db")));
        std::atomic<int> failures{0};
        std::atomic<int> searches{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t) {
            // Each thread searches and commits a write twenty times. Exceptions are counted inside
            // the thread, because one escaping a std::thread would end the whole process.
            threads.emplace_back([&, t] {
                try {
                    for (int i = 0; i < 20; ++i) {
                        if (!findStocks(*db, u"869", SearchScope::All, 5).empty())
                            ++searches;
                        Transaction tx(*db);
                        writeSetting(*db, QStringLiteral("thread-%1").arg(t), QString::number(i));
                        tx.commit();
                    }
                } catch (const std::exception &e) {
                    qWarning("%s", e.what());
                    ++failures;
                }
            });
        }
        for (std::thread &t : threads)
            t.join();
        QCOMPARE(failures.load(), 0);
        // 4 threads × 20 searches = 80, each of which found something.
        QCOMPARE(searches.load(), 80);
        // Each thread's last write was its i = 19, committed.
        for (int t = 0; t < 4; ++t)
            QCOMPARE(readSetting(*db, QStringLiteral("thread-%1").arg(t)), QStringLiteral("19"));
        // The threads are gone, and with them their connections; this thread's one remains.
        QCOMPARE(QSqlDatabase::connectionNames().size(), before + 1);
    }
    // Destroying db removes the connection of this thread too.
    QCOMPARE(QSqlDatabase::connectionNames().size(), before);
}

void TestStorage::databaseGoesWhileItsThreadsWait()
{
    // A server's pool threads outlive its database: the database drops their connections
    // without reaching into them from its own thread, and a thread that ends afterwards
    // leaves the dropped connection alone (dropping it twice once crashed at exit).
    QTest::failOnWarning(QRegularExpression(QStringLiteral("does not belong to the calling thread|still in use")));
    const int before = QSqlDatabase::connectionNames().size();
    auto db = Database::open(m_dir.filePath(QStringLiteral("demo.db")));
    const int opened = QSqlDatabase::connectionNames().size();

    // Keeps three threads parked on a condition variable until release. The destructor calls
    // release, so a QCOMPARE that returns early still joins the threads before they are destroyed.
    struct Waiters
    {
        std::mutex lock;
        std::condition_variable changed;
        int used = 0;
        bool end = false;
        std::vector<std::thread> threads;

        void release()
        {
            {
                // end is set under the lock, so a thread between checking it and waiting cannot
                // miss the notify that follows.
                std::lock_guard guard(lock);
                end = true;
            }
            changed.notify_all();
            for (std::thread &t : threads)
                t.join();
            threads.clear();
        }
        ~Waiters() { release(); }
    } waiters;
    for (int t = 0; t < 3; ++t) {
        waiters.threads.emplace_back([&waiters, &db, t] {
            // Writing a setting opens this thread's connection, which is what the count below
            // looks for.
            writeSetting(*db, QStringLiteral("waiting-%1").arg(t), QStringLiteral("1"));
            std::unique_lock guard(waiters.lock);
            ++waiters.used;
            waiters.changed.notify_all();
            waiters.changed.wait(guard, [&] { return waiters.end; });
        });
    }
    {
        // Waits until all three threads hold a connection and are parked.
        std::unique_lock guard(waiters.lock);
        waiters.changed.wait(guard, [&] { return waiters.used == 3; });
    }
    QCOMPARE(QSqlDatabase::connectionNames().size(), opened + 3);
    // The database goes while its three threads are still alive and parked; all four connections
    // must leave the name list at once.
    db.reset();
    QCOMPARE(QSqlDatabase::connectionNames().size(), before);
    // The threads end only now, after their connections were dropped; the count must not change
    // and no warning may appear.
    waiters.release();
    QCOMPARE(QSqlDatabase::connectionNames().size(), before);
}

void TestStorage::otherSchemaVersionsAreRefused()
{
    const QString path = m_dir.filePath(QStringLiteral("old.db"));
    {
        auto db = Database::create(path);
        // A schema version this code does not handle, written straight into the settings.
        writeSetting(*db, kSettingSchemaVersion, QStringLiteral("99"));
    }
    try {
        Database::open(path);
        QFAIL("a database of another schema version was opened");
    } catch (const DatabaseError &e) {
        // The error names the refused version.
        QVERIFY2(QString::fromUtf8(e.what()).contains(QStringLiteral("schema version 99")), e.what());
    }
    // Creating over the same path throws as well.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Database::create(path));
}

void TestStorage::upgradeHashesClearPasswords()
{
    // A database from before hashing holds passwords in clear; opened, it keeps hashes only,
    // and every user still logs in with the password they had.
    const QString path = m_dir.filePath(QStringLiteral("v2.db"));
    {
        auto db = Database::create(path);
        fillCatalogue(*db);
        // User 2 gets a password of its own so a mix-up between users would show.
        db->change(QStringLiteral("UPDATE users SET password = 'S3CR3T' WHERE id = 2"));
        // Marks the file as version 2 so open runs the upgrade on it.
        writeSetting(*db, kSettingSchemaVersion, QStringLiteral("2"));
    }
    auto db = Database::open(path);
    QCOMPARE(readSetting(*db, kSettingSchemaVersion), QString::number(kSchemaVersion));
    // Every password begins with the $y$ prefix, which the check takes as a hash.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM users WHERE password NOT LIKE '$y$%'")), 0);
    auto stored = [&](int id) { return db->scalar(QStringLiteral("SELECT password FROM users WHERE id = ?"), {id})->toString(); };
    QVERIFY(verifyPassword(QStringLiteral("1234"), stored(1)));
    QVERIFY(verifyPassword(QStringLiteral("S3CR3T"), stored(2)));
    // The hash of S3CR3T must reject user 1's password.
    QVERIFY(!verifyPassword(QStringLiteral("1234"), stored(2)));
    // Hashed once: opened again, nothing changes.
    const QString once = stored(1);
    db.reset();
    db = Database::open(path);
    // A new hash would carry a new salt, as seedIsDeterministic shows, so an unchanged string
    // means the second open did not hash again.
    QCOMPARE(stored(1), once);
}

void TestStorage::upgradeRebuildsTheSearchIndex_data()
{
    QTest::addColumn<int>("version");
    QTest::newRow("version 3: short prefix lookups, no table of codes") << 3;
    QTest::newRow("version 4: no table of codes") << 4;
}

void TestStorage::upgradeRebuildsTheSearchIndex()
{
    // A database of version 3 has an index with prefix lookups of 2 and 3 letters only, one of
    // version 4 no table of whole codes. Opened by this server, it gets the index and the table
    // of today once, filled with every stock.
    QFETCH(int, version);
    const QString path = m_dir.filePath(QStringLiteral("v%1.db").arg(version));
    // Search results are recorded before the downgrade, and the upgraded database must give
    // exactly the same ones.
    std::vector<std::pair<QString, std::vector<int>>> expected;
    int codes = 0;
    {
        auto db = Database::create(path);
        DemoOptions options = smallDemo(11);
        options.stocks = 300;
        seedDemoData(*db, options);
        // The newest stock with an oem1 supplies a real barcode, code and OEM to search for.
        QSqlQuery row = db->exec(QStringLiteral("SELECT barcode, code, oem1 FROM stocks WHERE oem1 <> '' ORDER BY id DESC LIMIT 1"));
        QVERIFY(row.next());
        for (const QString &text : {QStringLiteral("8691"), QStringLiteral("86910000"), QStringLiteral("balatası"), QStringLiteral("TKS-1"),
                                    QStringLiteral("VXR-100"), QStringLiteral("amor"), QStringLiteral("QXZ"), row.value(0).toString(),
                                    row.value(1).toString(), row.value(2).toString()})
            expected.emplace_back(text, findStocks(*db, text));
        // Releases the query so no statement is still reading when the tables are dropped below.
        row.finish();
        codes = count(*db, QStringLiteral("SELECT COUNT(*) FROM stock_codes"));
        // More code rows than stocks, so the table holds several codes per stock.
        QVERIFY(codes > 300);
        db->execScript({QStringLiteral("DROP TABLE stock_codes")});
        if (version == 3) {
            // Version 3 had only 2- and 3-letter prefixes. Its rows are filled with empty text, so
            // the results recorded above can only come back through a full rebuild.
            db->execScript({QStringLiteral("DROP TABLE stock_search"), QStringLiteral("DROP INDEX stocks_search_rank_active"),
                            QStringLiteral("CREATE VIRTUAL TABLE stock_search USING fts5(whole, codes, words, detail = column, prefix = '2 3', "
                                           "tokenize = 'unicode61 remove_diacritics 2')"),
                            // An old index may be out of step with the stocks: only a rebuild mends that.
                            QStringLiteral("INSERT INTO stock_search (rowid, whole, codes, words) SELECT search_rank, '', '', '' FROM stocks")});
        }
        writeSetting(*db, kSettingSchemaVersion, QString::number(version));
    }
    auto db = Database::open(path);
    QCOMPARE(readSetting(*db, kSettingSchemaVersion), QString::number(kSchemaVersion));
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM stock_codes")), codes);
    const QString table = db->scalar(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = 'stock_search'"))->toString();
    // The rebuilt index supports prefixes of 2 to 6 letters.
    QVERIFY2(table.contains(QStringLiteral("prefix = '2 3 4 5 6'")), qPrintable(table));
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE name = 'stocks_search_rank_active'")), 1);
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM stock_search")), count(*db, QStringLiteral("SELECT COUNT(*) FROM stocks")));
    // The index agrees with its rows, the prefix lookups included.
    db->change(QStringLiteral("INSERT INTO stock_search (stock_search) VALUES ('integrity-check')"));
    for (const auto &[text, ids] : expected) {
        // Every text except QXZ found something before the downgrade, so the comparison below is
        // not empty against empty.
        QVERIFY2(text == QLatin1String("QXZ") || !ids.empty(), qPrintable(text));
        QCOMPARE(findStocks(*db, text), ids);
    }
    // Opened again, nothing is rebuilt: the index's rows keep their numbers.
    const int first = count(*db, QStringLiteral("SELECT search_rank FROM stocks ORDER BY id LIMIT 1"));
    db->change(QStringLiteral("UPDATE stocks SET search_rank = search_rank + 1 WHERE id = (SELECT MAX(id) FROM stocks)"));
    db.reset();
    db = Database::open(path);
    QCOMPARE(count(*db, QStringLiteral("SELECT search_rank FROM stocks ORDER BY id LIMIT 1")), first);
    // Exactly one stock still has no index row, so the second open rebuilt nothing.
    QCOMPARE(count(*db, QStringLiteral("SELECT COUNT(*) FROM stocks s LEFT JOIN stock_search x ON x.rowid = s.search_rank WHERE x.rowid IS NULL")), 1);
}

void TestStorage::adminCommands()
{
    Database &db = *m_catalogue;
    // The machine id is trimmed, its inner space removed and capitalised, and the user name
    // matched regardless of case. The result equals the kind of BAYI in fillCatalogue.
    QCOMPARE(enrollMachine(db, QStringLiteral(" wd-wx41 a1234 "), QStringLiteral("bayi")), 3);
    QCOMPARE(m_catalogue->scalar(QStringLiteral("SELECT user_id FROM machines WHERE machine_id = 'WD-WX41A1234'"))->toInt(), 1);
    // The same machine moves to another user.
    QCOMPARE(enrollMachine(db, QStringLiteral("WD-WX41A1234"), QStringLiteral("TEMSILCI")), 1);
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM machines WHERE machine_id = 'WD-WX41A1234' AND user_id = 2")), 1);
    // An unknown user and a blank machine id are both refused.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, enrollMachine(db, QStringLiteral("X1"), QStringLiteral("NOBODY")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, enrollMachine(db, QStringLiteral("   "), QStringLiteral("BAYI")));

    // The news text is kept as given, markup included.
    setNews(db, QStringLiteral("<b>Yeni</b> fiyatlar"));
    QCOMPARE(readSetting(db, kSettingNews), QStringLiteral("<b>Yeni</b> fiyatlar"));
    setClientVersion(db, 2);
    QCOMPARE(readSetting(db, kSettingClientVersion), QStringLiteral("2"));
    // Client version 0 is refused.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, setClientVersion(db, 0));

    // A GIF from banner slot 1 and a BMP from slot 3 of the demo give valid images to store.
    const QByteArray gif = bytesOf(*m_demo, QStringLiteral("SELECT content FROM banners WHERE slot = 1"));
    const QByteArray bmp = bytesOf(*m_demo, QStringLiteral("SELECT content FROM banners WHERE slot = 3"));
    setBanner(db, 2, gif, QStringLiteral("a.gif"));
    setBanner(db, 3, bmp, QStringLiteral("b.bmp"));
    QCOMPARE(bytesOf(db, QStringLiteral("SELECT content FROM banners WHERE slot = 2")), gif);
    // A slot takes only its own format: slot 1 refuses a BMP and slot 3 a GIF. There is no slot 4.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, setBanner(db, 1, bmp, QStringLiteral("b.bmp")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, setBanner(db, 3, gif, QStringLiteral("a.gif")));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, setBanner(db, 4, gif, QStringLiteral("a.gif")));
    // Setting slot 2 again replaces its row instead of adding one.
    setBanner(db, 2, bytesOf(*m_demo, QStringLiteral("SELECT content FROM banners WHERE slot = 2")), QStringLiteral("c.gif"));
    QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM banners WHERE slot = 2 AND file_name = 'c.gif'")), 1);
}

void TestStorage::seedHasIntegrity()
{
    QSqlQuery fk = m_demo->exec(QStringLiteral("PRAGMA foreign_key_check"));
    if (fk.next())
        QFAIL(qPrintable(QStringLiteral("%1 row %2 breaks a foreign key").arg(fk.value(0).toString(), fk.value(1).toString())));
    QCOMPARE(m_demo->scalar(QStringLiteral("PRAGMA integrity_check"))->toString(), QStringLiteral("ok"));
}

void TestStorage::seedCoversEveryEntity()
{
    // Each table named here must have rows; the names are fixed literals.
    for (const char *table : {"representatives", "accounts", "users", "machines", "brands", "product_groups", "departments",
                              "pictures", "stocks", "stock_search", "account_discounts", "cart_lines", "order_statuses",
                              "delivery_kinds", "cargo_kinds", "cargo_firms", "cargo_firm_kinds", "orders", "order_lines",
                              "invoices", "invoice_lines", "deliveries", "web_payments", "collections", "collection_items",
                              "account_movements", "banners", "opening_screens", "documents", "mail_outbox", "access_requests"})
        QVERIFY2(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))) > 0, table);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM stocks")), 2000);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM accounts")), 12);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM representatives")), 3);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(DISTINCT kind) FROM users")), 5);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM banners")), 3);
    QVERIFY(!readSetting(*m_demo, kSettingNews).trimmed().isEmpty());
    QCOMPARE(readSetting(*m_demo, kSettingClientVersion), QStringLiteral("1"));
    // Every stock status, new and campaign stocks, cargo firms with warnings, open balances.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(DISTINCT status) FROM stocks")), 6);
    QVERIFY(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM stocks WHERE is_new = 1")) > 0);
    QVERIFY(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM stocks WHERE campaign = 1")) > 0);
    QVERIFY(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM cargo_firms WHERE warning <> ''")) > 0);
    // Some order lines are neither fully delivered nor cancelled, leaving an open balance.
    QVERIFY(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM order_lines WHERE delivered + cancelled < quantity")) > 0);
    // Both opening screens that name a search, campaign and new stocks, exist.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM opening_screens WHERE search IN ('#KAMPANYA#', '#YENİ#')")), 2);
    QVERIFY(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM opening_screens WHERE advertisement = 1")) > 0);
    QCOMPARE(m_summary.stocks, 2000);
    QCOMPARE(m_summary.orders, count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM orders")));
    QCOMPARE(m_summary.invoices, count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM invoices")));
}

void TestStorage::seedHasAYearOfBusinessPerAccount()
{
    // Every order falls within the 365 days up to the end of kToday; dates compare as ISO text.
    const QString from = isoDate(kToday.addDays(-365));
    const QString to = isoDate(kToday) + QStringLiteral("T23:59:59");
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM orders WHERE ordered_at < ? OR ordered_at > ?"), {from, to}), 0);
    // The first seven characters of an ISO timestamp are the year and month, so the distinct count
    // is the number of months with orders.
    QSqlQuery q = m_demo->exec(QStringLiteral(
        "SELECT a.id, (SELECT COUNT(DISTINCT substr(o.ordered_at, 1, 7)) FROM orders o WHERE o.account_id = a.id), "
        "(SELECT COUNT(*) FROM invoices i WHERE i.account_id = a.id), "
        "(SELECT COUNT(*) FROM collections c WHERE c.account_id = a.id) FROM accounts a"));
    int accounts = 0;
    while (q.next()) {
        ++accounts;
        QVERIFY2(q.value(1).toInt() >= 9, qPrintable(QStringLiteral("account %1: orders in %2 months").arg(q.value(0).toInt()).arg(q.value(1).toInt())));
        QVERIFY(q.value(2).toInt() > 10);
        QVERIFY(q.value(3).toInt() > 3);
    }
    QCOMPARE(accounts, 12);
}

void TestStorage::seedInvoicesAddUp()
{
    QSqlQuery q = m_demo->exec(QStringLiteral(
        "SELECT i.id, i.total, i.discount_total, i.net_total, i.vat_total, i.grand_total, "
        "SUM(l.amount), SUM(l.discount_amount), SUM(l.net_amount), SUM(l.vat_amount) "
        "FROM invoices i JOIN invoice_lines l ON l.invoice_id = i.id GROUP BY i.id"));
    int invoices = 0;
    while (q.next()) {
        ++invoices;
        // The header totals in columns 1 to 4 must match the line sums in 6 to 9 within half a
        // kuruş.
        for (int c = 1; c <= 4; ++c)
            QVERIFY2(qAbs(q.value(c).toDouble() - q.value(c + 5).toDouble()) < 0.005, qPrintable(q.value(0).toString()));
        // The grand total is net plus VAT, rounded to two decimals.
        QCOMPARE(q.value(5).toDouble(), roundHalfAwayFromZero(q.value(3).toDouble() + q.value(4).toDouble(), 2));
    }
    QCOMPARE(invoices, count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM invoices")));
    // Each line is priced by the pricing rules.
    QSqlQuery lines = m_demo->exec(QStringLiteral(
        "SELECT quantity, unit_price, ind1, ind2, ind3, ind4, vat_rate, amount, discount_amount, net_amount, vat_amount, net_unit_price "
        "FROM invoice_lines"));
    while (lines.next()) {
        Discounts d;
        for (int i = 0; i < 4; ++i)
            d.rates[size_t(i)] = lines.value(2 + i).toDouble();
        // Each stored line is priced again from its quantity, unit price, rates and VAT, and the
        // stored amounts must match exactly.
        const LineAmounts a = vexor::lineAmounts(lines.value(0).toDouble(), lines.value(1).toDouble(), d, lines.value(6).toDouble());
        QCOMPARE(lines.value(7).toDouble(), a.amount);
        QCOMPARE(lines.value(8).toDouble(), a.discount);
        QCOMPARE(lines.value(9).toDouble(), a.net);
        QCOMPARE(lines.value(10).toDouble(), a.vat);
        QCOMPARE(lines.value(11).toDouble(), a.netUnitPrice);
    }
}

void TestStorage::seedDeliveriesMatchOrdersAndInvoices()
{
    // Each line's delivered quantity equals the sum of its deliveries, and the next check compares
    // it with its invoiced quantity.
    QCOMPARE(count(*m_demo, QStringLiteral(
                 "SELECT COUNT(*) FROM order_lines l WHERE l.delivered <> "
                 "(SELECT COALESCE(SUM(d.quantity), 0) FROM deliveries d WHERE d.order_line_id = l.id)")),
             0);
    QCOMPARE(count(*m_demo, QStringLiteral(
                 "SELECT COUNT(*) FROM order_lines l WHERE l.delivered <> "
                 "(SELECT COALESCE(SUM(i.quantity), 0) FROM invoice_lines i WHERE i.order_line_id = l.id)")),
             0);
    // A delivery and the invoice line it points to refer to the same order line and the same
    // quantity.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM deliveries d JOIN invoice_lines i ON i.id = d.invoice_line_id "
                                           "WHERE i.order_line_id <> d.order_line_id OR i.quantity <> d.quantity")),
             0);
    // An invoice is for its own account's order.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM invoice_lines il JOIN invoices i ON i.id = il.invoice_id "
                                           "JOIN order_lines l ON l.id = il.order_line_id JOIN orders o ON o.id = l.order_id "
                                           "WHERE o.account_id <> i.account_id OR i.issued_at < o.ordered_at")),
             0);
}

void TestStorage::seedStatusesMatchDeliveries()
{
    // Received, seen, approved and prepared orders have shipped nothing.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                           "WHERE o.status_id BETWEEN 1 AND 5 AND (l.delivered > 0 OR l.cancelled > 0)")),
             0);
    // Completed orders leave no balance; cancelled ones delivered nothing.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                           "WHERE o.status_id = 7 AND l.delivered + l.cancelled <> l.quantity")),
             0);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                           "WHERE o.status_id = 8 AND (l.delivered > 0 OR l.cancelled <> l.quantity)")),
             0);
    // Shipped orders shipped something, and every status occurs.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM orders o WHERE o.status_id = 6 AND NOT EXISTS "
                                           "(SELECT 1 FROM order_lines l WHERE l.order_id = o.id AND l.delivered > 0)")),
             0);
    // All eight statuses occur.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(DISTINCT status_id) FROM orders")), 8);
}

void TestStorage::seedStatementIsMadeOfTheDocuments()
{
    // Every invoice and every collection is one statement row of its account, at its date.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM invoices i LEFT JOIN account_movements m ON m.invoice_id = i.id "
                                           "WHERE m.id IS NULL OR m.account_id <> i.account_id OR m.moved_at <> i.issued_at "
                                           "OR (i.kind = ? AND (m.debit <> i.grand_total OR m.credit <> 0)) "
                                           "OR (i.kind = ? AND (m.credit <> i.grand_total OR m.debit <> 0))"),
                   {kMovementInvoice, kMovementReturnInvoice}),
             0);
    // Collections work the other way: a Tahsilat is a credit, a Tediye a debit.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM collections c LEFT JOIN account_movements m ON m.collection_id = c.id "
                                           "WHERE m.id IS NULL OR m.account_id <> c.account_id OR m.moved_at <> c.received_at "
                                           "OR (c.kind = 'Tahsilat' AND (m.credit <> c.amount OR m.debit <> 0)) "
                                           "OR (c.kind = 'Tediye' AND (m.debit <> c.amount OR m.credit <> 0))")),
             0);
    // A movement tied to no document can only be an opening balance.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM account_movements WHERE invoice_id IS NULL AND collection_id IS NULL "
                                           "AND kind <> ?"),
                   {kMovementOpening}),
             0);
    // A collection is the sum of its items; a web payment pays exactly its collection.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM collections c WHERE abs(c.amount - "
                                           "(SELECT SUM(i.amount) FROM collection_items i WHERE i.collection_id = c.id)) > 0.004")),
             0);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM collections c JOIN web_payments w ON w.id = c.web_payment_id "
                                           "WHERE w.amount <> c.amount OR w.account_id <> c.account_id")),
             0);
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM web_payments w WHERE NOT EXISTS "
                                           "(SELECT 1 FROM collections c WHERE c.web_payment_id = w.id)")),
             0);
    // The client classifies rows by their type names: invoices contain "Fatura".
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM account_movements WHERE invoice_id IS NOT NULL "
                                           "AND instr(kind, 'Fatura') = 0")),
             0);
    // Accounts pay: over the year collections cover most of what was invoiced.
    QSqlQuery q = m_demo->exec(QStringLiteral("SELECT SUM(debit), SUM(credit) FROM account_movements"));
    QVERIFY(q.next());
    // Collected credit lies between 60 % of the debits and all of them, so balances stay open.
    QVERIFY(q.value(1).toDouble() > 0.6 * q.value(0).toDouble());
    QVERIFY(q.value(1).toDouble() < q.value(0).toDouble());
}

void TestStorage::seedCartsHaveTheAccountsPrices()
{
    QSqlQuery q = m_demo->exec(QStringLiteral(
        "SELECT c.account_id, c.unit_price, c.ind1, c.ind2, c.ind3, c.ind4, c.campaign, s.list_price, s.campaign_price, "
        "s.campaign, s.vat_rate, s.brand_id FROM cart_lines c JOIN stocks s ON s.id = c.stock_id"));
    int lines = 0;
    while (q.next()) {
        ++lines;
        // Pricing is loaded per line. A campaign applies only when the stock is on one and the
        // account takes campaigns, and the discounts come from the stock's brand.
        const AccountPricing pricing = loadAccountPricing(*m_demo, q.value(0).toInt());
        const StockPrice p = stockPrice(q.value(7).toDouble(), q.value(8).toDouble(),
                                        q.value(9).toInt() == 1 && pricing.campaigns, q.value(10).toDouble(),
                                        pricing.forBrand(q.value(11).toInt()));
        QCOMPARE(q.value(1).toDouble(), p.price);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(q.value(2 + i).toDouble(), p.discounts.rates[size_t(i)]);
        QCOMPARE(q.value(6).toInt() == 1, p.campaign);
    }
    QVERIFY(lines > 0);
    // Account 1 has exactly four cart lines.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM cart_lines WHERE account_id = 1")), 4);
}

void TestStorage::seedDemoUsers()
{
    struct Expected
    {
        const char *name;
        int kind;
        int active;
    };
    // Seven demo users. PASIF is the only inactive one, and BAYI4 has kind 4.
    for (const Expected &e : {Expected{"BAYI", 3, 1}, Expected{"BAYI0", 0, 1}, Expected{"BAYI4", 4, 1}, Expected{"PASIF", 3, 0},
                              Expected{"TEMSILCI1", 1, 1}, Expected{"TEMSILCI2", 1, 1}, Expected{"MUDUR", 2, 1}}) {
        const QString name = QString::fromLatin1(e.name);
        // The join with machines also requires that every demo user has a machine.
        QSqlQuery q = m_demo->exec(QStringLiteral("SELECT u.kind, u.active, u.password, m.machine_id FROM users u "
                                                  "JOIN machines m ON m.user_id = u.id WHERE u.name = ?"),
                                   {name});
        QVERIFY2(q.next(), e.name);
        QCOMPARE(q.value(0).toInt(), e.kind);
        QCOMPARE(q.value(1).toInt(), e.active);
        // Kept as a salted slow hash of the printed password, never in clear.
        QVERIFY(isPasswordHash(q.value(2).toString()));
        QVERIFY(verifyPassword(QStringLiteral("1234"), q.value(2).toString()));
        QVERIFY(!verifyPassword(QStringLiteral("12345"), q.value(2).toString()));
        // Each machine id is DEMO- followed by the user name.
        QCOMPARE(q.value(3).toString(), QStringLiteral("DEMO-") + name);
        // The summary prints each user's password; it must be 1234, the one the stored hash
        // accepts.
        const auto printed = std::find_if(m_summary.users.begin(), m_summary.users.end(), [&](const DemoUser &u) { return u.name == name; });
        QVERIFY(printed != m_summary.users.end());
        QCOMPARE(printed->password, QStringLiteral("1234"));
    }
    // Log-in names and passwords are in capitals, as the client's boxes force them; no password
    // is stored in clear.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM users WHERE name <> upper(name) OR password NOT LIKE '$y$%'")), 0);
    for (const DemoUser &u : m_summary.users)
        QCOMPARE(u.password, u.password.toUpper());
    // No kind-4 user belongs to an account that takes campaigns.
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM users u JOIN accounts a ON a.id = u.account_id "
                                           "WHERE u.kind = 4 AND a.campaigns <> 0")),
             0);
}

void TestStorage::seedPicturesAndBanners()
{
    const int withPicture = count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM stocks WHERE picture_id IS NOT NULL"));
    // Between 400 and 1000 of the 2000 stocks have a picture.
    QVERIFY2(withPicture > 400 && withPicture < 1000, qPrintable(QString::number(withPicture)));
    QSqlQuery pictures = m_demo->exec(QStringLiteral("SELECT jpeg, thumbnail FROM pictures"));
    QSet<QByteArray> distinct;
    while (pictures.next()) {
        QImage image;
        QVERIFY(image.loadFromData(pictures.value(0).toByteArray(), "JPG"));
        // Each picture decodes as a 480 × 360 JPEG, with a thumbnail no wider than 120.
        QCOMPARE(image.size(), QSize(480, 360));
        QImage thumb;
        QVERIFY(thumb.loadFromData(pictures.value(1).toByteArray(), "JPG"));
        QVERIFY(thumb.width() <= 120);
        distinct.insert(pictures.value(0).toByteArray());
    }
    // At least 36 different pictures, so they are not one image repeated.
    QVERIFY(distinct.size() >= 36);

    // Banner slots 1 and 2 hold animated GIFs with more than one frame.
    for (int slot : {1, 2}) {
        QByteArray gif = bytesOf(*m_demo, QStringLiteral("SELECT content FROM banners WHERE slot = ?"), {slot});
        QBuffer buffer(&gif);
        QImageReader reader(&buffer, "gif");
        QVERIFY(reader.canRead());
        QVERIFY(reader.supportsAnimation());
        QVERIFY2(reader.imageCount() > 1, qPrintable(QString::number(reader.imageCount())));
        QVERIFY(!reader.read().isNull());
    }
    QImage band;
    // Slot 3 holds a BMP band, wider than it is tall.
    QVERIFY(band.loadFromData(bytesOf(*m_demo, QStringLiteral("SELECT content FROM banners WHERE slot = 3")), "BMP"));
    QVERIFY(band.height() > 10 && band.width() > band.height());

    QSqlQuery screens = m_demo->exec(QStringLiteral("SELECT picture FROM opening_screens"));
    while (screens.next()) {
        QImage screen;
        QVERIFY(screen.loadFromData(screens.value(0).toByteArray(), "JPG"));
        // Each opening screen is a 605 × 405 JPEG.
        QCOMPARE(screen.size(), QSize(605, 405));
    }
}

void TestStorage::seedSearchIndexIsCurrent()
{
    QCOMPARE(count(*m_demo, QStringLiteral("SELECT COUNT(*) FROM stock_search")), 2000);
    // Indexing one stock again writes exactly what the whole rebuild wrote.
    for (int id : {1, 777, 2000}) {
        const QString columns = QStringLiteral("SELECT whole || '|' || codes || '|' || words FROM stock_search "
                                               "WHERE rowid = (SELECT search_rank FROM stocks WHERE id = ?)");
        const QString before = m_demo->scalar(columns, {id})->toString();
        QVERIFY(before.size() > 20);
        indexStock(*m_demo, id);
        QCOMPARE(m_demo->scalar(columns, {id})->toString(), before);
        // And the stock is found by its own code, first.
        const QString code = m_demo->scalar(QStringLiteral("SELECT code FROM stocks WHERE id = ?"), {id})->toString();
        // A stock's whole code puts that stock first in the results.
        QCOMPARE(findStocks(*m_demo, code).front(), id);
    }
}

void TestStorage::seedIsDeterministic()
{
    // Concatenates the main columns of the key tables, so two databases can be compared as a few
    // strings.
    auto digest = [](Database &db) {
        QStringList parts;
        for (const char *sql : {"SELECT group_concat(code || name || list_price || status || COALESCE(picture_id, 0), '|') FROM stocks",
                                "SELECT group_concat(account_id || ordered_at || status_id, '|') FROM orders",
                                "SELECT group_concat(number || grand_total, '|') FROM invoices",
                                "SELECT group_concat(amount, '|') FROM collections",
                                "SELECT group_concat(name || kind, '|') FROM users"})
            parts << db.scalar(QString::fromLatin1(sql))->toString();
        return parts;
    };
    auto again = Database::create(m_dir.filePath(QStringLiteral("again.db")));
    seedDemoData(*again, smallDemo());
    // The same options and seed give the same data.
    QCOMPARE(digest(*again), digest(*m_demo));
    auto other = Database::create(m_dir.filePath(QStringLiteral("other.db")));
    seedDemoData(*other, smallDemo(8));
    // Seed 8 gives different data.
    QVERIFY(digest(*other) != digest(*m_demo));
    // The same passwords, each under a salt of its own.
    for (const DemoUser &u : m_summary.users) {
        const QString first = m_demo->scalar(QStringLiteral("SELECT password FROM users WHERE name = ?"), {u.name})->toString();
        const QString second = again->scalar(QStringLiteral("SELECT password FROM users WHERE name = ?"), {u.name})->toString();
        // The same password is hashed under a fresh salt in each database, so the stored strings
        // differ while both still verify.
        QVERIFY(first != second);
        QVERIFY(verifyPassword(u.password, first) && verifyPassword(u.password, second));
    }
    // Demo data goes into an empty database only.
    QVERIFY_THROWS_EXCEPTION(DatabaseError, seedDemoData(*again, smallDemo()));
}

// Creates a QCoreApplication with no GUI and runs every private slot in declaration order.
QTEST_GUILESS_MAIN(TestStorage)
#include "tst_storage.moc"
