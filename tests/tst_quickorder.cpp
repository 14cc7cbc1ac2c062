// The quick order's plain rules: reading a pasted list or a list file, quantities of pieces,
// exact code matching after the search's folding, and the preview and totals of the lines.
#include "app/quickorder.h"

#include "common/formats.h"
#include "common/satirhesabi.h"

#include <QtTest>

using namespace vexor;
using namespace Qt::StringLiterals;

namespace {

// "code|quantity text|quantity or -1 for none" per line, joined by "/".
QString describe(const QList<OrderLine> &lines)
{
    QStringList parts;
    // An empty list joins to an empty string, which is what the "nothing" row of the parsing data
    // compares against.
    for (const OrderLine &l : lines)
        parts << u"%1|%2|%3"_s.arg(l.code, l.quantityText).arg(l.quantity ? *l.quantity : -1);
    return parts.join(u'/');
}

// A stock list with the fields matching and pricing read.
MemTable stockList()
{
    MemTable t;
    // The order of these fields matters: the add helper below writes by column index, so index 0
    // is STOK_STOKNO, 1 is BARKOD and 13 is IND4.
    t.setFields({{u"STOK_STOKNO"_s, FieldType::Int32, {}},
                 {u"BARKOD"_s, FieldType::String, {}},
                 {u"FINISHKOD"_s, FieldType::String, {}},
                 {u"URETICIKODU"_s, FieldType::String, {}},
                 {u"OEMNO"_s, FieldType::String, {}},
                 {u"OEM1"_s, FieldType::String, {}},
                 {u"ADI"_s, FieldType::String, {}},
                 {u"DURUM"_s, FieldType::Int32, {}},
                 {u"KDV"_s, FieldType::Double, {}},
                 {u"FIYAT"_s, FieldType::Double, {}},
                 {u"IND1"_s, FieldType::Double, {}},
                 {u"IND2"_s, FieldType::Double, {}},
                 {u"IND3"_s, FieldType::Double, {}},
                 {u"IND4"_s, FieldType::Double, {}}});
    // Each row gets the name "STOK n", DURUM 1 and 18 % VAT. The given rate goes into IND1, IND2
    // is always 5 and IND3 and IND4 stay 0.
    const auto add = [&t](int no, const char16_t *barkod, const char16_t *finish, const char16_t *maker,
                          const char16_t *oem, const char16_t *oem1, double price, double rate) {
        const int r = t.appendRow();
        t.setValue(r, 0, no);
        t.setString(r, 1, QStringView(barkod));
        t.setString(r, 2, QStringView(finish));
        t.setString(r, 3, QStringView(maker));
        t.setString(r, 4, QStringView(oem));
        t.setString(r, 5, QStringView(oem1));
        t.setString(r, 6, u"STOK %1"_s.arg(no));
        t.setValue(r, 7, 1);
        t.setValue(r, 8, 18.0);
        t.setValue(r, 9, price);
        t.setValue(r, 10, rate);
        t.setValue(r, 11, 5.0);
        t.setValue(r, 12, 0.0);
        t.setValue(r, 13, 0.0);
    };
    // Stock 1 carries the OEM number with blanks and stock 2 carries it in OEM1 without them, so
    // after folding both give one key and "1K0-698-151A" matches two stocks.
    add(1, u"8690001", u"FR-101", u"BOS 0986", u"1K0 698 151A", u"", 10.0, 10.0);
    add(2, u"8690002", u"ŞAFT-2", u"", u"", u"1K0698151A", 20.0, 0.0);
    // FR-1010 only differs from stock 1's FR-101 by a trailing digit, which shows that exact
    // matching does not match by prefix.
    add(3, u"8690003", u"FR-1010", u"", u"", u"", 30.0, 0.0);
    // The same stock twice (a search can list a stock once per matching barcode).
    add(3, u"8690003", u"FR-1010", u"", u"", u"", 30.0, 0.0);
    return t;
}

} // namespace

// QtTest runs each private slot as a test, and each slot ending in _data supplies the rows for the
// slot of the same name.
class TstQuickOrder : public QObject
{
    Q_OBJECT

private slots:
    void parsing_data();
    void parsing();
    void pieces_data();
    void pieces();
    void fileEncodings_data();
    void fileEncodings();
    void matching_data();
    void matching();
    void scannedBarcode_data();
    void scannedBarcode();
    void previewAndTotals();
};

