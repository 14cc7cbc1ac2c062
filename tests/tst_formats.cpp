/*
 * Checks the number rounding and formatting helpers, the fallback from C and POSIX locales and the
 * short date texts against fixed tables of inputs and expected results. Each *_data slot fills a
 * QTest table that the slot of the same name reads row by row. initTestCase makes Turkish the
 * default locale before any row runs; the slots that switch the default for one row restore it
 * before comparing, so a failing row cannot leave its locale behind. Rounded doubles are compared
 * exactly, and a seeded random run holds roundHalfAwayFromZero to detail::roundOnDecimalDigits bit
 * for bit.
 */
#include "common/formats.h"
#include "common/memtable.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <random>

using namespace vexor;
using namespace Qt::StringLiterals;

namespace {

// QCOMPARE on doubles is fuzzy; rounding must give exactly the double nearest the decimal.
void compareExactly(double actual, double expected)
{
    // Plain == also counts -0.0 and +0.0 as equal and never counts NaN as equal to anything; 17
    // significant digits are enough to tell any two distinct doubles apart in the message.
    QVERIFY2(actual == expected,
             qPrintable(u"got %1, expected %2"_s.arg(actual, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

} // namespace

class TstFormats : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formatNumber_data();
    void formatNumber();
    void roundHalfAwayFromZero_data();
    void roundHalfAwayFromZero();
    void roundingShortcutAgreesWithDecimalDigits();
    void yuvarla_data();
    void yuvarla();
    void nonFinite();
    void userLocale_data();
    void userLocale();
    void shortDates_data();
    void shortDates();
};

void TstFormats::initTestCase()
{
    // Calls that take no locale argument, such as formatNumber in nonFinite, read this default.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
}

void TstFormats::formatNumber_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("expected");

    // The three locales differ in their separators: the Turkish rows group with "." and use ","
    // before the decimals, the English rows do the reverse, and the Swiss German rows group with
    // "’".
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale ch(QLocale::German, QLocale::Switzerland);

    // As these rows show, the total pattern pads the integer part to two digits: 5 gives "05,00"
    // and 0 gives "00,00".
    QTest::newRow("total pads to two integer digits") << 5.0 << kToplamBicimi << tr << u"05,00"_s;
    QTest::newRow("total with many digits") << 123456.0 << kToplamBicimi << tr << u"123.456,00"_s;
    QTest::newRow("total of zero") << 0.0 << kToplamBicimi << tr << u"00,00"_s;
    QTest::newRow("amount grouped") << 1234567.891 << kTutarBicimi << tr << u"1.234.567,89"_s;
    QTest::newRow("amount english") << 1234567.891 << kTutarBicimi << en << u"1,234,567.89"_s;
    QTest::newRow("amount swiss separators") << 1234567.891 << kTutarBicimi << ch << u"1’234’567.89"_s;
    QTest::newRow("amount below thousand") << 999.994 << kTutarBicimi << tr << u"999,99"_s;
    // Rounding carries 999.995 up to 1000, which adds a digit and a group separator, so grouping
    // has to be applied to the rounded value.
    QTest::newRow("rounding carries into a new group") << 999.995 << kTutarBicimi << tr << u"1.000,00"_s;
    QTest::newRow("amount small") << 0.5 << kTutarBicimi << tr << u"0,50"_s;
    QTest::newRow("amount negative") << -1234.5 << kTutarBicimi << tr << u"-1.234,50"_s;
    // -0.004 rounds to zero and is printed without a minus sign, whereas -0.005 is a half and goes
    // away from zero to "-0,01".
    QTest::newRow("amount negative rounds to zero, no sign") << -0.004 << kTutarBicimi << tr << u"0,00"_s;
    QTest::newRow("amount negative half") << -0.005 << kTutarBicimi << tr << u"-0,01"_s;
    // The double nearest 2.675 lies slightly below it, yet the expected text is 2,68, so
    // formatting rounds on the decimal digits and not on the binary value.
    QTest::newRow("amount 2.675 on its decimal digits") << 2.675 << kTutarBicimi << tr << u"2,68"_s;
    QTest::newRow("amount 1.005") << 1.005 << kTutarBicimi << en << u"1.01"_s;
    QTest::newRow("amount 10.09*3") << 10.09 * 3 << kTutarBicimi << tr << u"30,27"_s;
    QTest::newRow("amount large") << 1e15 << kTutarBicimi << tr << u"1.000.000.000.000.000,00"_s;
    QTest::newRow("amount huge exponent") << 1.5e20 << kTutarBicimi << en << u"150,000,000,000,000,000,000.00"_s;
    QTest::newRow("amount tiny") << 1e-9 << kTutarBicimi << tr << u"0,00"_s;
    // The rounding pattern drops the integer zero, so 0.5 gives ",50", while a negative value
    // keeps its sign in front, as in "-,50".
    QTest::newRow("rounding pattern drops integer zero") << 0.5 << kYuvarlamaBicimi << tr << u",50"_s;
    QTest::newRow("rounding pattern negative") << -0.5 << kYuvarlamaBicimi << tr << u"-,50"_s;
    QTest::newRow("rounding pattern zero") << 0.0 << kYuvarlamaBicimi << tr << u",00"_s;
    QTest::newRow("rounding pattern grouped") << 12345.678 << kYuvarlamaBicimi << tr << u"12.345,68"_s;
    QTest::newRow("rounding pattern carries to integer") << 0.999 << kYuvarlamaBicimi << tr << u"1,00"_s;
    // "0.0#" means one fixed decimal and one optional one: 1234.5 keeps a single decimal, while
    // 1234.567 uses both places.
    QTest::newRow("no grouping, optional decimals") << 1234.5 << u"0.0#"_s << en << u"1234.5"_s;
    QTest::newRow("optional decimals used") << 1234.567 << u"0.0#"_s << en << u"1234.57"_s;
    // With no decimal places, 2.5 goes away from zero to 3.
    QTest::newRow("no decimals") << 2.5 << u"#,##0"_s << en << u"3"_s;
}

void TstFormats::formatNumber()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QLocale, locale);
    QFETCH(QString, expected);
    QCOMPARE(vexor::formatNumber(value, pattern, locale), expected);
}

