/*
 * Builds a StockItem from a row of either a stock-list table or a cart-line table, which name
 * their fields differently, and copies an item into the standard or the administrator stock
 * dialog. RowReader looks up each field by name on every read, so a field the table lacks yields 0
 * or an empty string and never fails. Each fillStockDialog overload first sets that variant's own
 * rates, then calls fillCommon for the parts both variants share.
 */
#include "stockitem.h"

#include "stokayarinti.h"
#include "stokayarintiadmin.h"
#include "tutarkutusu.h"

#include "common/memtable.h"

#include <QLabel>
#include <QSpinBox>

#include <cmath>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

// Cells by field name; a field the table lacks reads as empty.
class RowReader
{
public:
    RowReader(const MemTable &table, int row)
        : m_table(table)
        , m_row(row)
    {
    }

    double number(QStringView field) const
    {
        // A negative index means the table has no such field, so the cell reads as 0.0 and no row
        // access happens.
        const int c = m_table.fieldIndex(field);
        return c < 0 ? 0.0 : m_table.asDouble(m_row, c);
    }
    // The nearest whole number, as a float column read as an integer gives it.
    qint32 whole(QStringView field) const { return qint32(std::llround(number(field))); }
    QString text(QStringView field) const
    {
        const int c = m_table.fieldIndex(field);
        // A missing field gives an empty string, the text counterpart of the 0.0 above.
        return c < 0 ? QString() : m_table.asString(m_row, c);
    }

private:
    const MemTable &m_table;
    int m_row;
};

void fillCommon(TStokAyarintiTemel &d, const StockItem &s)
{
    d.kdvoran = s.kdv;
    d.barkod->setText(s.barkod);
    d.adi->setText(s.adi);
    d.marka->setText(s.marka);
    d.finishkod->setText(s.finishkod);
    d.model->setText(s.model);
    d.birimfiyat->setValue(s.fiyat);
    // A campaign row relabels the price line and puts "Kampanyalı " before the row's text. Any
    // other row shows "İndirim: %" followed by that text, so "10" reads "İndirim: %10".
    if (s.kampanya) {
        d.Label2->setText(u"Kampanyalı Fiyat:"_s);
        d.indirimoran->setText(u"Kampanyalı "_s + s.indirimYazi);
    } else {
        d.indirimoran->setText(u"İndirim: %"_s + s.indirimYazi);
    }
    // Only a cart line carries a nonzero SIRANO, so a stock-list row leaves the quantity box at
    // its own value. A cart quantity is rounded, so 2.6 shows as 3.
    if (s.sirano != 0)
        d.adet->setValue(qRound(s.miktar));
}

} // namespace

StockItem StockItem::fromStockList(const MemTable &table, int row)
{
    const RowReader r(table, row);
    StockItem s;
    // whole rounds to the nearest integer, so a float column holding 1234.9999 still gives 1235.
    s.stokno = r.whole(u"STOK_STOKNO");
    s.barkod = r.text(u"BARKOD");
    s.adi = r.text(u"ADI");
    s.marka = r.text(u"MARKA");
    s.finishkod = r.text(u"FINISHKOD");
    s.model = r.text(u"MODEL");
    s.kdv = r.number(u"KDV");
    s.fiyat = r.number(u"FIYAT");
    s.oranlar = {r.number(u"IND1"), r.number(u"IND2"), r.number(u"IND3"), r.number(u"IND4")};
    s.indirimYazi = r.text(u"INDIRIMYAZI");
    // K is rounded before the test, so 0.4 counts as no campaign and 0.6 as a campaign.
    s.kampanya = r.whole(u"K") > 0;
    return s;
}

StockItem StockItem::fromCartLine(const MemTable &table, int row)
{
    const RowReader r(table, row);
    StockItem s;
    s.sirano = r.whole(u"SIRANO");
    // The cast truncates toward zero instead of rounding as whole does, so 12.9 gives 12.
    s.stokno = qint32(r.number(u"STOKNO"));
    s.barkod = r.text(u"BARKOD");
    s.adi = r.text(u"STOKADI");
    s.marka = r.text(u"MARKA");
    s.finishkod = r.text(u"FINISHKOD");
    s.model = r.text(u"MODEL");
    s.kdv = r.number(u"KDV");
    s.fiyat = r.number(u"BIRIMFIYAT");
    s.oranlar = {r.number(u"INDIRIMORANI1"), r.number(u"INDIRIMORANI2"), r.number(u"INDIRIMORANI3"),
                 r.number(u"INDIRIMORANI4")};
    s.indirimYazi = r.text(u"INDIRIMYAZI");
    s.miktar = r.number(u"MIKTAR");
    return s;
}

void fillStockDialog(Tstokayarinti &d, const StockItem &s)
{
    // The dialog fetches its picture itself from the stock number.
    d._stokno = s.stokno;
    // The rates are stored before fillCommon, so a recalculation set off by the quantity change in
    // fillCommon already sees them.
    d.ind1 = s.oranlar[0];
    d.ind2 = s.oranlar[1];
    d.ind3 = s.oranlar[2];
    d.ind4 = s.oranlar[3];
    fillCommon(d, s);
}

void fillStockDialog(TstokayarintiAdmin &d, const StockItem &s)
{
    // The four rate boxes in the same order as oranlar, so box i takes rate i.
    TutarKutusu *const boxes[] = {d.edindirim1, d.edindirim2, d.edindirim3, d.edindirim4};
    for (size_t i = 0; i < 4; ++i)
        boxes[i]->setValue(s.oranlar[i]);
    fillCommon(d, s);
}

} // namespace vexor