void TstQuickOrder::parsing_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lines");

    // What a spreadsheet puts on the clipboard for two columns.
    QTest::newRow("tab") << u"FR-101\t3\r\nFR-102\t12\r\n"_s << u"FR-101|3|3/FR-102|12|12"_s;
    // The semicolon row reads "1.000" with a dot as the thousands separator, so the quantity is
    // 1000 while the typed text is kept as "1.000".
    QTest::newRow("semicolon") << u"FR-101;3\nFR-102;1.000"_s << u"FR-101|3|3/FR-102|1.000|1000"_s;
    QTest::newRow("comma") << u"FR-101,3\nFR-102,4"_s << u"FR-101|3|3/FR-102|4|4"_s;
    QTest::newRow("blanks, code of several words") << u"1K0 698 151A   2\nFR-102 7"_s
                                                   << u"1K0 698 151A|2|2/FR-102|7|7"_s;
    // With no number after the last blank, the whole line is taken as the code, its quantity text
    // is empty and the quantity is 1.
    QTest::newRow("blanks, code only is one piece") << u"1K0 698 151A\nFR-102"_s
                                                    << u"1K0 698 151A||1/FR-102||1"_s;
    QTest::newRow("tab, code only is one piece") << u"FR-101\t\nFR-102\t2"_s << u"FR-101||1/FR-102|2|2"_s;
    // A separator inside quotes belongs to the field, and a doubled quote inside a quoted field
    // becomes one quote.
    QTest::newRow("quoted CSV fields") << u"\"FR;101\";\"1.000\"\n\"A \"\"B\"\"\";2"_s
                                       << u"FR;101|1.000|1000/A \"B\"|2|2"_s;
    // A decimal comma only passes with zero decimals: "2,5" has no quantity and "2,00" reads as 2.
    QTest::newRow("comma separated, decimal comma quoted") << u"FR-101,\"2,5\"\nFR-102,\"2,00\""_s
                                                           << u"FR-101|2,5|-1/FR-102|2,00|2"_s;
    QTest::newRow("header row skipped") << u"Stok Kodu;Miktar\nFR-101;3"_s << u"FR-101|3|3"_s;
    QTest::newRow("header row of blanks skipped") << u"Kod Adet\nFR-101 3"_s << u"FR-101|3|3"_s;
    // Only the first row is checked as a header, so a word on a later line stays a line with no
    // quantity.
    QTest::newRow("only the first row can be a header") << u"FR-101;3\nFR-102;beş"_s
                                                        << u"FR-101|3|3/FR-102|beş|-1"_s;
    QTest::newRow("empty lines and separator-only lines skipped") << u"\n\nFR-101;3\n ; \n\r\nFR-102;4\n\n"_s
                                                                  << u"FR-101|3|3/FR-102|4|4"_s;
    QTest::newRow("BOM in pasted text") << u"\uFEFFFR-101;3"_s << u"FR-101|3|3"_s;
    QTest::newRow("Turkish letters kept as typed") << u"ÇŞĞÜÖİ-1\t2"_s << u"ÇŞĞÜÖİ-1|2|2"_s;
    // The header is still skipped with an empty line after it, and a zero quantity is refused but
    // kept as typed.
    QTest::newRow("zero pieces after a header") << u"Kod;Miktar\n\nFR-101;0"_s << u"FR-101|0|-1"_s;
    // A stray semicolon in one line of a tab list does not make the list semicolon-separated.
    QTest::newRow("separator of most lines wins") << u"A;B\t1\nC\t2\nD\t3"_s << u"A;B|1|1/C|2|2/D|3|3"_s;
    // All 2500 lines come back; chopped(1) drops the trailing "/" the repeat leaves.
    QTest::newRow("no rows cap") << (u"K;1\n"_s.repeated(2500)) << (u"K|1|1/"_s.repeated(2500).chopped(1));
    // Blanks and tabs alone give no lines at all.
    QTest::newRow("nothing") << u"  \n\t\n"_s << QString();
}

void TstQuickOrder::parsing()
{
    QFETCH(QString, text);
    QFETCH(QString, lines);
    const QList<OrderLine> parsed = parseOrderList(text);
    QCOMPARE(describe(parsed), lines);
}

