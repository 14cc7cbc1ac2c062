/*
 * Exercises MemTable, a typed in-memory table whose columns are set once with setFields and whose
 * rows are appended and then filled through typed setters or setValue. Covered along with it are
 * the null flags, reads back as QVariant and text, display formatting under the Turkish locale,
 * conversion between day numbers and dates, the table checks TabloDoluMu, SeciliVarMi and
 * FloatAlanBicimle, and the row Appender. The two helpers in the anonymous namespace build fresh
 * tables, so no slot depends on state left behind by another. initTestCase must run first, because
 * every expected display text assumes the Turkish default locale.
 */
#include "common/formats.h"
#include "common/memtable.h"

#include <QtTest>

#include <stdexcept>

using namespace vexor;
using namespace Qt::StringLiterals;

// Registers FieldType with the meta-type system so it can be a QTest data column in
// displayText_data and tableChecks_data; typeNames_data passes the type as an int instead, because
// it needs -1 for "no type".
Q_DECLARE_METATYPE(vexor::FieldType)

namespace {

// One column of every type; row 0 holds values, row 1 nulls, row 2 other values.
MemTable everyTypeTable()
{
    // The table is built anew on every call, so each slot that uses it gets its own copy, with ten
    // columns in FieldType order (index 0 to 9) that the setters below address by number.
    MemTable t;
    t.setFields({
        {u"I32"_s, FieldType::Int32, {}},
        {u"I64"_s, FieldType::Int64, {}},
        {u"DBL"_s, FieldType::Double, {}},
        {u"CUR"_s, FieldType::Currency, {}},
        {u"BCD"_s, FieldType::Bcd, {}},
        {u"STR"_s, FieldType::String, {}},
        {u"DAT"_s, FieldType::Date, {}},
        {u"DTM"_s, FieldType::DateTime, {}},
        {u"BOO"_s, FieldType::Boolean, {}},
        {u"BLB"_s, FieldType::Blob, {}},
    });
    int r = t.appendRow();
    // The smallest value an Int32 column holds; conversionsThatDoNotFit shows that one past the
    // largest, 2147483648, throws instead.
    t.setInt(r, 0, -2147483648LL);
    t.setInt(r, 1, 9007199254740993LL); // not representable as a double
    t.setDouble(r, 2, 1234567.5);
    // Currency and Bcd columns take their values through setDouble, as Double does.
    t.setDouble(r, 3, 12.5);
    t.setDouble(r, 4, 0.1);
    t.setString(r, 5, u"Şişli Çağlayan İğne ı");
    t.setDouble(r, 6, 45296); // 2024-01-05
    // The fraction 0.75 of a day is 18 hours, which is the 18:00 that cellsOfEveryType expects
    // from this cell.
    t.setDouble(r, 7, 45296.75);
    t.setBool(r, 8, true);
    t.setBytes(r, 9, QByteArray("\x00\xff\x01", 3));
    r = t.appendRow();
    // Every column of row 1 is null, which is what the null-read checks in cellsOfEveryType rely
    // on.
    for (int c = 0; c < t.fieldCount(); ++c)
        t.setNull(r, c);
    r = t.appendRow();
    t.setInt(r, 0, 7);
    t.setInt(r, 1, -1);
    t.setDouble(r, 2, -0.25);
    t.setDouble(r, 3, 0);
    t.setDouble(r, 4, 99.99);
    // An empty string is a value, not a null: cellsOfEveryType expects row 2 to be non-null in
    // every column.
    t.setString(r, 5, u"");
    // Day 0 is the date that dayNumbers_data also maps to day 0.
    t.setDouble(r, 6, 0);
    // A negative day number: -1 is the day before day 0, and the fraction .25 still adds 6 hours,
    // giving 06:00 on that day.
    t.setDouble(r, 7, -1.25);
    t.setBool(r, 8, false);
    // An empty blob still counts as a set cell, unlike row 1.
    t.setBytes(r, 9, QByteArray());
    return t;
}

// A one-column table whose rows hold `values` (null for an invalid QVariant).
MemTable oneColumn(const QString &name, FieldType type, const QVariantList &values)
{
    // Each entry of `values` becomes one row through setValue; appendRow returns the index of the
    // new row, so the row it adds is the one that gets written.
    MemTable t;
    t.setFields({{name, type, {}}});
    for (const QVariant &v : values)
        t.setValue(t.appendRow(), 0, v);
    return t;
}

} // namespace

