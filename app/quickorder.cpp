/*
 * Turns an order list into order lines and checks them against a loaded stock table.
 * decodeListFile decodes the bytes. parseOrderList guesses the separator and yields OrderLine
 * entries, each with a line number, a code and a parsed quantity. codeKey normalises codes so that
 * exactMatches and scannedBarcodeRow can compare them with the stock code columns, and rowsOf
 * copies the matched rows into their own table. The preview and the totals price each valid
 * QuickOrderLine through satirTutarlariHesapla.
 */
#include "quickorder.h"

#include "common/formats.h"
#include "common/satirhesabi.h"
#include "common/turkish.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <array>

namespace vexor {

using namespace Qt::StringLiterals;

QString decodeListFile(const QByteArray &bytes)
{
    // A UTF-8 byte order mark settles the encoding at once, and the mark is dropped before
    // decoding.
    static const QByteArray bom("\xEF\xBB\xBF");
    if (bytes.startsWith(bom))
        return QString::fromUtf8(bytes.mid(bom.size()));
    // The decoder is stateless, so hasError covers the whole buffer: a single invalid byte
    // anywhere sends the file to the fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    // Not UTF-8: a Turkish Windows program wrote it.
    QStringDecoder turkish("windows-1254");
    // If the windows-1254 codec is missing, Latin-1 still maps every byte to a character, so this
    // function always returns text.
    if (turkish.isValid())
        return turkish(bytes);
    return QString::fromLatin1(bytes);
}

std::optional<double> readPieceCount(QStringView text)
{
    // Accepts plain digits ("12"), or dot-grouped thousands ("1.000"), optionally followed by a
    // comma and zeros ("5,00"). It rejects "1,5", "1.00" and negative numbers.
    static const QRegularExpression pattern(u"^(\\d{1,3}(?:\\.\\d{3})+|\\d+)(?:,0+)?$"_s);
    const QRegularExpressionMatch m = pattern.match(text.trimmed().toString());
    if (!m.hasMatch())
        return std::nullopt;
    QString digits = m.captured(1);
    digits.remove(u'.');
    bool ok = false;
    // More than nine digits are refused before conversion. Example: "1.000,00" becomes "1000",
    // which gives 1000.0; "1.000.001" becomes 1000001, which is above the 1000000 limit and
    // rejected.
    const qint64 value = digits.size() > 9 ? -1 : digits.toLongLong(&ok);
    if (!ok || value < 1 || value > 1000000)
        return std::nullopt;
    return double(value);
}

namespace {

// Splits a line at `separator`, outside double quotes; quoted fields lose their quotes and a
// doubled quote inside stands for one.
QStringList splitFields(QStringView line, QChar separator)
{
    QStringList fields;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"' && field.trimmed().isEmpty()) {
            field.clear();
            quoted = true;
        } else if (c == separator) {
            fields << field;
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field is added after the loop, so a line without a separator gives one field and an
    // empty line gives one empty field.
    fields << field;
    return fields;
}

bool hasUnquoted(QStringView line, QChar separator)
{
    // Every quote toggles the state, so a doubled quote cancels itself out; the function only asks
    // whether one separator appears outside quotes.
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"')
            quoted = !quoted;
        else if (c == separator && !quoted)
            return true;
    }
    return false;
}

bool hasLetter(QStringView text)
{
    for (const QChar c : text) {
        if (c.isLetter())
            return true;
    }
    return false;
}

bool hasDigit(QStringView text)
{
    for (const QChar c : text) {
        if (c.isDigit())
            return true;
    }
    return false;
}

} // namespace

