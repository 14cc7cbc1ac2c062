#include "search.h"

#include "database.h"

#include "common/turkish.h"

#include <sqlite3.h>


#include <algorithm>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace vexor {

namespace {

// Letters and digits of the folded text, cut into words.
QStringList foldedWords(QStringView text, int maxWords, int maxLength)
{
    const QString folded = foldTurkish(text);
    QStringList words;
    QString word;
    auto finish = [&] {
        if (!word.isEmpty())
            words << word.left(maxLength);
        word.clear();
    };
    for (const QChar c : folded) {
        if (c.isLetterOrNumber()) {
            word += c;
        } else {
            finish();
            if (maxWords > 0 && words.size() >= maxWords)
                return words;
        }
    }
    finish();
    if (maxWords > 0 && words.size() > maxWords)
        words.erase(words.begin() + maxWords, words.end());
    return words;
}

// A word as an FTS5 string: it holds only letters and digits, so quoting it is enough to
// keep it a plain term whatever it spells ("AND", "NEAR").
QString ftsString(const QString &word)
{
    return QLatin1Char('"') + word + QLatin1Char('"');
}

// Stocks of the search index with everything their search row is made of.
const QString kIndexSelect = QStringLiteral(
    "SELECT s.id, s.code, s.barcode, s.maker_code, s.oem_no, s.oem1, s.oem2, s.oem3, s.oem4, "
    "s.name, s.other_name, b.name, s.model, g.name, COALESCE(mg.name, '') "
    "FROM stocks s JOIN brands b ON b.id = s.brand_id "
    "JOIN product_groups g ON g.id = s.group_id LEFT JOIN product_groups mg ON mg.id = g.parent_id");

StockIndexText indexTextOf(const QSqlQuery &q)
{
    QStringList codes;
    for (int i = 1; i <= 8; ++i)
        codes << q.value(i).toString();
    QStringList words;
    for (int i = 9; i <= 14; ++i)
        words << q.value(i).toString();
    return stockIndexText(codes, words);
}

[[noreturn]] void throwSqliteError(sqlite3_stmt *q, const char *what)
{
    throw DatabaseError(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(q)))).toStdString());
}

// Ranks are this far apart after a rebuild, leaving room for stocks added in between.
constexpr qint64 kRankStep = 1024;

// The stock numbers a statement with a text and a limit as its parameters finds, read through
// SQLite itself: Qt would keep a QVariant of every number it hands out.
std::vector<int> idsFound(Database &db, const QString &sql, const QString &text, int limit)
{
    std::vector<int> ids;
    CachedStatement statement = db.cached(sql);
    sqlite3_stmt *q = statement.sqliteStatement();
    sqlite3_reset(q);
    const QByteArray utf8 = text.toUtf8();
    if (sqlite3_bind_text(q, 1, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT) != SQLITE_OK
        || sqlite3_bind_int(q, 2, limit) != SQLITE_OK)
        throwSqliteError(q, "binding the search");
    ids.reserve(size_t(limit));
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(q)) == SQLITE_ROW)
        ids.push_back(sqlite3_column_int(q, 0));
    if (step != SQLITE_DONE)
        throwSqliteError(q, "searching");
    return ids;
}

std::vector<int> matchingIds(Database &db, const QString &match, int limit)
{
    return idsFound(db, kSearchMatchSql, match, limit);
}

std::vector<int> exactCodeIds(Database &db, const QString &code, int limit)
{
    return idsFound(db, kExactCodeSql, code, limit);
}

// A stock's whole codes into stock_codes, from the `whole` text of its index row.
void addStockCodes(BatchInsert &insert, const QVariant &stockId, const QString &whole)
{
    for (const QString &code : whole.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        insert.add({code, stockId});
}

std::vector<int> idsOf(QSqlQuery q)
{
    std::vector<int> ids;
    while (q.next())
        ids.push_back(q.value(0).toInt());
    return ids;
}

} // namespace

// The index's rows are numbered in name order, so it hands out matches already sorted and the
// query stops at the limit instead of sorting every match.
const QString kSearchMatchSql = QStringLiteral("SELECT s.id FROM stock_search JOIN stocks s ON s.search_rank = stock_search.rowid "
                                               "WHERE stock_search MATCH ? AND s.active = 1 ORDER BY stock_search.rowid LIMIT ?");

const QString kExactCodeSql = QStringLiteral("SELECT s.id FROM stock_codes c JOIN stocks s ON s.id = c.stock_id "
                                             "WHERE c.code = ? AND s.active = 1 AND s.search_rank IS NOT NULL ORDER BY s.search_rank LIMIT ?");