// Qt Test runs the private slots in declaration order, and each `_data` slot feeds rows to the
// slot of the same name.
class TstMemTable : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void typeNames_data();
    void typeNames();
    void cellsOfEveryType_data();
    void cellsOfEveryType();
    void structureAndLookup();
    void nullBitmapAcrossWords();
    void textEditsKeepNeighbours();
    void conversionsThatDoNotFit();
    void dayNumbers_data();
    void dayNumbers();
    void displayText_data();
    void displayText();
    void floatColumnsGetAmountFormat();
    void currencyOnlyTableKeepsDefault();
    void tableChecks_data();
    void tableChecks();
    void moveAndSwap();
    void appenderTakesBackUnfinishedRow();
};

// Runs once before every other slot.
void TstMemTable::initTestCase()
{
    // The display texts below use a comma for decimals and a dot for grouping, so they hold only
    // under this default locale.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

void TstMemTable::typeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type"); // -1: not a type name

    QTest::newRow("int32") << u"int32"_s << int(FieldType::Int32);
    QTest::newRow("int64") << u"int64"_s << int(FieldType::Int64);
    QTest::newRow("double") << u"double"_s << int(FieldType::Double);
    QTest::newRow("currency") << u"currency"_s << int(FieldType::Currency);
    QTest::newRow("bcd") << u"bcd"_s << int(FieldType::Bcd);
    QTest::newRow("string") << u"string"_s << int(FieldType::String);
    QTest::newRow("date") << u"date"_s << int(FieldType::Date);
    QTest::newRow("datetime") << u"datetime"_s << int(FieldType::DateTime);
    QTest::newRow("boolean") << u"boolean"_s << int(FieldType::Boolean);
    QTest::newRow("blob") << u"blob"_s << int(FieldType::Blob);
    // Name lookup is case sensitive, so a capital letter makes the name unknown.
    QTest::newRow("wrong case") << u"Int32"_s << -1;
    QTest::newRow("float") << u"float"_s << -1;
    // An empty name is not a type either.
    QTest::newRow("empty") << QString() << -1;
}

void TstMemTable::typeNames()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    // fieldTypeFromName takes UTF-8 bytes as a std::string_view, and the result is tested like an
    // optional.
    const QByteArray utf8 = name.toUtf8();
    const auto parsed = fieldTypeFromName(std::string_view(utf8.constData(), size_t(utf8.size())));
    if (type < 0) {
        QVERIFY(!parsed);
        return;
    }
    QVERIFY(parsed);
    QCOMPARE(int(*parsed), type);
    // Checks the round trip: the name of the parsed type must spell the input byte for byte.
    QCOMPARE(QByteArray(fieldTypeName(*parsed).data(), qsizetype(fieldTypeName(*parsed).size())), utf8);
}

void TstMemTable::cellsOfEveryType_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QVariant>("third");
    QTest::addColumn<QString>("firstText");

    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit in
    // int.
    QTest::newRow("int32") << 0 << QVariant(int(-2147483647 - 1)) << QVariant(7) << u"-2147483648"_s;
    QTest::newRow("int64") << 1 << QVariant(qlonglong(9007199254740993LL)) << QVariant(qlonglong(-1))
                           << u"9007199254740993"_s;
    QTest::newRow("double") << 2 << QVariant(1234567.5) << QVariant(-0.25) << u"1234567.5"_s;
    QTest::newRow("currency") << 3 << QVariant(12.5) << QVariant(0.0) << u"12.5"_s;
    QTest::newRow("bcd") << 4 << QVariant(0.1) << QVariant(99.99) << u"0.1"_s;
    // The third row holds an empty string, and it compares equal to a null QString here.
    QTest::newRow("string") << 5 << QVariant(u"Şişli Çağlayan İğne ı"_s) << QVariant(QString())
                            << u"Şişli Çağlayan İğne ı"_s;
    QTest::newRow("date") << 6 << QVariant(QDate(2024, 1, 5)) << QVariant(QDate(1899, 12, 30))
                          << u"2024-01-05"_s;
    // Row 2's -1.25 days is 06:00 on the day before day 0, the same case that dayNumbers traces.
    QTest::newRow("datetime") << 7 << QVariant(QDateTime(QDate(2024, 1, 5), QTime(18, 0)))
                              << QVariant(QDateTime(QDate(1899, 12, 29), QTime(6, 0))) << u"2024-01-05T18:00:00.000"_s;
    // A boolean column reads as text with a capital first letter.
    QTest::newRow("boolean") << 8 << QVariant(true) << QVariant(false) << u"True"_s;
    QTest::newRow("blob") << 9 << QVariant(QByteArray("\x00\xff\x01", 3)) << QVariant(QByteArray())
                          << u"AP8B"_s;
}

