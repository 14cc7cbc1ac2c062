// The statement's plain rules: the running balance, kept to the cent, with its side, and the
// movement kind that decides which document window a statement row opens.
#include "app/ekstrehesap.h"
#include "common/memtable.h"

#include <QtTest>

#include <optional>

using namespace vexor;
using namespace Qt::StringLiterals;

namespace {

// A debit or credit cell; nullopt is an empty cell.
using Tutar = std::optional<double>;
using Satir = std::pair<Tutar, Tutar>;

// A statement as the server sends it: the balance columns come filled with something else, so
// a row the computation skipped would show.
MemTable ekstre(const QList<Satir> &satirlar)
{
    MemTable t;
    t.setFields({{u"TURADI"_s, FieldType::String, {}},
                 {u"BORC"_s, FieldType::Double, {}},
                 {u"ALACAK"_s, FieldType::Double, {}},
                 {u"BAKIYE"_s, FieldType::Double, {}},
                 {u"D"_s, FieldType::String, {}}});
    for (const Satir &s : satirlar) {
        const int row = t.appendRow();
        t.setString(row, 0, u"Satış Faturası");
        for (const auto &[column, tutar] : {std::pair{1, s.first}, std::pair{2, s.second}}) {
            if (tutar)
                t.setDouble(row, column, *tutar);
            else
                t.setNull(row, column);
        }
        t.setDouble(row, 3, 999.99);
        t.setString(row, 4, u"?");
    }
    return t;
}

} // namespace

class TstEkstreHesap : public QObject
{
    Q_OBJECT

private slots:
    void runningBalance_data();
    void runningBalance();
    void withoutBalanceColumns();
    void hareketTuru_data();
    void hareketTuru();
};

void TstEkstreHesap::runningBalance_data()
{
    QTest::addColumn<QList<Satir>>("satirlar");
    QTest::addColumn<QList<double>>("bakiyeler");
    QTest::addColumn<QStringList>("yonler");

    QTest::newRow("borç, kapanış, alacak") << QList<Satir>{{100.0, 0.0}, {0.0, 100.0}, {0.0, 50.0}}
                                           << QList<double>{100, 0, -50} << QStringList{u"B"_s, u" "_s, u"A"_s};
    // Ten times 0.10 is 0.9999999999999999 in floating point: the books balance all the same.
    QList<Satir> onKurus(10, Satir{0.10, 0.0});
    onKurus.append({0.0, 1.00});
    QList<double> onKurusBakiye;
    QStringList onKurusYon;
    for (int i = 1; i <= 10; ++i) {
        onKurusBakiye << i / 10.0;
        onKurusYon << u"B"_s;
    }
    onKurusBakiye << 0;
    onKurusYon << u" "_s;
    QTest::newRow("on kez 0,10 borç, bir 1,00 alacak") << onKurus << onKurusBakiye << onKurusYon;
    QTest::newRow("boş borç ve alacak 0 sayılır") << QList<Satir>{{std::nullopt, 20.0}, {30.5, std::nullopt},
                                                                  {std::nullopt, std::nullopt}}
                                                   << QList<double>{-20, 10.5, 10.5}
                                                   << QStringList{u"A"_s, u"B"_s, u"B"_s};
    QTest::newRow("kuruştan küçüğü yuvarlanır") << QList<Satir>{{10.004, 0.0}, {0.0, 0.006}}
                                                << QList<double>{10, 9.99} << QStringList{u"B"_s, u"B"_s};
    QTest::newRow("boş ekstre") << QList<Satir>{} << QList<double>{} << QStringList{};
}

void TstEkstreHesap::runningBalance()
{
    QFETCH(QList<Satir>, satirlar);
    QFETCH(QList<double>, bakiyeler);
    QFETCH(QStringList, yonler);

    MemTable t = ekstre(satirlar);
    const qint64 son = EkstreBakiyeHesapla(t);
    QCOMPARE(t.rowCount(), int(bakiyeler.size()));
    for (int row = 0; row < t.rowCount(); ++row) {
        // Exactly the two-decimal number, not one a rounding error away from it.
        QCOMPARE(t.asDouble(row, 3), bakiyeler[row]);
        QCOMPARE(t.asString(row, 4), yonler[row]);
    }
    QCOMPARE(son, bakiyeler.isEmpty() ? 0 : qRound64(bakiyeler.last() * 100));
}

void TstEkstreHesap::withoutBalanceColumns()
{
    // A statement without the two columns keeps its rows; the last balance is still known.
    MemTable t;
    t.setFields({{u"BORC"_s, FieldType::Double, {}}, {u"ALACAK"_s, FieldType::Double, {}}});
    for (const auto &[borc, alacak] : {std::pair{12.34, 0.0}, std::pair{0.0, 2.34}}) {
        const int row = t.appendRow();
        t.setDouble(row, 0, borc);
        t.setDouble(row, 1, alacak);
    }
    QCOMPARE(EkstreBakiyeHesapla(t), qint64(1000));
    QCOMPARE(t.fieldCount(), 2);
    QCOMPARE(t.asDouble(0, 0), 12.34);
}

void TstEkstreHesap::hareketTuru_data()
{
    QTest::addColumn<QString>("turadi");
    QTest::addColumn<int>("tur");

    QTest::newRow("Tahsilat") << u"Tahsilat"_s << 1;
    QTest::newRow("Tediye") << u"Tediye"_s << 1;
    QTest::newRow("Satış Faturası") << u"Satış Faturası"_s << 2;
    QTest::newRow("İade Faturası") << u"İade Faturası"_s << 2;
    QTest::newRow("Satış İade Faturası") << u"Satış İade Faturası"_s << 2;
    QTest::newRow("küçük harfle fatura") << u"satış faturası"_s << 0;
    QTest::newRow("büyük harfle FATURA") << u"SATIŞ FATURASI"_s << 0;
    QTest::newRow("Tahsilatlar") << u"Tahsilatlar"_s << 0;
    QTest::newRow("boşluklu Tahsilat") << u"Tahsilat "_s << 0;
    QTest::newRow("Devir") << u"Devir"_s << 0;
    QTest::newRow("boş") << QString() << 0;
}

void TstEkstreHesap::hareketTuru()
{
    QFETCH(QString, turadi);
    QFETCH(int, tur);
    QCOMPARE(HareketTuru(turadi), tur);
}

QTEST_GUILESS_MAIN(TstEkstreHesap)
#include "tst_ekstrehesap.moc"
