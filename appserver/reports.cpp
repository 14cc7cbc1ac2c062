/*
 * Builds the printable account documents as PDF bytes: a card payment receipt, an account summary,
 * a receivables table for all accounts or one representative's, and a monthly sales table. It also
 * turns an amount into Turkish words and ages receivables. Each document reads the database,
 * writes its content with the Html helper, and hands it to renderPdf, which prints it through
 * QTextDocument into an in-memory A4 QPdfWriter. The account summary and the receivables table
 * read ledger movements up to a day and pass them to ageReceivables. That function settles the
 * pooled credits against debits by oldest due date and sorts what stays open into buckets by days
 * late.
 */
#include "reports.h"

#include "storage/database.h"
#include "storage/pricing.h"
#include "storage/schema.h"

#include "common/formats.h"
#include "common/satirhesabi.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace vexor {

namespace {

// The distributor's name at the head of every document; `vexor-server` admins set it in the
// settings table.
const QString kSettingCompanyName = QStringLiteral("company_name");
// Passed to readSetting as the default when the settings table gives no company name.
const QString kDefaultCompanyName = QStringLiteral("VEXOR OTOMOTİV YEDEK PARÇA");

// A function-local static, built on the first call and then shared by every number format and
// month name in this file.
const QLocale &turkish()
{
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

// Every running total in this file goes through this after each addition, so float drift cannot
// build up over many rows; for example 0.1 + 0.2 gives 0.3 and not 0.30000000000000004.
double round2(double v)
{
    return roundHalfAwayFromZero(v, 2);
}

// Amounts use the shared kTutarBicimi pattern with the Turkish locale, so the separators follow
// Turkish usage.
QString money(double v)
{
    return formatNumber(v, kTutarBicimi, turkish());
}

// Quantities show at most three decimals and leave out trailing zeros after the decimal point.
QString quantity(double v)
{
    return formatNumber(v, QStringLiteral("#,###,##0.###"), turkish());
}

// An invalid or null date gives an empty cell instead of a placeholder text.
QString day(QDate d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// "B" for a debit balance, "A" for a credit balance, as the statement marks them.
QString side(double balance)
{
    // A balance of exactly zero gets no letter.
    return balance > 0 ? QStringLiteral("B") : balance < 0 ? QStringLiteral("A") : QString();
}

// The amount is shown without its sign and the letter carries the side, e.g. -1250.5 becomes
// money(1250.5) followed by " A"; zero shows as money(0) with no letter.
QString signedBalance(double balance)
{
    const QString s = side(balance);
    return s.isEmpty() ? money(0) : money(std::abs(balance)) + QLatin1Char(' ') + s;
}

// Only the first ten characters are parsed, so a stored date with a time part after it still reads
// as its date.
QDate dateOf(const QVariant &isoText)
{
    return QDate::fromString(isoText.toString().left(10), Qt::ISODate);
}

// The start of the day after `d`: movements "up to d" are those before it.
QString endOf(QDate d)
{
    // moved_at is compared as text with the next day's ISO date, so a movement at any time of day
    // on d falls before that bound and counts.
    return isoDate(d.addDays(1));
}

// A small HTML writer for QTextDocument: headings, label/value blocks and tables.
class Html
{
public:
    // A number column is right-aligned in every row, footer included.
    struct Column
    {
        QString caption;
        bool number = false;
    };

    // Writes the head of the document: the company in small print, the centred title, and a
    // subtitle only when one is given; every text is HTML-escaped, so names with < or & print as
    // they are.
    Html(const QString &company, const QString &title, const QString &subtitle)
    {
        m_text += QStringLiteral("<p style=\"font-size:8pt;\">%1</p>").arg(company.toHtmlEscaped());
        m_text += QStringLiteral("<h2 align=\"center\">%1</h2>").arg(title.toHtmlEscaped());
        if (!subtitle.isEmpty())
            m_text += QStringLiteral("<p align=\"center\">%1</p>").arg(subtitle.toHtmlEscaped());
    }

    void heading(const QString &text)
    {
        m_text += QStringLiteral("<h4>%1</h4>").arg(text.toHtmlEscaped());
    }

    void paragraph(const QString &text)
    {
        m_text += QStringLiteral("<p>%1</p>").arg(text.toHtmlEscaped());
    }

    // A borderless two-column table of bold labels and their values, in the order given.
    void fields(const std::vector<std::pair<QString, QString>> &rows)
    {
        m_text += QStringLiteral("<table cellspacing=\"0\" cellpadding=\"2\">");
        for (const auto &[label, value] : rows) {
            m_text += QStringLiteral("<tr><td><b>%1:</b></td><td>%2</td></tr>")
                          .arg(label.toHtmlEscaped(), value.toHtmlEscaped());
        }
        m_text += QStringLiteral("</table>");
    }

    // A bordered full-width table with a grey header row; the footer, when given, is one more row
    // in bold.
    void table(const std::vector<Column> &columns, const std::vector<QStringList> &rows, const QStringList &footer = {})
    {
        m_text += QStringLiteral("<table border=\"1\" cellspacing=\"0\" cellpadding=\"3\" width=\"100%\" "
                                 "style=\"border-collapse:collapse; border-color:#808080;\"><thead><tr>");
        for (const Column &c : columns)
            m_text += QStringLiteral("<th bgcolor=\"#e0e0e0\">%1</th>").arg(c.caption.toHtmlEscaped());
        m_text += QStringLiteral("</tr></thead>");
        auto row = [&](const QStringList &cells, bool bold) {
            m_text += QStringLiteral("<tr>");
            for (size_t i = 0; i < columns.size(); ++i) {
                // value() yields an empty string for a row shorter than the columns, so a short
                // row pads itself, and cells beyond the last column are dropped.
                const QString cell = cells.value(qsizetype(i)).toHtmlEscaped();
                m_text += QStringLiteral("<td%1>%2</td>")
                              .arg(columns[i].number ? QStringLiteral(" align=\"right\"") : QString(),
                                   bold ? QStringLiteral("<b>%1</b>").arg(cell) : cell);
            }
            m_text += QStringLiteral("</tr>");
        };
        for (const QStringList &r : rows)
            row(r, false);
        if (!footer.isEmpty())
            row(footer, true);
        m_text += QStringLiteral("</table>");
    }

    const QString &text() const { return m_text; }

private:
    QString m_text;
};

// The writer and the document live in the inner block, so their work is over before the buffer is
// closed and its bytes are returned.
QByteArray renderPdf(const QString &title, const Html &html, QPageLayout::Orientation orientation)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("vexor-server"));
        // A resolution of 300 dpi sets how the document's point sizes map onto the page.
        writer.setResolution(300);
        // QTextDocument::print keeps a margin of its own (2 cm) and puts the page number in it.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(0, 0, 0, 0)));
        // The document gets DejaVu Sans at 9 pt; the sans-serif hint lets font matching pick a
        // similar face when that family is not installed.
        QTextDocument doc;
        QFont font(QStringLiteral("DejaVu Sans"), 9);
        font.setStyleHint(QFont::SansSerif);
        doc.setDefaultFont(font);
        doc.setHtml(html.text());
        doc.print(&writer);
    }
    buffer.close();
    return buffer.data();
}

