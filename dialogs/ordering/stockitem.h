#pragma once

#include <QString>

#include <array>

namespace vexor {

class MemTable;
class TStokAyarintiTemel;
class Tstokayarinti;
class TstokayarintiAdmin;

// One stock as a stock dialog shows it and a cart call sends it, read from a row of any table
// that lists stock: a stock list (the search, new stocks, campaigns) or a cart line. The two
// name their fields differently; this is the one place that knows both. A field the table
// lacks reads as empty or 0.
struct StockItem
{
    qint32 stokno = 0;
    QString barkod;
    QString adi;
    QString marka;
    QString finishkod;
    QString model;
    double kdv = 0;                    // VAT rate in percent
    double fiyat = 0;                  // unit price
    std::array<double, 4> oranlar{};   // successive discount rates in percent
    QString indirimYazi;               // INDIRIMYAZI
    bool kampanya = false;             // K: a campaign price (a stock list's rows only)
    // A cart line's own: its number (SIRANO) and quantity; 0 for a stock list's row.
    qint32 sirano = 0;
    double miktar = 0;

    // STOK_STOKNO, BARKOD, ADI, MARKA, FINISHKOD, MODEL, KDV, FIYAT, IND1..IND4, INDIRIMYAZI, K.
    static StockItem fromStockList(const MemTable &table, int row);
    // SIRANO, STOKNO, BARKOD, STOKADI, MARKA, FINISHKOD, MODEL, KDV, BIRIMFIYAT,
    // INDIRIMORANI1..INDIRIMORANI4, INDIRIMYAZI, MIKTAR.
    static StockItem fromCartLine(const MemTable &table, int row);
};

// Fills a stock dialog from a stock row: the identity, the VAT rate, the unit price, the
// discount or campaign caption, and a cart line's quantity. The standard dialog also takes the
// stock number (its picture) and the row's rates; the administrator variant takes the rates
// into its rate boxes. Whether price and rates may be edited is the caller's to decide.
void fillStockDialog(Tstokayarinti &dialog, const StockItem &row);
void fillStockDialog(TstokayarintiAdmin &dialog, const StockItem &row);

} // namespace vexor