// ALINANSIPARIS counts the open balances of every account's orders; the partial index
// order_lines_open keeps that to the few open lines of each stock. The names of the brand, the
// groups and the department come from ReferenceNames.
const QString kStockRowsSql = QStringLiteral(
    "SELECT j.key, s.id, s.barcode, s.barcode_no, s.name, s.other_name, s.code, s.maker_code, s.oem_no, "
    "s.oem1, s.oem2, s.oem3, s.oem4, s.dp_code, s.p_code, s.special_code, s.unit, s.brand_id, "
    "s.model, s.group_id, s.department_id, s.colour, s.size, s.vat_rate, s.list_price, "
    "s.campaign, s.campaign_price, s.quantity, s.incoming, s.status, s.is_new, "
    "CASE WHEN s.picture_id IS NULL THEN 0 ELSE 1 END, "
    "(SELECT COALESCE(SUM(l.quantity - l.delivered - l.cancelled), 0) FROM order_lines l "
    " WHERE l.stock_id = s.id AND l.delivered + l.cancelled < l.quantity) "
    "FROM json_each(?) j CROSS JOIN stocks s ON s.id = j.value");

namespace {

// The names of the brands, groups and departments, kept beside each connection: joined to the
// stock rows, each of them was looked up once per row, a good part of reading 500 rows. Read
// again whenever the file has changed; that check is one call and no statement.
struct ReferenceNames
{
    struct Group
    {
        std::string name;
        std::string mainName; // of the parent group; empty for a main group
    };
    bool loaded = false;
    unsigned version = 0;
    std::unordered_map<int, std::string> brands;
    std::unordered_map<int, Group> groups;
    std::unordered_map<int, std::string> departments;
};

std::string textOf(const QVariant &v)
{
    return v.toString().toStdString();
}

// Called while a read of the caller is open: the version is then the one of what it reads.
const ReferenceNames &referenceNames(Database &db)
{
    ReferenceNames &names = db.connectionData<ReferenceNames>();
    const unsigned version = db.dataVersion();
    if (names.loaded && names.version == version)
        return names;
    names = ReferenceNames();
    QSqlQuery q = db.exec(QStringLiteral("SELECT id, name FROM brands"));
    while (q.next())
        names.brands[q.value(0).toInt()] = textOf(q.value(1));
    q = db.exec(QStringLiteral("SELECT g.id, g.name, COALESCE(mg.name, '') FROM product_groups g "
                               "LEFT JOIN product_groups mg ON mg.id = g.parent_id"));
    while (q.next())
        names.groups[q.value(0).toInt()] = {textOf(q.value(1)), textOf(q.value(2))};
    q = db.exec(QStringLiteral("SELECT id, name FROM departments"));
    while (q.next())
        names.departments[q.value(0).toInt()] = textOf(q.value(1));
    names.version = version;
    names.loaded = true;
    return names;
}

template <class Map>
const typename Map::mapped_type &nameIn(const Map &map, int id)
{
    static const typename Map::mapped_type none{};
    const auto it = map.find(id);
    return it != map.end() ? it->second : none;
}

} // namespace

SearchTerms parseSearchText(QStringView text, SearchScope scope)
{
    SearchTerms t;
    t.words = foldedWords(text, kMaxSearchWords, kMaxSearchWordLength);
    if (t.words.isEmpty())
        return t;
    t.joined = t.words.join(QString());
    QStringList terms;
    for (const QString &w : t.words)
        terms << (w.size() >= 2 ? ftsString(w) + QLatin1Char('*') : ftsString(w));
    const QString all = terms.join(QStringLiteral(" AND "));
    const QString joinedPrefix = QStringLiteral("whole : ") + ftsString(t.joined) + QLatin1Char('*');
    switch (scope) {
    case SearchScope::All:
        t.match = QLatin1Char('(') + all + QLatin1Char(')');
        break;
    case SearchScope::Codes:
        t.match = QStringLiteral("{whole codes} : (") + all + QLatin1Char(')');
        break;
    case SearchScope::Names:
        t.match = QStringLiteral("words : (") + all + QLatin1Char(')');
        break;
    }
    if (scope != SearchScope::Names) {
        if (t.words.size() > 1)
            t.match += QStringLiteral(" OR ") + joinedPrefix;
        t.exactCode = t.joined;
    }
    return t;
}

QString normalizeCode(QStringView code)
{
    return foldedWords(code, 0, std::numeric_limits<int>::max()).join(QString());
}