// The company name at the head of every document in this file.
QString companyName(Database &db)
{
    return readSetting(db, kSettingCompanyName, kDefaultCompanyName);
}

// An account's fields as the documents print them; repName is empty when the account has no
// representative.
struct Account
{
    int id = 0;
    QString code, name, contact, address1, address2, district, city, phone1, phone2, gsm, email, taxOffice, taxNumber,
        repName;
    int dueDays = 0;
    double creditLimit = 0;
};

// Returns nullopt when no account has this id, and each document that calls it then returns an
// empty byte array.
std::optional<Account> loadAccount(Database &db, int accountId)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT a.id, a.code, a.name, a.contact, a.address1, a.address2, a.district, a.city, a.phone1, a.phone2, a.gsm, "
        "a.email, a.tax_office, a.tax_number, COALESCE(r.name, ''), a.due_days, a.credit_limit "
        "FROM accounts a LEFT JOIN representatives r ON r.id = a.rep_id WHERE a.id = ?"),
        {accountId});
    if (!q.next())
        return std::nullopt;
    Account a;
    // c walks the SELECT columns in order, so the fields read below must stay in the same order as
    // the query.
    int c = 0;
    a.id = q.value(c++).toInt();
    // These fourteen pointers match SELECT columns 1 to 14, from a.code up to the representative's
    // name.
    for (QString *s : {&a.code, &a.name, &a.contact, &a.address1, &a.address2, &a.district, &a.city, &a.phone1, &a.phone2,
                       &a.gsm, &a.email, &a.taxOffice, &a.taxNumber, &a.repName})
        *s = q.value(c++).toString();
    a.dueDays = q.value(c++).toInt();
    a.creditLimit = q.value(c++).toDouble();
    return a;
}

// Trims each part and drops blank ones before joining, so a missing piece leaves no stray
// separator; e.g. {" A ", "", "B"} with " / " gives "A / B".
QString joined(std::initializer_list<QString> parts, const QString &separator)
{
    QStringList kept;
    for (const QString &p : parts) {
        if (!p.trimmed().isEmpty())
            kept << p.trimmed();
    }
    return kept.join(separator);
}