QList<OrderLine> parseOrderList(const QString &text)
{
    // Any line-ending style splits the text. A U+FEFF at the start of text that did not come
    // through decodeListFile is removed from the first line.
    QStringList rawLines = text.split(QRegularExpression(u"\r\n|\r|\n"_s));
    if (!rawLines.isEmpty() && rawLines.first().startsWith(QChar(0xFEFF)))
        rawLines.first().remove(0, 1);

    int nonEmpty = 0;
    std::array<int, 3> withSeparator{};
    const std::array<QChar, 3> separators{u'\t', u';', u','};
    for (const QString &line : rawLines) {
        if (line.trimmed().isEmpty())
            continue;
        ++nonEmpty;
        for (size_t s = 0; s < separators.size(); ++s) {
            if (hasUnquoted(line, separators[s]))
                ++withSeparator[s];
        }
    }
    // The first of tab, semicolon and comma that appears outside quotes on at least half of the
    // non-blank lines wins. With 4 such lines, 2 with ';' and 3 with ',', the semicolon wins (2*2
    // >= 4) even though commas are more common.
    std::optional<QChar> separator;
    for (size_t s = 0; s < separators.size() && !separator; ++s) {
        if (withSeparator[s] > 0 && 2 * withSeparator[s] >= nonEmpty)
            separator = separators[s];
    }

    QList<OrderLine> lines;
    bool first = true;
    for (qsizetype i = 0; i < rawLines.size(); ++i) {
        const QString &raw = rawLines[i];
        QString code;
        QString quantity;
        if (separator) {
            const QStringList fields = splitFields(raw, *separator);
            code = fields.value(0).trimmed();
            quantity = fields.value(1).trimmed();
        } else {
            // Words split on whitespace. For "ABC 123 5" the quantity is 5 and the code is "ABC
            // 123"; for "ABC 123", 123 has no letters, so it becomes the quantity. On the first
            // line, a last word with no digits is also taken, so the header test can drop it.
            QStringList words = raw.simplified().split(u' ', Qt::SkipEmptyParts);
            // The last word is the quantity when it is no code part (it has no letters).
            if (words.size() >= 2 && (!hasLetter(words.last()) || (first && !hasDigit(words.last()))))
                quantity = words.takeLast();
            code = words.join(u' ');
        }
        if (code.isEmpty() && quantity.isEmpty())
            continue;
        // A header row names its columns: its quantity is a word.
        const bool header = first && hasLetter(quantity);
        first = false;
        if (header)
            continue;
        OrderLine line;
        // Line numbers count the raw lines from 1, blank lines included, so a number points at the
        // user's own line.
        line.lineNo = int(i) + 1;
        line.code = code;
        line.quantityText = quantity;
        // A missing quantity means one piece; an unreadable one stays nullopt, which gives the
        // "Geçersiz miktar" status.
        line.quantity = quantity.isEmpty() ? std::optional<double>(1.0) : readPieceCount(quantity);
        lines << line;
    }
    return lines;
}

QString codeKey(QStringView code)
{
    // After folding, only letters and digits are kept, so "AB-12.3" and "AB 123" give the same
    // key.
    const QString folded = foldTurkish(code);
    QString key;
    key.reserve(folded.size());
    for (const QChar c : folded) {
        if (c.isLetterOrNumber())
            key += c;
    }
    return key;
}

const QStringList &matchedCodeFields()
{
    static const QStringList fields{u"BARKOD"_s, u"FINISHKOD"_s, u"URETICIKODU"_s, u"OEMNO"_s,
                                    u"OEM1"_s,   u"OEM2"_s,      u"OEM3"_s,        u"OEM4"_s};
    return fields;
}

std::vector<int> exactMatches(const MemTable &stocks, const QString &key)
{
    std::vector<int> rows;
    // An empty key never matches, and an inactive table yields no rows.
    if (key.isEmpty() || !stocks.isActive())
        return rows;
    std::vector<int> columns;
    // Code fields missing from the table are skipped, not treated as errors.
    for (const QString &field : matchedCodeFields()) {
        const int c = stocks.fieldIndex(field);
        if (c >= 0)
            columns.push_back(c);
    }
    const int number = stocks.fieldIndex(u"STOK_STOKNO");
    std::vector<qint64> seen;
    for (int r = 0; r < stocks.rowCount(); ++r) {
        bool match = false;
        for (const int c : columns) {
            if (!stocks.isNull(r, c) && codeKey(stocks.asString(r, c)) == key) {
                match = true;
                break;
            }
        }
        if (!match)
            continue;
        // Rows are de-duplicated by stock number. Without a STOK_STOKNO column the row index is
        // used instead, so no two rows collapse into one.
        const qint64 stokno = number >= 0 ? stocks.asInt(r, number) : r;
        if (std::find(seen.begin(), seen.end(), stokno) != seen.end())
            continue;
        seen.push_back(stokno);
        rows.push_back(r);
    }
    return rows;
}

int scannedBarcodeRow(const MemTable &stocks, QStringView searched)
{
    const QString key = codeKey(searched);
    const int barcode = stocks.isActive() ? stocks.fieldIndex(u"BARKOD") : -1;
    const int number = stocks.isActive() ? stocks.fieldIndex(u"STOK_STOKNO") : -1;
    // Without a key or a BARKOD column, no row is reported (-1).
    if (key.isEmpty() || barcode < 0)
        return -1;
    int found = -1;
    for (int r = 0; r < stocks.rowCount(); ++r) {
        if (stocks.isNull(r, barcode) || codeKey(stocks.asString(r, barcode)) != key)
            continue;
        // The same stock listed twice is still one stock.
        if (found >= 0 && (number < 0 || stocks.asInt(found, number) != stocks.asInt(r, number)))
            return -1;
        if (found < 0)
            found = r;
    }
    return found;
}

MemTable rowsOf(const MemTable &stocks, const std::vector<int> &rows)
{
    // The copy gets the same field definitions in the same order; only non-null cells are set, the
    // rest stay as appendRow left them.
    MemTable copy;
    std::vector<FieldDef> fields;
    for (int c = 0; c < stocks.fieldCount(); ++c)
        fields.push_back(stocks.field(c));
    copy.setFields(std::move(fields));
    for (const int r : rows) {
        const int to = copy.appendRow();
        for (int c = 0; c < stocks.fieldCount(); ++c) {
            if (!stocks.isNull(r, c))
                copy.setValue(to, c, stocks.value(r, c));
        }
    }
    return copy;
}