void TstQuickOrder::pieces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("pieces");  // -1: refused

    QTest::newRow("whole") << u"3"_s << 3.0;
    QTest::newRow("blanks around") << u" 12 "_s << 12.0;
    QTest::newRow("thousands") << u"1.000"_s << 1000.0;
    // Dots must group exactly three digits; 1.000.000 is the largest count accepted and one more
    // is refused.
    QTest::newRow("millions") << u"1.000.000"_s << 1000000.0;
    QTest::newRow("above the most a line takes") << u"1.000.001"_s << -1.0;
    QTest::newRow("zero decimals") << u"2,00"_s << 2.0;
    QTest::newRow("half a piece") << u"2,5"_s << -1.0;
    QTest::newRow("dot is no decimal point") << u"1.5"_s << -1.0;
    // "10.00" is refused because its group after the dot has only two digits.
    QTest::newRow("bad grouping") << u"10.00"_s << -1.0;
    QTest::newRow("zero") << u"0"_s << -1.0;
    QTest::newRow("negative") << u"-3"_s << -1.0;
    QTest::newRow("word") << u"beş"_s << -1.0;
    QTest::newRow("huge") << u"99999999999999999999"_s << -1.0;
    QTest::newRow("empty") << QString() << -1.0;
}

void TstQuickOrder::pieces()
{
    QFETCH(QString, text);
    QFETCH(double, pieces);
    const std::optional<double> read = readPieceCount(text);
    // value_or(-1.0) turns a refusal into the -1 the data rows use.
    QCOMPARE(read.value_or(-1.0), pieces);
}

void TstQuickOrder::fileEncodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    // Each encoding row must decode to this same text, with CRLF kept.
    const QString turkish = u"ÇŞĞÜÖİ;3\r\nçşğüöı;4"_s;
    QTest::newRow("UTF-8") << turkish.toUtf8() << turkish;
    // The UTF-8 BOM must not appear in the decoded text.
    QTest::newRow("UTF-8 with BOM") << (QByteArray("\xEF\xBB\xBF") + turkish.toUtf8()) << turkish;
    // This row feeds single-byte Windows-1254 text, which must still come out as the same Unicode
    // string.
    QTest::newRow("Windows-1254") << QByteArray("\xC7\xDE\xD0\xDC\xD6\xDD;3\r\n\xE7\xFE\xF0\xFC\xF6\xFD;4") << turkish;
    QTest::newRow("plain ASCII") << QByteArray("FR-101;3") << u"FR-101;3"_s;
}

void TstQuickOrder::fileEncodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decodeListFile(bytes), text);
    // The decoded file parses like pasted text: the BOM is not part of the first code.
    const QList<OrderLine> lines = parseOrderList(decodeListFile(bytes));
    // This guards first() below against an empty list.
    QVERIFY(!lines.isEmpty());
    // The expected first code is the text before the first semicolon, so a leftover BOM would make
    // it differ.
    QCOMPARE(lines.first().code, text.section(u';', 0, 0));
}

void TstQuickOrder::matching_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("stocks");

    QTest::newRow("barcode") << u"8690002"_s << QList<int>{2};
    // The folding ignores letter case and the dash, so "fr101" finds FR-101 but not FR-1010.
    QTest::newRow("finish code, small letters and no dash") << u"fr101"_s << QList<int>{1};
    QTest::newRow("a longer code is another code") << u"FR-1010"_s << QList<int>{3};
    QTest::newRow("a prefix is no match") << u"FR-10"_s << QList<int>{};
    QTest::newRow("manufacturer code with blanks") << u"BOS0986"_s << QList<int>{1};
    QTest::newRow("Turkish letters folded") << u"şaft 2"_s << QList<int>{2};
    // Both stocks come back in the order of their rows.
    QTest::newRow("OEM number of two stocks") << u"1K0-698-151A"_s << QList<int>{1, 2};
    QTest::newRow("nothing") << u"XYZ"_s << QList<int>{};
}

void TstQuickOrder::matching()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, stocks);
    const MemTable list = stockList();
    QList<int> found;
    // The matches are row indexes. Column 0 holds the stock number, so the duplicated rows of
    // stock 3 must yield only one entry for "FR-1010".
    for (const int r : exactMatches(list, codeKey(typed)))
        found << int(list.asInt(r, 0));
    QCOMPARE(found, stocks);
}

void TstQuickOrder::scannedBarcode_data()
{
    QTest::addColumn<QString>("searched");
    QTest::addColumn<int>("stock");  // 0: no dialog

    QTest::newRow("one stock's barcode") << u"8690002"_s << 2;
    // Blanks around the searched text do not stop the barcode from being recognised.
    QTest::newRow("blanks kept by the box") << u" 8690001 "_s << 1;
    // Listed twice, still one stock.
    QTest::newRow("the same stock twice") << u"8690003"_s << 3;
    // Only the whole barcode field counts as a scan; finish codes, part of a barcode and OEM
    // numbers give no row.
    QTest::newRow("a finish code is no scan") << u"FR-101"_s << 0;
    QTest::newRow("part of a barcode") << u"869000"_s << 0;
    QTest::newRow("an OEM number") << u"1K0698151A"_s << 0;
    QTest::newRow("nothing") << QString() << 0;
}