void TstMemTable::cellsOfEveryType()
{
    QFETCH(int, column);
    QFETCH(QVariant, first);
    QFETCH(QVariant, third);
    QFETCH(QString, firstText);

    // Each data row checks one column of the same three-row table.
    const MemTable t = everyTypeTable();
    QCOMPARE(t.rowCount(), 3);
    QVERIFY(!t.isNull(0, column));
    QVERIFY(t.isNull(1, column));
    QVERIFY(!t.isNull(2, column));
    QCOMPARE(t.value(0, column), first);
    // QVariant equality can accept numbers of different types, so the meta type is compared on its
    // own: an Int32 cell must come back as int and an Int64 cell as qlonglong.
    QCOMPARE(t.value(0, column).metaType(), first.metaType());
    QCOMPARE(t.value(2, column), third);
    // asString gives the locale-free form, unlike displayText, as the date and double rows show.
    QCOMPARE(t.asString(0, column), firstText);

    // A null cell reads as nothing in every typed read.
    QVERIFY(!t.value(1, column).isValid());
    QCOMPARE(t.asDouble(1, column), 0.0);
    QCOMPARE(t.asInt(1, column), 0);
    QCOMPARE(t.asBool(1, column), false);
    QVERIFY(t.asString(1, column).isEmpty());
    QVERIFY(t.asBytes(1, column).isEmpty());
    QVERIFY(t.displayText(1, column).isEmpty());
}

void TstMemTable::structureAndLookup()
{
    MemTable t;
    // A default-constructed table has no fields and counts as inactive until setFields runs.
    QVERIFY(!t.isActive());
    // Two names here differ only in case, which is what the lookup order below tests.
    t.setFields({{u"Türü"_s, FieldType::String, {}}, {u"TUTAR"_s, FieldType::Double, {}},
                 {u"tutar"_s, FieldType::Int32, {}}});
    QVERIFY(t.isActive());
    QCOMPARE(t.rowCount(), 0);
    QCOMPARE(t.fieldCount(), 3);
    QCOMPARE(t.fieldIndex(u"tutar"), 2);      // exact match wins
    QCOMPARE(t.fieldIndex(u"Tutar"), 1);      // then the first that differs only in case
    QCOMPARE(t.fieldIndex(u"TÜRÜ"), 0);
    QCOMPARE(t.fieldIndex(u"YOK"), -1);
    QCOMPARE(t.field(1).type, FieldType::Double);

    // A row is added only to show that a second setFields drops every existing row along with the
    // old columns.
    t.appendRow();
    t.setFields({{u"A"_s, FieldType::Int32, {}}});
    QCOMPARE(t.rowCount(), 0);
    QCOMPARE(t.fieldCount(), 1);

    t.appendRow();
    // close clears both the fields and the rows, and makes the table inactive again.
    t.close();
    QVERIFY(!t.isActive());
    QCOMPARE(t.rowCount(), 0);
    QCOMPARE(t.fieldCount(), 0);
}