void TstFormats::roundHalfAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");

    QTest::newRow("plain") << 12.3456 << 2 << 12.35;
    QTest::newRow("half up") << 0.125 << 2 << 0.13;
    QTest::newRow("negative half away from zero") << -0.125 << 2 << -0.13;
    // The binary value of 2.675 lies below the half, yet 2.68 is expected, because the tie is
    // judged on the decimal digits.
    QTest::newRow("2.675 (binary 2.67499..)") << 2.675 << 2 << 2.68;
    QTest::newRow("1.005 (binary 1.00499..)") << 1.005 << 2 << 1.01;
    QTest::newRow("-1.005") << -1.005 << 2 << -1.01;
    QTest::newRow("10.09*3") << 10.09 * 3 << 2 << 30.27;
    // The decimal product of 2.5 and 33.33 is 83.325, which is an exact half, so it has to round
    // up to 83.33 whatever noise the binary product carries.
    QTest::newRow("product with binary noise: 2.5*33.33") << 2.5 * 33.33 << 2 << 83.33;
    // 0.1 + 0.2 is 0.30000000000000004 in binary; rounded at one place, it must come out as the
    // double nearest 0.3.
    QTest::newRow("sum with binary noise: 0.1+0.2 at one place") << 0.1 + 0.2 << 1 << 0.3;
    QTest::newRow("0.1+0.2") << 0.1 + 0.2 << 2 << 0.3;
    QTest::newRow("carry through nines") << 9.999 << 2 << 10.0;
    // 0.004999 is below the half of 0.005, so the result is 0.
    QTest::newRow("below half of the last place") << 0.004999 << 2 << 0.0;
    QTest::newRow("whole number untouched") << 42.0 << 2 << 42.0;
    QTest::newRow("large") << 123456789012.345 << 2 << 123456789012.35;
    QTest::newRow("zero decimals") << 2.5 << 0 << 3.0;
    QTest::newRow("zero decimals negative") << -2.5 << 0 << -3.0;
    QTest::newRow("three decimals") << 1.0005 << 3 << 1.001;
    QTest::newRow("just above a half") << 0.1250001 << 2 << 0.13;
    QTest::newRow("just below a half") << 0.1249999 << 2 << 0.12;
    QTest::newRow("rounds to zero: positive zero") << -0.004 << 2 << 0.0;
    // Ten million with kuruş shows that ties are still found correctly at this magnitude.
    QTest::newRow("kuruş of ten million") << 10000000.125 << 2 << 10000000.13;
    QTest::newRow("binary noise above 1e9 scaled") << 12345678.905 << 2 << 12345678.91;
}

void TstFormats::roundHalfAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    compareExactly(vexor::roundHalfAwayFromZero(value, decimals), expected);
}