// Reads the six kLedgerColumns values starting at column `first`; a movement with no due date is
// due on its own date.
LedgerEntry ledgerEntry(const QSqlQuery &q, int first)
{
    LedgerEntry e;
    e.date = dateOf(q.value(first));
    e.due = q.value(first + 1).isNull() ? e.date : dateOf(q.value(first + 1));
    e.kind = q.value(first + 2).toString();
    e.documentNo = q.value(first + 3).toString();
    e.debit = q.value(first + 4).toDouble();
    e.credit = q.value(first + 5).toDouble();
    return e;
}

// One column list for both ledger queries, so ledgerEntry can read either of them from a known
// offset.
const QString kLedgerColumns = QStringLiteral("m.moved_at, m.due_date, m.kind, m.document_no, m.debit, m.credit");

// Movements before the day after `until`, ordered by time and then id, so movements with the same
// time keep their stored order.
std::vector<LedgerEntry> loadLedger(Database &db, int accountId, QDate until)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT %1 FROM account_movements m WHERE m.account_id = ? AND m.moved_at < ? "
                                         "ORDER BY m.moved_at, m.id").arg(kLedgerColumns),
                          {accountId, endOf(until)});
    std::vector<LedgerEntry> entries;
    while (q.next())
        entries.push_back(ledgerEntry(q, 0));
    return entries;
}

// The six captions match agingCells: not yet due, the four overdue ranges that ageReceivables
// buckets by, and the overdue total.
std::vector<QString> agingCaptions()
{
    return {QStringLiteral("Vadesi Gelmemiş"), QStringLiteral("1-30 Gün"), QStringLiteral("31-60 Gün"),
            QStringLiteral("61-90 Gün"), QStringLiteral("90+ Gün"), QStringLiteral("Vadesi Geçen")};
}

// One cell for the not-due amount, one for each overdue bucket, and then their total.
QStringList agingCells(const ReceivableAging &a)
{
    QStringList cells{money(a.notDue)};
    for (double v : a.overdue)
        cells << money(v);
    cells << money(a.overdueTotal());
    return cells;
}

} // namespace

// The amount is rounded to kuruş, and the lira and kuruş parts are written in words separately.
// For example, 1001.5 gives lira 1001 and kurus 50, which reads "bin bir Türk lirası elli kuruş".
QString amountInWords(double amount)
{
    static const char *const ones[] = {"", "bir", "iki", "üç", "dört", "beş", "altı", "yedi", "sekiz", "dokuz"};
    static const char *const tens[] = {"", "on", "yirmi", "otuz", "kırk", "elli", "altmış", "yetmiş", "seksen", "doksan"};
    static const char *const groups[] = {"", "bin", "milyon", "milyar", "trilyon", "katrilyon"};

    // For n from 1 to 999; a single hundred is plain "yüz", so 150 gives "yüz elli" and 250 gives
    // "iki yüz elli".
    auto below1000 = [&](int n) {
        QStringList words;
        const int hundreds = n / 100;
        if (hundreds > 1)
            words << QString::fromUtf8(ones[hundreds]);
        if (hundreds > 0)
            words << QStringLiteral("yüz");
        if ((n / 10) % 10 > 0)
            words << QString::fromUtf8(tens[(n / 10) % 10]);
        if (n % 10 > 0)
            words << QString::fromUtf8(ones[n % 10]);
        return words;
    };
    // Splits n into groups of three digits, starting with the lowest, and prepends each named
    // group; empty groups are skipped, so 1000000 gives "bir milyon" with no thousands word.
    auto number = [&](long long n) {
        if (n == 0)
            return QStringLiteral("sıfır");
        QStringList parts;
        for (int group = 0; n > 0; ++group, n /= 1000) {
            const int chunk = int(n % 1000);
            if (chunk == 0)
                continue;
            QStringList words;
            // "bin", never "bir bin"; but "bir milyon".
            if (!(group == 1 && chunk == 1))
                words = below1000(chunk);
            if (group > 0)
                words << QString::fromUtf8(groups[group]);
            parts.prepend(words.join(QLatin1Char(' ')));
        }
        return parts.join(QLatin1Char(' '));
    };

    // Rounding before llround of the cents keeps a value such as 0.29 from turning into 28 kuruş
    // through 28.999… in floating point.
    const double rounded = roundHalfAwayFromZero(amount, 2);
    const long long cents = std::llround(std::abs(rounded) * 100);
    const long long lira = cents / 100;
    const int kurus = int(cents % 100);
    QString text;
    // A zero amount reads "sıfır Türk lirası"; an amount below one lira, such as 0.5, has only its
    // kuruş part.
    if (lira > 0 || kurus == 0)
        text = number(lira) + QStringLiteral(" Türk lirası");
    if (kurus > 0)
        text += (text.isEmpty() ? QString() : QStringLiteral(" ")) + number(kurus) + QStringLiteral(" kuruş");
    // The sign is taken from the rounded value, since the words were built from its absolute
    // value.
    if (rounded < 0)
        text.prepend(QStringLiteral("eksi "));
    return text;
}