void TstQuickOrder::scannedBarcode()
{
    QFETCH(QString, searched);
    QFETCH(int, stock);
    const MemTable list = stockList();
    const int row = scannedBarcodeRow(list, searched);
    // A negative row means no dialog and is mapped to the column's 0.
    QCOMPARE(row < 0 ? 0 : int(list.asInt(row, 0)), stock);
    // Two stocks with one barcode: no guess.
    MemTable twice = stockList();
    // Row 1 is stock 2, so its barcode now equals stock 1's. Two different stocks then share one
    // barcode, unlike the duplicated rows of stock 3.
    twice.setString(1, 1, u"8690001"_s);
    QCOMPARE(scannedBarcodeRow(twice, u"8690001"_s), -1);
}

void TstQuickOrder::previewAndTotals()
{
    const MemTable list = stockList();
    // The four lines are: one match, no match, two stocks (1 and 2) for the OEM number, and a
    // quantity of 2,5 that is refused.
    const QList<OrderLine> typed = parseOrderList(u"FR-101;3\nXYZ;1\n1K0698151A;2\nFR-1010;2,5"_s);
    QCOMPARE(typed.size(), 4);
    QList<QuickOrderLine> lines;
    for (const OrderLine &t : typed) {
        QuickOrderLine l;
        l.typed = t;
        // A line with no quantity is not looked up, so its found table stays empty.
        if (t.quantity) {
            l.found = rowsOf(list, exactMatches(list, codeKey(t.code)));
            // Only a single match is chosen by itself; no match and several matches both leave
            // chosen at -1.
            l.chosen = l.found.rowCount() == 1 ? 0 : -1;
        }
        lines << l;
    }

    // Here the status column does not speak of adding; the call after the add flags passes true
    // for that.
    MemTable preview = quickOrderPreview(lines, false);
    const int status = preview.fieldIndex(u"SONUC");
    const int total = preview.fieldIndex(u"TUTAR");
    QCOMPARE(preview.rowCount(), 4);
    QCOMPARE(preview.asString(0, status), QString());
    QCOMPARE(preview.asString(1, status), u"Bulunamadı"_s);
    QCOMPARE(preview.asString(2, status), u"Birden fazla stok"_s);
    QCOMPARE(preview.asString(3, status), u"Geçersiz miktar"_s);
    // The ambiguous line has no stock chosen, so its total is null rather than zero.
    QVERIFY(preview.isNull(2, total));
    // The cart's arithmetic: 10.00 x 3 with 10 % and 5 % at 18 % VAT is 30.27.
    QCOMPARE(preview.asDouble(0, total), 30.27);
    // The barcode shown comes from the chosen stock's row.
    QCOMPARE(preview.asString(0, preview.fieldIndex(u"BARKOD")), u"8690001"_s);

    QuickOrderTotals t = quickOrderTotals(lines);
    // Only the one valid line is counted; missing, ambiguous and invalid lines add nothing.
    QCOMPARE(t.lines, 1);
    QCOMPARE(t.total, 30.27);
    // The net is before VAT: 30 less 10 % is 27, less 5 % is 25.65. The VAT on it is 4.62, which
    // makes 30.27.
    QCOMPARE(t.net, 25.65);

    // Picking the second stock of the ambiguous line makes it valid and counts it.
    lines[2].chosen = 1;
    // The discounts {0, 5, 0, 0} mirror stock 2's IND1 to IND4, so this is the line amount the
    // totals must add.
    const SatirTutarlari second = satirTutarlariHesapla(20.0, 2, 18.0, {0, 5, 0, 0});
    t = quickOrderTotals(lines);
    QCOMPARE(t.lines, 2);
    QCOMPARE(t.total, 30.27 + second.genelTutar);
    QCOMPARE(t.vat, Yuvarla(30.27 - 25.65 + second.vergi));

    // After a failed add, valid lines not added say so; added ones say they were.
    lines[0].added = true;
    preview = quickOrderPreview(lines, true);
    QCOMPARE(preview.asString(0, status), u"Eklendi"_s);
    QCOMPARE(preview.asString(2, status), u"Eklenmedi"_s);
    // Invalid lines keep their own status even after an add.
    QCOMPARE(preview.asString(1, status), u"Bulunamadı"_s);
}

// The test needs no GUI; it only drives the quick order functions.
QTEST_GUILESS_MAIN(TstQuickOrder)
#include "tst_quickorder.moc"