namespace {

double number(const MemTable &t, int row, QStringView field)
{
    const int c = t.fieldIndex(field);
    // A missing field or a null cell counts as 0, so a stock without discount fields is priced
    // with rates of 0.
    return c < 0 || t.isNull(row, c) ? 0.0 : t.asDouble(row, c);
}

// The cart's own arithmetic for a valid line: the stock's price and rates, as the stock list
// adds a line.
SatirTutarlari lineAmounts(const QuickOrderLine &line)
{
    const MemTable &t = line.found;
    const int r = line.chosen;
    // Both callers check line.valid() first, and the quantity is dereferenced here without a test.
    return satirTutarlariHesapla(number(t, r, u"FIYAT"), *line.typed.quantity, number(t, r, u"KDV"),
                                 {number(t, r, u"IND1"), number(t, r, u"IND2"), number(t, r, u"IND3"),
                                  number(t, r, u"IND4")});
}

} // namespace

QString lineStatusText(const QuickOrderLine &line, bool addFailed)
{
    // The order of the checks decides the status. A line with a bad quantity and an unknown code
    // reads "Geçersiz miktar", not "Bulunamadı".
    if (!line.typed.quantity)
        return u"Geçersiz miktar"_s;
    if (line.found.isActive() && line.found.rowCount() == 0)
        return u"Bulunamadı"_s;
    // A line that is not chosen shows an empty status unless more than one row was found, for
    // example a single found row that was not picked.
    if (line.chosen < 0)
        return line.found.rowCount() > 1 ? u"Birden fazla stok"_s : QString();
    if (line.added)
        return u"Eklendi"_s;
    // "Eklenmedi" appears only when an add was attempted (addFailed) and this line was not added.
    return addFailed ? u"Eklenmedi"_s : QString();
}

MemTable quickOrderPreview(const QList<QuickOrderLine> &lines, bool addFailed)
{
    MemTable t;
    // The setValue and setNull calls below address the columns by position 0 to 9 in this order,
    // so reordering this list means changing those indexes too.
    t.setFields({{u"SATIR"_s, FieldType::Int32, {}},
                 {u"KOD"_s, FieldType::String, {}},
                 {u"MIKTAR"_s, FieldType::Double, u"#,###,##0"_s},
                 {u"DURUM"_s, FieldType::Int32, {}},
                 {u"BARKOD"_s, FieldType::String, {}},
                 {u"ADI"_s, FieldType::String, {}},
                 {u"NETFIYAT"_s, FieldType::Double, kTutarBicimi},
                 {u"KDVDAHIL"_s, FieldType::Double, kTutarBicimi},
                 {u"TUTAR"_s, FieldType::Double, kTutarBicimi},
                 {u"SONUC"_s, FieldType::String, {}}});
    t.reserveRows(int(lines.size()));
    for (const QuickOrderLine &line : lines) {
        const int r = t.appendRow();
        t.setValue(r, 0, line.typed.lineNo);
        t.setString(r, 1, line.typed.code);
        if (line.typed.quantity)
            t.setValue(r, 2, *line.typed.quantity);
        else
            t.setNull(r, 2);
        if (line.chosen >= 0) {
            const MemTable &f = line.found;
            const int s = line.chosen;
            const int durum = f.fieldIndex(u"DURUM");
            if (durum >= 0 && !f.isNull(s, durum))
                t.setValue(r, 3, f.asInt(s, durum));
            else
                t.setNull(r, 3);
            t.setString(r, 4, f.asString(s, f.fieldIndex(u"BARKOD")));
            t.setString(r, 5, f.asString(s, f.fieldIndex(u"ADI")));
        } else {
            t.setNull(r, 3);
        }
        // Only valid lines get prices; all other lines leave the three amount cells null.
        if (line.valid()) {
            const SatirTutarlari a = lineAmounts(line);
            t.setValue(r, 6, a.birimNet);
            t.setValue(r, 7, a.kdvDahilBirim);
            t.setValue(r, 8, a.genelTutar);
        } else {
            t.setNull(r, 6);
            t.setNull(r, 7);
            t.setNull(r, 8);
        }
        t.setString(r, 9, lineStatusText(line, addFailed));
    }
    return t;
}

QuickOrderTotals quickOrderTotals(const QList<QuickOrderLine> &lines)
{
    QuickOrderTotals totals;
    for (const QuickOrderLine &line : lines) {
        if (!line.valid())
            continue;
        const SatirTutarlari a = lineAmounts(line);
        ++totals.lines;
        // Each running total is rounded after every line, so the result is a sum of rounded steps
        // rather than one rounding at the end. lines counts only the valid lines.
        totals.net = Yuvarla(totals.net + a.satirNet);
        totals.vat = Yuvarla(totals.vat + a.vergi);
        totals.total = Yuvarla(totals.total + a.genelTutar);
    }
    return totals;
}

} // namespace vexor