// Covers null flags kept in 64-row words: row 64 is the first bit of the second word, row 128 the
// first of the third, and row 199 the last row, in the fourth word, which runs from 192 to 255.
void TstMemTable::nullBitmapAcrossWords()
{
    MemTable t;
    t.setFields({{u"N"_s, FieldType::Int32, {}}, {u"S"_s, FieldType::String, {}}});
    for (int i = 0; i < 10; ++i)
        t.setInt(t.appendRow(), 0, i);
    // The first null comes late, then rows keep coming across 64-row words.
    t.setNull(3, 0);
    for (int i = 10; i < 200; ++i)
        t.setInt(t.appendRow(), 0, i);
    // The nulls are set out of row order, with 199 before 128, so no pattern of increasing rows is
    // assumed.
    t.setNull(64, 0);
    t.setNull(199, 0);
    t.setNull(128, 0);
    t.setInt(128, 0, 5); // a value clears the null again

    // Only rows 3, 64 and 199 may be null. Every other row must still read its own index, except
    // row 128, which holds 5.
    for (int r = 0; r < t.rowCount(); ++r) {
        const bool expectNull = r == 3 || r == 64 || r == 199;
        QVERIFY2(t.isNull(r, 0) == expectNull, qPrintable(u"row %1"_s.arg(r)));
        // Column S is never written, so a cell that has been appended but never set reads as
        // non-null.
        QVERIFY(!t.isNull(r, 1)); // the other column has no nulls at all
        if (!expectNull)
            QCOMPARE(t.asInt(r, 0), r == 128 ? 5 : r);
    }
}

// Each edit changes a string's length at a different position (growing, shrinking, nulling, at the
// end and in place). The final loop then checks that no edit disturbed another row's text.
void TstMemTable::textEditsKeepNeighbours()
{
    MemTable t;
    t.setFields({{u"ADI"_s, FieldType::String, {}}});
    const QStringList initial = {u"ağaç"_s, u"bir"_s, u"çiçek"_s, u"dört"_s};
    for (const QString &s : initial)
        t.setString(t.appendRow(), 0, s);

    QStringList expected = initial;
    t.setString(1, 0, u"uzun bir İstanbul metni"_s); // grows in the middle
    expected[1] = u"uzun bir İstanbul metni"_s;
    t.setString(0, 0, u"x"_s);                       // shrinks at the start
    expected[0] = u"x"_s;
    // Making a string cell null must also leave the other rows as they were; row 2 is then checked
    // to read both empty and null.
    t.setNull(2, 0);
    expected[2] = QString();
    t.setString(3, 0, u"son"_s);                      // the last row
    expected[3] = u"son"_s;
    t.setString(1, 0, u"uzun bir İstanbul metne"_s); // the same length in the middle
    expected[1] = u"uzun bir İstanbul metne"_s;

    for (int r = 0; r < t.rowCount(); ++r)
        QCOMPARE(t.asString(r, 0), expected[r]);
    QVERIFY(t.isNull(2, 0));
}

// A setter that cannot convert throws, and the cell keeps its old value, here 42.
void TstMemTable::conversionsThatDoNotFit()
{
    MemTable t;
    t.setFields({{u"I"_s, FieldType::Int32, {}}, {u"D"_s, FieldType::Double, {}}});
    const int r = t.appendRow();
    t.setInt(r, 0, 42);
    // 2147483648 is one more than the largest Int32, so it throws out_of_range rather than
    // wrapping around.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, t.setInt(r, 0, 2147483648LL));
    // Text that is not a number throws invalid_argument in an integer column.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.setValue(r, 0, QVariant(u"abc"_s)));
    // The same happens in a Double column when trailing characters follow a number that could
    // otherwise be read.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, t.setValue(r, 1, QVariant(u"12,5x"_s)));
    QCOMPARE(t.asInt(r, 0), 42); // a failed set leaves the cell as it was
    // Numeric text is accepted and converted.
    t.setValue(r, 0, QVariant(u"17"_s));
    QCOMPARE(t.asInt(r, 0), 17);
    t.setValue(r, 0, QVariant(2.6)); // a double rounds into an integer column
    QCOMPARE(t.asInt(r, 0), 3);
}