// The rounding takes a shortcut away from halves; it must give the very double the decimal
// digits give, sign of zero included, for the sums and products money and quantities make.
void TstFormats::roundingShortcutAgreesWithDecimalDigits()
{
    // A fixed seed draws the same numbers on every run, so a reported mismatch can be reproduced.
    std::mt19937_64 rng(20261213);
    // Whole cents between -100000000 and 100000000, so a and b range over ±1,000,000.00.
    std::uniform_int_distribution<qint64> cents(-100000000, 100000000);
    std::uniform_int_distribution<int> small(0, 100000);
    std::uniform_int_distribution<int> places(0, 3);
    int mismatches = 0;
    QString first;
    for (int i = 0; i < 300000; ++i) {
        const double a = double(cents(rng)) / 100;
        const double b = double(cents(rng)) / 100;
        // small % 10000 / 100 gives a rate from 0.00 to 99.99, used as a percentage in the
        // discount and surcharge values below.
        const double rate = double(small(rng) % 10000) / 100;
        // A quantity from 0.000 to 100.000 in steps of 0.001.
        const double quantity = double(small(rng)) / 1000;
        // A whole number of cents plus half a cent, so 12345 gives 123.455, a decimal tie at two
        // places; half / 10 below then gives a tie at three places.
        const double half = (double(cents(rng)) + 0.5) / 100;
        const int decimals = places(rng);
        // Seven values per draw cover sums, products, a discount, a surcharge, the two ties and a
        // division that does not come out even, so 300000 draws make 2.1 million comparisons.
        for (double value : {a + b, a * quantity, a - a * rate / 100, a * (1 + rate / 100), half, half / 10, a / 7}) {
            // Exact zeros are skipped, so every signed zero that reaches the comparison comes out
            // of rounding a value that is not zero.
            if (value == 0)
                continue;
            const double fast = vexor::roundHalfAwayFromZero(value, decimals);
            const double slow = vexor::detail::roundOnDecimalDigits(value, decimals);
            // memcmp compares bit patterns, so -0.0 against +0.0 counts as a mismatch where ==
            // would not; the post-increment is zero only the first time, so just the first case is
            // described while the counting goes on.
            if (std::memcmp(&fast, &slow, sizeof fast) != 0 && mismatches++ == 0)
                first = QStringLiteral("%1 at %2: %3 against %4").arg(value, 0, 'g', 17).arg(decimals).arg(fast, 0, 'g', 17).arg(slow, 0, 'g', 17);
        }
    }
    QVERIFY2(mismatches == 0, qPrintable(first));
}

void TstFormats::yuvarla_data()
{
    // Yuvarla takes no locale, so every row sets the default locale first; the same nine cases run
    // under each of the three locales.
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("expected");

    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const QLocale fr(QLocale::French, QLocale::France);

    for (const QLocale &l : {tr, en, fr}) {
        // Row names begin with the locale's name, such as "tr_TR", so the rows of each locale stay
        // apart.
        const QByteArray name = l.name().toLatin1();
        QTest::addRow("%s 12.3456", name.constData()) << l << 12.3456 << 12.35;
        // The value has no integer digit, so a result of 0.5 shows that rounding does not depend
        // on how the locale writes such a number.
        QTest::addRow("%s 0.5 (no integer digit)", name.constData()) << l << 0.5 << 0.5;
        QTest::addRow("%s -0.5", name.constData()) << l << -0.5 << -0.5;
        QTest::addRow("%s 0.004", name.constData()) << l << 0.004 << 0.0;
        QTest::addRow("%s -2.675", name.constData()) << l << -2.675 << -2.68;
        QTest::addRow("%s 1.005", name.constData()) << l << 1.005 << 1.01;
        QTest::addRow("%s 10.09*3", name.constData()) << l << 10.09 * 3 << 30.27;
        QTest::addRow("%s grouped", name.constData()) << l << 1234567.891 << 1234567.89;
        QTest::addRow("%s large", name.constData()) << l << 98765432109.875 << 98765432109.88;
    }
}

void TstFormats::yuvarla()
{
    QFETCH(QLocale, locale);
    QFETCH(double, value);
    QFETCH(double, expected);
    // A default-constructed QLocale is a copy of the current default, captured here before the row
    // changes it.
    const QLocale previous;
    QLocale::setDefault(locale);
    const double result = Yuvarla(value);
    // The default is restored before the comparison, because a failing QVERIFY2 returns from the
    // slot and would otherwise leave the default locale changed for the rows after it.
    QLocale::setDefault(previous);
    compareExactly(result, expected);
}