StockIndexText stockIndexText(const QStringList &codes, const QStringList &words)
{
    StockIndexText t;
    QStringList wholeTokens;
    QStringList partTokens;
    for (const QString &code : codes) {
        const QStringList parts = foldedWords(code, 0, std::numeric_limits<int>::max());
        if (parts.isEmpty())
            continue;
        wholeTokens << parts.join(QString());
        if (parts.size() > 1)
            partTokens << parts;
    }
    wholeTokens.removeDuplicates();
    partTokens.removeDuplicates();
    t.whole = wholeTokens.join(QLatin1Char(' '));
    t.codes = partTokens.join(QLatin1Char(' '));
    QStringList wordTokens;
    for (const QString &w : words)
        wordTokens << foldedWords(w, 0, std::numeric_limits<int>::max());
    // The index keeps no positions, so a word that occurs twice counts once anyway.
    wordTokens.removeDuplicates();
    t.words = wordTokens.join(QLatin1Char(' '));
    return t;
}

void indexStock(Database &db, int stockId)
{
    Transaction tx(db);
    const auto oldRank = db.scalar(QStringLiteral("SELECT search_rank FROM stocks WHERE id = ?"), {stockId});
    if (oldRank && !oldRank->isNull()) {
        db.change(QStringLiteral("DELETE FROM stock_search WHERE rowid = ?"), {*oldRank});
        db.change(QStringLiteral("UPDATE stocks SET search_rank = NULL WHERE id = ?"), {stockId});
    }
    db.change(QStringLiteral("DELETE FROM stock_codes WHERE stock_id = ?"), {stockId});
    QSqlQuery q = db.exec(kIndexSelect + QStringLiteral(" WHERE s.id = ?"), {stockId});
    if (!q.next()) {
        tx.commit();
        return;
    }
    const StockIndexText text = indexTextOf(q);
    q.finish();
    {
        BatchInsert codes(db, QStringLiteral("INSERT OR IGNORE INTO stock_codes (code, stock_id)"), 2);
        addStockCodes(codes, stockId, text.whole);
        codes.flush();
    }
    const QString sortKey = db.scalar(QStringLiteral("SELECT sort_key FROM stocks WHERE id = ?"), {stockId})->toString();
    // The ranked neighbours in (sort_key, id) order.
    const auto before = db.scalar(QStringLiteral("SELECT search_rank FROM stocks WHERE search_rank IS NOT NULL AND "
                                                 "(sort_key < ? OR (sort_key = ? AND id < ?)) ORDER BY sort_key DESC, id DESC LIMIT 1"),
                                  {sortKey, sortKey, stockId});
    const auto after = db.scalar(QStringLiteral("SELECT search_rank FROM stocks WHERE search_rank IS NOT NULL AND "
                                                "(sort_key > ? OR (sort_key = ? AND id > ?)) ORDER BY sort_key, id LIMIT 1"),
                                 {sortKey, sortKey, stockId});
    const qint64 low = before ? before->toLongLong() : 0;
    const qint64 high = after ? after->toLongLong() : low + 2 * kRankStep;
    if (high - low < 2) {
        // No room between the neighbours: number everything anew.
        rebuildSearchIndex(db);
        tx.commit();
        return;
    }
    const qint64 rank = after ? low + (high - low) / 2 : low + kRankStep;
    db.change(QStringLiteral("UPDATE stocks SET search_rank = ? WHERE id = ?"), {rank, stockId});
    db.change(QStringLiteral("INSERT INTO stock_search (rowid, whole, codes, words) VALUES (?, ?, ?, ?)"),
              {rank, text.whole, text.codes, text.words});
    tx.commit();
}

namespace {

// Whole codes go into a plain table first and into stock_codes sorted, in one statement: far
// cheaper than inserting millions of keys in random order.
void startCodeRows(Database &db)
{
    db.execScript({QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS code_rows (code TEXT, stock_id INTEGER)"),
                   QStringLiteral("DELETE FROM temp.code_rows")});
}

BatchInsert codeRowsInsert(Database &db)
{
    return BatchInsert(db, QStringLiteral("INSERT INTO temp.code_rows (code, stock_id)"), 2);
}

void moveCodeRows(Database &db)
{
    db.execScript({QStringLiteral("DELETE FROM stock_codes"),
                   QStringLiteral("INSERT OR IGNORE INTO stock_codes (code, stock_id) SELECT code, stock_id FROM temp.code_rows "
                                  "ORDER BY code, stock_id"),
                   QStringLiteral("DELETE FROM temp.code_rows")});
}

} // namespace