void TstMemTable::dayNumbers_data()
{
    // Each row gives a day number and the date and date-time it must convert to, and the reverse
    // conversion is checked too.
    QTest::addColumn<double>("days");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDateTime>("dateTime");

    // Day 0 is midnight of the date given here.
    QTest::newRow("day zero") << 0.0 << QDate(1899, 12, 30) << QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    QTest::newRow("noon") << 45296.5 << QDate(2024, 1, 5) << QDateTime(QDate(2024, 1, 5), QTime(12, 0));
    QTest::newRow("before 1899: fraction is the time")
        << -1.25 << QDate(1899, 12, 29) << QDateTime(QDate(1899, 12, 29), QTime(6, 0));
    // 45296.999999999 is 1e-9 day, about 0.09 ms, short of midnight. The date-time rounds to whole
    // milliseconds and lands on the next day, while the date alone stays on the 5th.
    QTest::newRow("rounds up to midnight")
        << 45296.999999999 << QDate(2024, 1, 5) << QDateTime(QDate(2024, 1, 6), QTime(0, 0));
    // 1.5 seconds expressed as a fraction of the 86,400,000 ms in a day.
    QTest::newRow("milliseconds") << 45296.0 + 1500.0 / 86400000.0 << QDate(2024, 1, 5)
                                  << QDateTime(QDate(2024, 1, 5), QTime(0, 0, 1, 500));
}

void TstMemTable::dayNumbers()
{
    QFETCH(double, days);
    QFETCH(QDate, date);
    QFETCH(QDateTime, dateTime);
    QCOMPARE(dayNumberToDate(days), date);
    QCOMPARE(dayNumberToDateTime(days), dateTime);
    // The reverse conversion must come within 1e-8 day, about 0.86 ms.
    QVERIFY(std::abs(dateTimeToDayNumber(dateTime) - days) < 1e-8);
    // A NaN and a day number far out of range both give an invalid result rather than throwing.
    QVERIFY(!dayNumberToDate(std::nan("")).isValid());
    QVERIFY(!dayNumberToDateTime(1e300).isValid());
}

void TstMemTable::displayText_data()
{
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    // Under the Turkish locale kTutarBicimi shows two decimals with dot grouping: 1234567.5
    // becomes 1.234.567,50.
    QTest::newRow("double with amount format") << FieldType::Double << kTutarBicimi << QVariant(1234567.5)
                                               << u"1.234.567,50"_s;
    QTest::newRow("negative amount") << FieldType::Double << kTutarBicimi << QVariant(-0.5) << u"-0,50"_s;
    // With no format, a double shows the locale's decimal comma and no grouping.
    QTest::newRow("double default") << FieldType::Double << QString() << QVariant(1234567.5) << u"1234567,5"_s;
    QTest::newRow("currency default") << FieldType::Currency << QString() << QVariant(12.5) << u"12,5"_s;
    QTest::newRow("integer without grouping") << FieldType::Int32 << QString() << QVariant(1234567) << u"1234567"_s;
    // A number format also applies to an integer column, adding the decimals.
    QTest::newRow("integer with format") << FieldType::Int64 << kTutarBicimi << QVariant(1234) << u"1.234,00"_s;
    // The day is shown without a leading zero and the month with one.
    QTest::newRow("date") << FieldType::Date << QString() << QVariant(QDate(2024, 1, 5)) << u"5.01.2024"_s;
    // A number format on a date column is ignored.
    QTest::newRow("date ignores a number format") << FieldType::Date << kTutarBicimi
                                                  << QVariant(QDate(2024, 1, 5)) << u"5.01.2024"_s;
    QTest::newRow("datetime") << FieldType::DateTime << QString()
                              << QVariant(QDateTime(QDate(2024, 1, 5), QTime(14, 5))) << u"5.01.2024 14:05"_s;
    // At midnight the time part is left out.
    QTest::newRow("datetime at midnight") << FieldType::DateTime << QString()
                                          << QVariant(QDateTime(QDate(2024, 1, 5), QTime(0, 0))) << u"5.01.2024"_s;
    QTest::newRow("string") << FieldType::String << QString() << QVariant(u"Işık"_s) << u"Işık"_s;
    // A null cell stays empty even when the column has a format.
    QTest::newRow("null with format") << FieldType::Double << kTutarBicimi << QVariant() << QString();
}