// Each addition is rounded to two decimals, like the buckets themselves.
double ReceivableAging::overdueTotal() const
{
    double total = 0;
    for (double v : overdue)
        total = round2(total + v);
    return total;
}

// The entries are taken by value, so the filtering and sorting below leave the caller's ledger as
// it was.
ReceivableAging ageReceivables(std::vector<LedgerEntry> entries, QDate day)
{
    ReceivableAging a;
    // Movements dated after the report day play no part in it.
    std::erase_if(entries, [day](const LedgerEntry &e) { return e.date > day; });
    // The oldest due date is settled first; on equal due dates the older document.
    std::stable_sort(entries.begin(), entries.end(), [](const LedgerEntry &x, const LedgerEntry &y) {
        return x.due != y.due ? x.due < y.due : x.date < y.date;
    });
    // The total credit is pooled and then used on the debits in due order. For example, with
    // debits of 100 and then 200 and a credit of 150, the first debit is fully settled and 150 of
    // the second stays open.
    double credit = 0;
    for (const LedgerEntry &e : entries) {
        a.debit = round2(a.debit + e.debit);
        credit = round2(credit + e.credit);
    }
    a.credit = credit;
    a.balance = round2(a.debit - a.credit);
    // Credit-only entries are skipped here; their amounts are already in the pool.
    for (const LedgerEntry &e : entries) {
        if (e.debit <= 0)
            continue;
        // Takes from the pool at most the debit's own amount.
        const double settled = std::min(credit, e.debit);
        credit = round2(credit - settled);
        const double remaining = round2(e.debit - settled);
        if (remaining <= 0)
            continue;
        OpenItem item{e.kind, e.documentNo, e.date, e.due, e.debit, remaining, 0};
        // An item due before the day is late by the days between. 45 days late goes into bucket 1
        // (31-60), and more than 90 goes into bucket 3. An item due on the day itself counts as
        // not due.
        if (e.due < day) {
            item.daysLate = int(e.due.daysTo(day));
            const size_t bucket = item.daysLate <= 30 ? 0 : item.daysLate <= 60 ? 1 : item.daysLate <= 90 ? 2 : 3;
            a.overdue[bucket] = round2(a.overdue[bucket] + remaining);
        } else {
            a.notDue = round2(a.notDue + remaining);
        }
        a.openItems.push_back(item);
    }
    // Credit left after every debit is settled is an advance paid by the account.
    a.advance = credit;
    return a;
}

// True only when the running application is a QGuiApplication; the font and text-document
// rendering below belong to Qt's GUI module.
bool documentsAvailable()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

// Returns an empty byte array when no payment has this id. The LEFT JOIN keeps a payment that has
// no collection booked yet.
QByteArray webPaymentReceiptPdf(Database &db, int paymentId)
{
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT w.id, w.paid_at, w.amount, w.installments, w.card_holder, w.card_number, w.bank, w.auth_code, w.reference, "
        "w.status, a.code, a.name, COALESCE(c.number, '') "
        "FROM web_payments w JOIN accounts a ON a.id = w.account_id LEFT JOIN collections c ON c.web_payment_id = w.id "
        "WHERE w.id = ?"),
        {paymentId});
    if (!q.next())
        return {};
    // The time of payment is parsed from ISO text and printed with its minutes.
    const QDateTime paidAt = QDateTime::fromString(q.value(1).toString(), Qt::ISODate);
    const double amount = q.value(2).toDouble();
    const int installments = q.value(3).toInt();
    const QString title = QStringLiteral("Sanal POS Ödeme Dekontu");
    Html html(companyName(db), title, QStringLiteral("Dekont No: %1").arg(q.value(0).toInt()));
    std::vector<std::pair<QString, QString>> fields = {
        {QStringLiteral("İşlem Tarihi"), paidAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"))},
        {QStringLiteral("Cari Kod"), q.value(10).toString()},
        {QStringLiteral("Cari Adı"), q.value(11).toString()},
        {QStringLiteral("Kart Sahibi"), q.value(4).toString()},
        {QStringLiteral("Kart Numarası"), q.value(5).toString()},
        {QStringLiteral("Banka"), q.value(6).toString()},
        {QStringLiteral("Taksit"), installments > 1 ? QStringLiteral("%1 taksit").arg(installments) : QStringLiteral("Tek çekim")},
        {QStringLiteral("Onay Kodu"), q.value(7).toString()},
        {QStringLiteral("Referans No"), q.value(8).toString()},
        {QStringLiteral("İşlem Durumu"), q.value(9).toString()},
    };
    // A payment is booked as a collection once it is approved; the receipt names it then.
    if (!q.value(12).toString().isEmpty())
        fields.push_back({QStringLiteral("Tahsilat Evrak No"), q.value(12).toString()});
    html.fields(fields);
    html.heading(QStringLiteral("Tutar: %1 TL").arg(money(amount)));
    html.paragraph(QStringLiteral("Yalnız %1.").arg(amountInWords(amount)));
    html.paragraph(QStringLiteral("Bu dekont sanal POS üzerinden yapılan kart ödemesinin bilgisi içindir."));
    return renderPdf(title, html, QPageLayout::Portrait);
}