void rebuildStockCodes(Database &db)
{
    Transaction tx(db);
    startCodeRows(db);
    {
        BatchInsert insert = codeRowsInsert(db);
        QSqlQuery q = db.exec(kIndexSelect);
        while (q.next())
            addStockCodes(insert, q.value(0), indexTextOf(q).whole);
        insert.flush();
    }
    moveCodeRows(db);
    tx.commit();
}

void rebuildSearchIndex(Database &db)
{
    Transaction tx(db);
    startCodeRows(db);
    // The rows go into a plain table first and into the index with one statement: FTS5 writes
    // its pending terms out at the end of every statement, so row-by-row inserts would leave
    // thousands of small segments behind.
    db.execScript({QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS search_rows (id INTEGER PRIMARY KEY, search_rank INTEGER, "
                                  "whole TEXT, codes TEXT, words TEXT)"),
                   QStringLiteral("DELETE FROM temp.search_rows")});
    {
        BatchInsert insert(db, QStringLiteral("INSERT INTO temp.search_rows (id, search_rank, whole, codes, words)"), 5);
        BatchInsert codes = codeRowsInsert(db);
        QSqlQuery q = db.exec(kIndexSelect + QStringLiteral(" ORDER BY s.sort_key, s.id"));
        qint64 rank = 0;
        while (q.next()) {
            const StockIndexText text = indexTextOf(q);
            rank += kRankStep;
            insert.add({q.value(0), rank, text.whole, text.codes, text.words});
            addStockCodes(codes, q.value(0), text.whole);
        }
        insert.flush();
        codes.flush();
    }
    moveCodeRows(db);
    // The unique index on the ranks is built anew after they are all written: sorting once is
    // much cheaper than half a million inserts in random order.
    db.execScript({QStringLiteral("DELETE FROM stock_search"),
                   QStringLiteral("DROP INDEX stocks_search_rank"),
                   QStringLiteral("DROP INDEX IF EXISTS stocks_search_rank_active"),
                   QStringLiteral("UPDATE stocks SET search_rank = (SELECT r.search_rank FROM temp.search_rows r WHERE r.id = stocks.id)"),
                   QStringLiteral("CREATE UNIQUE INDEX stocks_search_rank ON stocks(search_rank)"),
                   QStringLiteral("CREATE UNIQUE INDEX stocks_search_rank_active ON stocks(search_rank) WHERE active = 1"),
                   QStringLiteral("INSERT INTO stock_search (rowid, whole, codes, words) "
                                  "SELECT search_rank, whole, codes, words FROM temp.search_rows ORDER BY search_rank"),
                   // Emptied rather than dropped: SQLite refuses to drop a table while the caller
                   // still reads from another statement.
                   QStringLiteral("DELETE FROM temp.search_rows"),
                   // One segment instead of several makes prefix queries markedly faster.
                   QStringLiteral("INSERT INTO stock_search (stock_search) VALUES ('optimize')")});
    tx.commit();
}

std::vector<int> findStocks(Database &db, QStringView text, SearchScope scope, int limit)
{
    limit = std::clamp(limit, 0, kSearchCap);
    const SearchTerms terms = parseSearchText(text, scope);
    if (terms.isEmpty() || limit == 0)
        return {};
    std::vector<int> ids;
    if (!terms.exactCode.isEmpty())
        ids = exactCodeIds(db, terms.exactCode, limit);
    if (int(ids.size()) >= limit)
        return ids;
    const std::unordered_set<int> exact(ids.begin(), ids.end());
    // Asking for `limit` more than needed leaves room for the exact matches found again.
    for (int id : matchingIds(db, terms.match, limit + int(exact.size()))) {
        if (int(ids.size()) >= limit)
            break;
        if (!exact.contains(id))
            ids.push_back(id);
    }
    return ids;
}

std::vector<int> newStockIds(Database &db)
{
    return idsOf(db.exec(QStringLiteral("SELECT id FROM stocks WHERE is_new = 1 AND active = 1 "
                                        "ORDER BY new_since DESC, sort_key, id")));
}

std::vector<int> campaignStockIds(Database &db)
{
    return idsOf(db.exec(QStringLiteral("SELECT id FROM stocks WHERE campaign = 1 AND active = 1 "
                                        "ORDER BY sort_key, id")));
}

int newStockCount(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM stocks WHERE is_new = 1 AND active = 1")).value_or(0).toInt();
}

int campaignStockCount(Database &db)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM stocks WHERE campaign = 1 AND active = 1")).value_or(0).toInt();
}