void TstMemTable::displayText()
{
    QFETCH(FieldType, type);
    QFETCH(QString, format);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    MemTable t = oneColumn(u"C"_s, type, {value});
    // An empty format string leaves the column's default display.
    t.setDisplayFormat(0, format);
    QCOMPARE(t.displayText(0, 0), text);
}

void TstMemTable::floatColumnsGetAmountFormat()
{
    MemTable t = everyTypeTable();
    // FloatAlanBicimle gives kTutarBicimi only to the Double columns; every other column, Currency
    // and Bcd included, keeps an empty format.
    FloatAlanBicimle(t);
    for (int c = 0; c < t.fieldCount(); ++c) {
        const bool isDouble = t.field(c).type == FieldType::Double;
        QCOMPARE(t.field(c).displayFormat, isDouble ? kTutarBicimi : QString());
    }
    QCOMPARE(t.displayText(0, t.fieldIndex(u"DBL")), u"1.234.567,50"_s);
    // The Bcd column keeps the default display, so 0.1 shows as 0,1 rather than 0,10.
    QCOMPARE(t.displayText(0, t.fieldIndex(u"BCD")), u"0,1"_s);
}

void TstMemTable::currencyOnlyTableKeepsDefault()
{
    MemTable t = oneColumn(u"TUTAR"_s, FieldType::Currency, {QVariant(1234.5)});
    // With only a Currency column present, FloatAlanBicimle changes nothing.
    FloatAlanBicimle(t);
    QVERIFY(t.field(0).displayFormat.isEmpty());
    QCOMPARE(t.displayText(0, 0), u"1234,5"_s);
}

void TstMemTable::tableChecks_data()
{
    // When open is false, the other columns are not used and the table stays default-constructed.
    QTest::addColumn<bool>("open");
    QTest::addColumn<QString>("column");
    QTest::addColumn<FieldType>("type");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<bool>("dolu");
    QTest::addColumn<bool>("secili");

    // A default QVariant becomes a null cell through oneColumn.
    const QVariant null;
    // A closed table is neither full nor marked.
    QTest::newRow("closed") << false << u"SEC"_s << FieldType::Int32 << QVariantList() << false << false;
    QTest::newRow("open, no rows") << true << u"SEC"_s << FieldType::Int32 << QVariantList() << false << false;
    // With rows present but no SEC column, TabloDoluMu is true while SeciliVarMi is false.
    QTest::newRow("no SEC column") << true << u"SIRANO"_s << FieldType::Int32 << QVariantList{1, 1} << true << false;
    QTest::newRow("nothing marked") << true << u"SEC"_s << FieldType::Int32 << QVariantList{0, 0, 0} << true << false;
    QTest::newRow("last row marked") << true << u"SEC"_s << FieldType::Int32 << QVariantList{0, 0, 1} << true << true;
    // Only the value 1 marks a row: 2 and -1 do not.
    QTest::newRow("2 is not 1") << true << u"SEC"_s << FieldType::Int32 << QVariantList{2, -1} << true << false;
    // Null cells are skipped, and a later 1 still counts.
    QTest::newRow("nulls and a mark") << true << u"SEC"_s << FieldType::Int32 << QVariantList{null, 1} << true << true;
    QTest::newRow("only nulls") << true << u"SEC"_s << FieldType::Int32 << QVariantList{null, null} << true << false;
    QTest::newRow("double 1.0") << true << u"SEC"_s << FieldType::Double << QVariantList{0.0, 1.0} << true << true;
    QTest::newRow("double 0.9 is not 1") << true << u"SEC"_s << FieldType::Double << QVariantList{0.9} << true << false;
    // The SEC column is found whatever the case of its name.
    QTest::newRow("name in other case") << true << u"sec"_s << FieldType::Int32 << QVariantList{1} << true << true;
}