// Returns an empty byte array for an unknown account. The balance, aging and open items all come
// from the ledger as of the day, so they agree with each other.
QByteArray accountSummaryPdf(Database &db, int accountId, QDate day)
{
    const std::optional<Account> account = loadAccount(db, accountId);
    if (!account)
        return {};
    const Account &a = *account;
    const std::vector<LedgerEntry> ledger = loadLedger(db, accountId, day);
    const ReceivableAging aging = ageReceivables(ledger, day);

    const QString title = QStringLiteral("Cari Özeti");
    // The parameter named day hides the file's day() function, hence the qualified call here and
    // below.
    Html html(companyName(db), title, QStringLiteral("Tarih: %1").arg(::vexor::day(day)));
    html.heading(QStringLiteral("Cari Bilgileri"));
    html.fields({
        {QStringLiteral("Cari Kod"), a.code},
        {QStringLiteral("Cari Adı"), a.name},
        {QStringLiteral("Yetkili"), a.contact},
        {QStringLiteral("Adres"), joined({a.address1, a.address2}, QStringLiteral(" "))},
        {QStringLiteral("İlçe / İl"), joined({a.district, a.city}, QStringLiteral(" / "))},
        {QStringLiteral("Telefon"), joined({a.phone1, a.phone2, a.gsm}, QStringLiteral(", "))},
        {QStringLiteral("Vergi D. / No"), joined({a.taxOffice, a.taxNumber}, QStringLiteral(" / "))},
        {QStringLiteral("Satıcı"), a.repName},
        {QStringLiteral("Vade (Gün)"), QString::number(a.dueDays)},
        {QStringLiteral("Kredi Limiti"), money(a.creditLimit)},
    });

    html.heading(QStringLiteral("Bakiye"));
    // A one-row table of total debit, total credit and the signed balance as of the day.
    html.table({{QStringLiteral("Toplam Borç"), true}, {QStringLiteral("Toplam Alacak"), true}, {QStringLiteral("Bakiye"), true}},
               {{money(aging.debit), money(aging.credit), signedBalance(aging.balance)}});

    html.heading(QStringLiteral("Alacak Vadeleri"));
    std::vector<Html::Column> agingColumns;
    for (const QString &caption : agingCaptions())
        agingColumns.push_back({caption, true});
    agingColumns.push_back({QStringLiteral("Avans"), true});
    // The aging row gets one extra cell for the advance, matching the extra Avans column.
    html.table(agingColumns, {agingCells(aging) << money(aging.advance)});

    html.heading(QStringLiteral("Açık Borçlar"));
    if (aging.openItems.empty()) {
        html.paragraph(QStringLiteral("Açık borç yok."));
    } else {
        std::vector<QStringList> rows;
        for (const OpenItem &i : aging.openItems) {
            rows.push_back({i.documentNo, i.kind, ::vexor::day(i.date), ::vexor::day(i.due), money(i.amount), money(i.remaining),
                            i.daysLate > 0 ? QString::number(i.daysLate) : QString()});
        }
        // The footer's remaining total is the not-due amount plus the overdue total, which equals
        // the sum of the remaining amounts of the listed items.
        html.table({{QStringLiteral("Evrak No")}, {QStringLiteral("Tür")}, {QStringLiteral("Tarih")}, {QStringLiteral("Vade")},
                    {QStringLiteral("Tutar"), true}, {QStringLiteral("Kalan"), true}, {QStringLiteral("Gecikme (Gün)"), true}},
                   rows, {QStringLiteral("Toplam"), {}, {}, {}, {}, money(round2(aging.notDue + aging.overdueTotal())), {}});
    }

    // Order balances are what is open now; they have no history to take a day from.
    html.heading(QStringLiteral("Açık Sipariş Bakiyeleri (güncel)"));
    // Only lines with some quantity still open are read; column 5 is the quantity still open after
    // deliveries and cancellations.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT o.id, o.ordered_at, s.code, s.name, l.quantity, l.quantity - l.delivered - l.cancelled, l.unit_price, "
        "l.ind1, l.ind2, l.ind3, l.ind4, l.vat_rate "
        "FROM order_lines l JOIN orders o ON o.id = l.order_id JOIN stocks s ON s.id = l.stock_id "
        "WHERE o.account_id = ? AND l.delivered + l.cancelled < l.quantity ORDER BY o.ordered_at, o.id, l.line_no"),
        {accountId});
    std::vector<QStringList> balanceRows;
    double balanceTotal = 0;
    while (q.next()) {
        Discounts discounts;
        for (size_t k = 0; k < discounts.rates.size(); ++k)
            discounts.rates[k] = q.value(7 + int(k)).toDouble();
        // The net amount of each line is worked out from its unit price, its open quantity, its
        // VAT rate and its four discount rates, so the total covers what is still open and not the
        // whole order.
        const double net = satirTutarlariHesapla(q.value(6).toDouble(), q.value(5).toDouble(), q.value(11).toDouble(),
                                                 discounts.rates).satirNet;
        balanceTotal = round2(balanceTotal + net);
        balanceRows.push_back({QString::number(q.value(0).toInt()), ::vexor::day(dateOf(q.value(1))), q.value(2).toString(),
                               q.value(3).toString(), quantity(q.value(4).toDouble()), quantity(q.value(5).toDouble()),
                               money(net)});
    }
    if (balanceRows.empty()) {
        html.paragraph(QStringLiteral("Açık sipariş bakiyesi yok."));
    } else {
        const auto lines = qsizetype(balanceRows.size());
        html.table({{QStringLiteral("Sipariş No")}, {QStringLiteral("Tarih")}, {QStringLiteral("Stok Kodu")}, {QStringLiteral("Stok Adı")},
                    {QStringLiteral("Miktar"), true}, {QStringLiteral("Kalan"), true}, {QStringLiteral("Net Tutar"), true}},
                   balanceRows, {QStringLiteral("%1 satır").arg(lines), {}, {}, {}, {}, {}, money(balanceTotal)});
    }

    html.heading(QStringLiteral("Son Hareketler"));
    std::vector<QStringList> moves;
    // The running balance is summed over the whole ledger before it is cut down, so the rows that
    // stay show the true balance after each movement.
    double running = 0;
    for (const LedgerEntry &e : ledger) {
        running = round2(running + e.debit - e.credit);
        moves.push_back({::vexor::day(e.date), e.kind, e.documentNo, money(e.debit), money(e.credit), signedBalance(running)});
    }
    constexpr size_t kLastMovements = 10;
    // Keeps only the last ten movements, which are the newest given the ledger's order.
    if (moves.size() > kLastMovements)
        moves.erase(moves.begin(), moves.end() - kLastMovements);
    if (moves.empty())
        html.paragraph(QStringLiteral("Hareket yok."));
    else
        html.table({{QStringLiteral("Tarih")}, {QStringLiteral("Tür")}, {QStringLiteral("Evrak No")}, {QStringLiteral("Borç"), true},
                    {QStringLiteral("Alacak"), true}, {QStringLiteral("Bakiye"), true}},
                   moves);
    return renderPdf(title, html, QPageLayout::Portrait);
}