std::vector<StockRow> loadStockRows(Database &db, const std::vector<int> &ids, const AccountPricing &pricing)
{
    if (ids.empty())
        return {};
    // The numbers go in as one JSON array, so the statement has one parameter whatever their
    // count and is prepared once per connection (json_each is SQLite's; PostgreSQL has
    // json_array_elements_text WITH ORDINALITY). Each row comes with its place in the array and
    // goes there, which is cheaper than having SQLite sort whole rows.
    QByteArray list;
    list.reserve(qsizetype(ids.size() * 8 + 2));
    list += '[';
    for (size_t i = 0; i < ids.size(); ++i) {
        if (i > 0)
            list += ',';
        list += QByteArray::number(ids[i]);
    }
    list += ']';
    CachedStatement statement = db.cached(kStockRowsSql);
    // Read through SQLite itself: a QVariant and a UTF-16 copy of every value cost more than
    // the statement, and the texts go out as UTF-8 anyway.
    sqlite3_stmt *q = statement.sqliteStatement();
    sqlite3_reset(q);
    if (sqlite3_bind_text(q, 1, list.constData(), int(list.size()), SQLITE_TRANSIENT) != SQLITE_OK)
        throwSqliteError(q, "binding the stock numbers");
    auto text = [q](int column) {
        const auto *bytes = reinterpret_cast<const char *>(sqlite3_column_text(q, column));
        return bytes ? std::string(bytes, size_t(sqlite3_column_bytes(q, column))) : std::string();
    };
    // The account's discounts are worked out once per brand, not once per row.
    std::unordered_map<int, PreparedDiscounts> discounts;
    // The CROSS JOIN walks the array in its order, so the rows come out in place; their places
    // are kept anyway and sorted by should a plan ever walk otherwise.
    std::vector<StockRow> rows;
    rows.reserve(ids.size());
    std::vector<sqlite3_int64> places;
    places.reserve(ids.size());
    bool inOrder = true;
    const ReferenceNames *names = nullptr;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(q)) == SQLITE_ROW) {
        if (!names)
            names = &referenceNames(db);
        const sqlite3_int64 place = sqlite3_column_int64(q, 0);
        inOrder = inOrder && (places.empty() || place > places.back());
        places.push_back(place);
        StockRow &r = rows.emplace_back();
        int c = 1;
        r.id = sqlite3_column_int(q, c++);
        r.barcode = text(c++);
        r.barcodeNo = sqlite3_column_int(q, c++);
        r.name = text(c++);
        r.otherName = text(c++);
        r.code = text(c++);
        r.makerCode = text(c++);
        r.oemNo = text(c++);
        for (std::string &oem : r.oem)
            oem = text(c++);
        r.dpCode = text(c++);
        r.pCode = text(c++);
        r.specialCode = text(c++);
        r.unit = text(c++);
        r.brandId = sqlite3_column_int(q, c++);
        r.brand = nameIn(names->brands, r.brandId);
        r.model = text(c++);
        const ReferenceNames::Group &group = nameIn(names->groups, sqlite3_column_int(q, c++));
        r.subGroup = group.name;
        r.mainGroup = group.mainName;
        r.department = nameIn(names->departments, sqlite3_column_int(q, c++));
        r.colour = text(c++);
        r.size = text(c++);
        r.vatRate = sqlite3_column_double(q, c++);
        const double listPrice = sqlite3_column_double(q, c++);
        const bool campaign = sqlite3_column_int(q, c++) != 0;
        const double campaignPrice = sqlite3_column_double(q, c++);
        r.quantity = sqlite3_column_double(q, c++);
        r.incoming = sqlite3_column_double(q, c++);
        r.status = sqlite3_column_int(q, c++);
        r.isNew = sqlite3_column_int(q, c++) != 0;
        r.hasPicture = sqlite3_column_int(q, c++) != 0;
        r.openOrders = sqlite3_column_double(q, c++);
        auto brand = discounts.find(r.brandId);
        if (brand == discounts.end())
            brand = discounts.emplace(r.brandId, PreparedDiscounts(pricing.forBrand(r.brandId))).first;
        r.price = stockPrice(listPrice, campaignPrice, campaign && pricing.campaigns, r.vatRate, brand->second);
    }
    if (step != SQLITE_DONE)
        throwSqliteError(q, "reading stock rows");
    if (inOrder)
        return rows;
    std::vector<size_t> order(rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return places[a] < places[b]; });
    std::vector<StockRow> sorted;
    sorted.reserve(rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(rows[i]));
    return sorted;
}

} // namespace vexor