void TstMemTable::tableChecks()
{
    QFETCH(bool, open);
    QFETCH(QString, column);
    QFETCH(FieldType, type);
    QFETCH(QVariantList, values);
    QFETCH(bool, dolu);
    QFETCH(bool, secili);

    MemTable t;
    // Assigning replaces the empty table, so the copy assignment of MemTable is exercised here as
    // well.
    if (open)
        t = oneColumn(column, type, values);
    QCOMPARE(TabloDoluMu(t), dolu);
    QCOMPARE(SeciliVarMi(t), secili);
}

void TstMemTable::moveAndSwap()
{
    MemTable a = everyTypeTable();
    MemTable b = oneColumn(u"X"_s, FieldType::Int32, {1, 2});

    // swap exchanges everything, so each table ends up with the other's fields and rows.
    swap(a, b);
    QCOMPARE(a.fieldCount(), 1);
    QCOMPARE(a.rowCount(), 2);
    QCOMPARE(b.rowCount(), 3);
    QCOMPARE(b.asString(0, 5), u"Şişli Çağlayan İğne ı"_s);

    // Move construction takes the rows and the null flags, and leaves the source closed with no
    // fields and no rows.
    MemTable c = std::move(b);
    QCOMPARE(c.rowCount(), 3);
    QVERIFY(c.isNull(1, 5));
    QVERIFY(!b.isActive()); // NOLINT(bugprone-use-after-move): a moved-from table is closed
    QCOMPARE(b.rowCount(), 0);
    QCOMPARE(b.fieldCount(), 0);

    // Move assignment replaces a's one-column contents with the full table.
    a = std::move(c);
    QCOMPARE(a.rowCount(), 3);
    QCOMPARE(a.value(0, 1), QVariant(qlonglong(9007199254740993LL)));
}

// The Appender fills one row at a time in column order, and endRow finishes the row. A row left
// unfinished when the Appender goes out of scope is not kept.
void TstMemTable::appenderTakesBackUnfinishedRow()
{
    MemTable t;
    t.setFields({{u"N"_s, FieldType::Int32, {}}, {u"S"_s, FieldType::String, {}}, {u"F"_s, FieldType::Double, {}}});
    {
        // Columns here are N (Int32), S (String) and F (Double), which decides which add call fits
        // which position.
        MemTable::Appender append(t);
        append.addInt(1);
        // addBytes is how this test fills a String column; the bytes come back as text through
        // asString.
        append.addBytes("bir");
        // A null through the Appender shows as a null cell once the row is finished.
        append.addNull();
        append.endRow();
        // The second row gets a null in N and text in S before the failure in F.
        append.addNull();
        append.addBytes("yarım");
        // A string where a number belongs: the row cannot be finished.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, append.addBytes("x"));
        // endRow also throws, because the failed cell left the row short of its third value.
        QVERIFY_THROWS_EXCEPTION(std::logic_error, append.endRow());
    }
    // Only the first row survives leaving the scope; the half-built second row is discarded.
    QCOMPARE(t.rowCount(), 1);
    QVERIFY(t.isNull(0, 2));

    // The taken-back cells leave no trace in the next row.
    {
        MemTable::Appender append(t);
        append.addInt(2);
        append.addBytes("iki");
        append.addDouble(2.5);
        append.endRow();
        // 1 << 40 does not fit in the Int32 column N. The row this starts is dropped when the
        // scope ends, which is why the row count below stays at 2.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, append.addInt(1LL << 40));
    }
    QCOMPARE(t.rowCount(), 2);
    QVERIFY(!t.isNull(1, 0));
    QCOMPARE(t.asInt(1, 0), 2);
    QCOMPARE(t.asString(1, 1), u"iki"_s);
    QCOMPARE(t.asString(0, 1), u"bir"_s);
    QCOMPARE(t.asDouble(1, 2), 2.5);
    // Changing row 0's string must leave row 1's text as it was.
    t.setString(0, 1, u"değişti"_s);
    QCOMPARE(t.asString(1, 1), u"iki"_s);
}

// Creates a console application without a GUI and runs every slot of TstMemTable.
QTEST_GUILESS_MAIN(TstMemTable)
#include "tst_memtable.moc"