// A repId of 0 covers every account, and the heading then names all representatives.
QByteArray receivablesPdf(Database &db, int repId, QDate day)
{
    struct Row
    {
        QString code, name, repName;
        int dueDays = 0;
        std::vector<LedgerEntry> ledger;
    };
    std::map<int, Row> rows; // by account id
    QString repName = QStringLiteral("Tümü");
    // A representative id that is not found leaves an empty name in the heading.
    if (repId > 0)
        repName = db.scalar(QStringLiteral("SELECT name FROM representatives WHERE id = ?"), {repId}).value_or(QString()).toString();
    // The inner join means an account with no movement before the day after `day` does not appear
    // at all.
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT a.id, a.code, a.name, COALESCE(r.name, ''), a.due_days, %1 "
        "FROM accounts a LEFT JOIN representatives r ON r.id = a.rep_id "
        "JOIN account_movements m ON m.account_id = a.id AND m.moved_at < ? "
        "WHERE (? = 0 OR a.rep_id = ?) ORDER BY a.id, m.moved_at, m.id").arg(kLedgerColumns),
        {endOf(day), repId, repId});
    while (q.next()) {
        // operator[] makes the row on an account's first movement, and the empty code shows that
        // its details still need filling.
        Row &r = rows[q.value(0).toInt()];
        if (r.code.isEmpty()) {
            r.code = q.value(1).toString();
            r.name = q.value(2).toString();
            r.repName = q.value(3).toString();
            r.dueDays = q.value(4).toInt();
        }
        r.ledger.push_back(ledgerEntry(q, 5));
    }

    std::vector<std::pair<const Row *, ReceivableAging>> aged;
    for (const auto &[id, r] : rows) {
        ReceivableAging a = ageReceivables(r.ledger, day);
        // Accounts whose balance comes to exactly zero are left out of the table.
        if (a.balance != 0)
            aged.emplace_back(&r, std::move(a));
    }
    // The rows are built in account-id order and then sorted by account code for printing.
    std::sort(aged.begin(), aged.end(), [](const auto &x, const auto &y) { return x.first->code < y.first->code; });

    const QString title = QStringLiteral("Cari Toplu Alacak Vadeleri");
    Html html(companyName(db), title, QStringLiteral("Tarih: %1    Satıcı: %2").arg(::vexor::day(day), repName));
    std::vector<Html::Column> columns = {{QStringLiteral("Cari Kod")}, {QStringLiteral("Cari Adı")}, {QStringLiteral("Satıcı")},
                                         {QStringLiteral("Vade"), true}, {QStringLiteral("Bakiye"), true}};
    for (const QString &caption : agingCaptions())
        columns.push_back({caption, true});
    std::vector<QStringList> tableRows;
    // Only the balance and the bucket totals are summed here, as these are all the footer prints.
    ReceivableAging total;
    for (const auto &[r, a] : aged) {
        tableRows.push_back(QStringList{r->code, r->name, r->repName, QString::number(r->dueDays), signedBalance(a.balance)}
                            + agingCells(a));
        total.balance = round2(total.balance + a.balance);
        total.notDue = round2(total.notDue + a.notDue);
        for (size_t k = 0; k < total.overdue.size(); ++k)
            total.overdue[k] = round2(total.overdue[k] + a.overdue[k]);
    }
    if (tableRows.empty()) {
        html.paragraph(QStringLiteral("Bakiyesi olan cari yok."));
    } else {
        html.table(columns, tableRows,
                   QStringList{QStringLiteral("Toplam"), QStringLiteral("%1 cari").arg(tableRows.size()), {}, {},
                               signedBalance(total.balance)}
                       + agingCells(total));
    }
    // Landscape pages give room for the eleven columns.
    return renderPdf(title, html, QPageLayout::Landscape);
}