void TstFormats::nonFinite()
{
    // NaN passes through Yuvarla as NaN, and infinity comes back unchanged.
    QVERIFY(std::isnan(Yuvarla(std::nan(""))));
    QCOMPARE(Yuvarla(HUGE_VAL), HUGE_VAL);
    QVERIFY(std::isnan(vexor::roundHalfAwayFromZero(std::nan(""))));
    // Only a non-empty text is required for NaN, which leaves the exact spelling open.
    QVERIFY(!vexor::formatNumber(std::nan(""), kTutarBicimi).isEmpty());
}

void TstFormats::userLocale_data()
{
    QTest::addColumn<QLocale>("system");
    QTest::addColumn<QLocale>("expected");
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    const QLocale de(QLocale::German, QLocale::Germany);
    // The C locale and the POSIX name are both replaced by Turkish; every other locale, English
    // included, is kept as given.
    QTest::newRow("C: Turkish") << QLocale::c() << tr;
    QTest::newRow("POSIX name: Turkish") << QLocale(u"POSIX"_s) << tr;
    QTest::newRow("Turkish kept") << tr << tr;
    QTest::newRow("another language kept") << de << de;
    QTest::newRow("English kept") << QLocale(QLocale::English, QLocale::UnitedKingdom)
                                   << QLocale(QLocale::English, QLocale::UnitedKingdom);
}

void TstFormats::userLocale()
{
    QFETCH(QLocale, system);
    QFETCH(QLocale, expected);
    QCOMPARE(vexor::userLocale(system), expected);
}

void TstFormats::shortDates_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QDateTime>("value");
    QTest::addColumn<bool>("withTime");
    QTest::addColumn<QString>("expected");
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    const QLocale de(QLocale::German, QLocale::Germany);
    const QDateTime morning(QDate(2026, 12, 12), QTime(10, 30, 45));
    const QDateTime midnight(QDate(2026, 12, 12), QTime(0, 0));
    QTest::newRow("Turkish date") << tr << morning << false << u"12.12.2026"_s;
    QTest::newRow("Turkish date and time, no seconds") << tr << morning << true << u"12.12.2026 10:30"_s;
    // The Turkish short form writes the day without a leading zero but pads the month and the
    // hour, so 5 March at 9:05 gives "5.03.2026 09:05".
    QTest::newRow("one-digit day and month") << tr << QDateTime(QDate(2026, 3, 5), QTime(9, 5)) << true
                                             << u"5.03.2026 09:05"_s;
    // A time of exactly midnight is printed as a plain date, even when the time was asked for.
    QTest::newRow("midnight is a plain date") << tr << midnight << true << u"12.12.2026"_s;
    // The German short form has a two-digit year.
    QTest::newRow("German") << de << morning << true << u"12.12.26 10:30"_s;
    // An invalid date-time gives an empty string rather than a placeholder.
    QTest::newRow("invalid is empty") << tr << QDateTime() << true << QString();
}

void TstFormats::shortDates()
{
    QFETCH(QLocale, locale);
    QFETCH(QDateTime, value);
    QFETCH(bool, withTime);
    QFETCH(QString, expected);
    QCOMPARE(withTime ? formatShortDateTime(value, locale) : formatShortDate(value.date(), locale), expected);

    // A table shows its date and date-time fields so, in the default locale.
    if (!value.isValid())
        return;
    MemTable t;
    // One Date field and one DateTime field, written with the name, type and an empty third
    // member.
    t.setFields({{u"GUN"_s, FieldType::Date, {}}, {u"AN"_s, FieldType::DateTime, {}}});
    const int row = t.appendRow();
    t.setValue(row, 0, QVariant(value.date()));
    t.setValue(row, 1, QVariant(value));
    // displayText uses the default locale, so the row's locale is made the default only around the
    // two calls and restored before the comparisons.
    const QLocale previous;
    QLocale::setDefault(locale);
    const QString dateText = t.displayText(row, 0);
    const QString dateTimeText = t.displayText(row, 1);
    QLocale::setDefault(previous);
    // The expectation comes from the two helpers rather than from fixed strings, so the table has
    // to print exactly what the helpers print.
    QCOMPARE(dateText, formatShortDate(value.date(), locale));
    QCOMPARE(dateTimeText, formatShortDateTime(value, locale));
}

QTEST_GUILESS_MAIN(TstFormats)
#include "tst_formats.moc"