// Returns an empty byte array for an unknown account. The monthly balances start from the sum of
// all movements before `from`.
QByteArray accountSalesPdf(Database &db, int accountId, QDate from, QDate to)
{
    const std::optional<Account> account = loadAccount(db, accountId);
    if (!account)
        return {};
    const Account &a = *account;

    const double opening = round2(db.scalar(QStringLiteral("SELECT COALESCE(SUM(debit - credit), 0) FROM account_movements "
                                                           "WHERE account_id = ? AND moved_at < ?"),
                                            {accountId, isoDate(from)})
                                      .value_or(0)
                                      .toDouble());
    struct Month
    {
        double sales = 0, returns = 0, collections = 0, payments = 0, other = 0;
    };
    // The key counts months, e.g. a March gives key % 12 == 2, and the month number is key % 12 +
    // 1. Every month from `from` to `to` is created first, so a month with no movements still
    // prints as a zero row.
    std::map<int, Month> months; // year * 12 + month - 1
    // Starts on the first day of from's month, so the month of `from` is included even when `from`
    // falls mid-month.
    for (QDate m(from.year(), from.month(), 1); m <= to; m = m.addMonths(1))
        months[m.year() * 12 + m.month() - 1];
    QSqlQuery q = db.exec(QStringLiteral("SELECT moved_at, kind, debit, credit FROM account_movements "
                                         "WHERE account_id = ? AND moved_at >= ? AND moved_at < ? ORDER BY moved_at, id"),
                          {accountId, isoDate(from), endOf(to)});
    while (q.next()) {
        const QDate d = dateOf(q.value(0));
        Month &m = months[d.year() * 12 + d.month() - 1];
        const QString kind = q.value(1).toString();
        const double debit = q.value(2).toDouble();
        const double credit = q.value(3).toDouble();
        // Sales, payments and other movements are counted as debit minus credit, and returns and
        // collections as credit minus debit, so each column shows a positive amount in the usual
        // case.
        if (kind == kMovementInvoice)
            m.sales = round2(m.sales + debit - credit);
        else if (kind == kMovementReturnInvoice)
            m.returns = round2(m.returns + credit - debit);
        else if (kind == kMovementCollection)
            m.collections = round2(m.collections + credit - debit);
        else if (kind == kMovementPayment)
            m.payments = round2(m.payments + debit - credit);
        else
            m.other = round2(m.other + debit - credit);
    }

    const QString title = QStringLiteral("Cari Alış Satış Tablosu (Satıcılı)");
    Html html(companyName(db), title, QStringLiteral("%1 - %2").arg(day(from), day(to)));
    html.fields({
        {QStringLiteral("Cari Kod"), a.code},
        {QStringLiteral("Cari Adı"), a.name},
        {QStringLiteral("Satıcı"), a.repName},
        {QStringLiteral("Devir Bakiyesi"), signedBalance(opening)},
    });

    html.heading(QStringLiteral("Aylık Hareketler"));
    std::vector<QStringList> rows;
    Month total;
    double balance = opening;
    for (const auto &[key, m] : months) {
        // Returns and collections are credit-side totals, so they are subtracted; this keeps the
        // balance equal to the opening balance plus every debit minus every credit.
        balance = round2(balance + m.sales - m.returns - m.collections + m.payments + m.other);
        // The month's name in Turkish, then the year.
        const QString month = turkish().standaloneMonthName(key % 12 + 1) + QLatin1Char(' ') + QString::number(key / 12);
        rows.push_back({month, money(m.sales), money(m.returns), money(round2(m.sales - m.returns)), money(m.collections),
                        money(m.payments), money(m.other), signedBalance(balance)});
        total.sales = round2(total.sales + m.sales);
        total.returns = round2(total.returns + m.returns);
        total.collections = round2(total.collections + m.collections);
        total.payments = round2(total.payments + m.payments);
        total.other = round2(total.other + m.other);
    }
    html.table({{QStringLiteral("Ay")}, {QStringLiteral("Satış"), true}, {QStringLiteral("İade"), true},
                {QStringLiteral("Net Satış"), true}, {QStringLiteral("Tahsilat"), true}, {QStringLiteral("Tediye"), true},
                {QStringLiteral("Diğer"), true}, {QStringLiteral("Bakiye"), true}},
               rows,
               {QStringLiteral("Toplam"), money(total.sales), money(total.returns), money(round2(total.sales - total.returns)),
                money(total.collections), money(total.payments), money(total.other), signedBalance(balance)});

    html.heading(QStringLiteral("Satıcı Bazında Satışlar"));
    // The parameters follow the placeholders: the kind counted as an invoice, the kind summed as
    // sales, the kind summed as returns, then the account and the period. Invoices with no
    // representative are grouped under an empty name.
    QSqlQuery reps = db.exec(QStringLiteral(
        "SELECT COALESCE(r.name, ''), SUM(CASE WHEN i.kind = ? THEN 1 ELSE 0 END), "
        "SUM(CASE WHEN i.kind = ? THEN i.grand_total ELSE 0 END), SUM(CASE WHEN i.kind = ? THEN i.grand_total ELSE 0 END) "
        "FROM invoices i LEFT JOIN representatives r ON r.id = i.rep_id "
        "WHERE i.account_id = ? AND i.issued_at >= ? AND i.issued_at < ? GROUP BY COALESCE(r.name, '') ORDER BY 1"),
        {kMovementInvoice, kMovementInvoice, kMovementReturnInvoice, accountId, isoDate(from), endOf(to)});
    std::vector<QStringList> repRows;
    int invoiceCount = 0;
    double repSales = 0, repReturns = 0;
    while (reps.next()) {
        const double sales = round2(reps.value(2).toDouble());
        const double returns = round2(reps.value(3).toDouble());
        invoiceCount += reps.value(1).toInt();
        repSales = round2(repSales + sales);
        repReturns = round2(repReturns + returns);
        repRows.push_back({reps.value(0).toString(), QString::number(reps.value(1).toInt()), money(sales), money(returns),
                           money(round2(sales - returns))});
    }
    if (repRows.empty())
        html.paragraph(QStringLiteral("Bu dönemde fatura yok."));
    else
        html.table({{QStringLiteral("Satıcı")}, {QStringLiteral("Fatura Adedi"), true}, {QStringLiteral("Satış"), true},
                    {QStringLiteral("İade"), true}, {QStringLiteral("Net Satış"), true}},
                   repRows,
                   {QStringLiteral("Toplam"), QString::number(invoiceCount), money(repSales), money(repReturns),
                    money(round2(repSales - repReturns))});
    // Landscape for the eight-column monthly table.
    return renderPdf(title, html, QPageLayout::Landscape);
}

} // namespace vexor
