#pragma once

#include "common/memtable.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace vexor {

// The plain rules of the quick order ("Hızlı Sipariş"): reading a pasted list or a list file,
// matching a typed code to the stocks a search returned, and the preview and totals of the
// lines. No widgets, no server: the window and its tests share them.

// A list file's bytes as text: UTF-8 with or without a byte-order mark, otherwise
// Windows-1254 (what Turkish spreadsheets save as "CSV").
QString decodeListFile(const QByteArray &bytes);

// A quantity of pieces: a whole number from 1 to 1,000,000 (the most a cart line takes), with
// "." as the thousands separator ("1.000") and an optional decimal part of zeros ("2,00").
// Anything else ("2,5", "1.5", "0", "-3", "x") is no quantity.
std::optional<double> readPieceCount(QStringView text);

// One line of the list as typed.
struct OrderLine
{
    int lineNo = 0;         // line of the text, from 1
    QString code;           // as typed, trimmed
    QString quantityText;   // as typed, trimmed; empty: one piece
    std::optional<double> quantity;  // none: "Geçersiz miktar"
};

// Lines of a code and a quantity. The separator is the first of tab, ";" and "," that stands
// (outside quotes) in at least half of the non-empty lines; otherwise blanks, and the last
// word of a line is its quantity. Fields may be quoted as in CSV ("a;b", doubled quotes).
// Empty lines are skipped, and so is a first line whose quantity holds letters (a header such
// as "Kod;Miktar"). A code without a quantity is one piece.
QList<OrderLine> parseOrderList(const QString &text);

// What the search's folding leaves of a code for comparing: the letters and digits of
// foldTurkish(code), so "1k0-698 151a" and "1K0698151A" are the same code.
QString codeKey(QStringView code);

// The fields a typed code must equal (after codeKey) for a stock to match it.
const QStringList &matchedCodeFields();

// Rows of `stocks` (a StokAraGetir result) whose barcode, finish code, manufacturer code or
// one of the OEM numbers has the key `key`; one row per stock number.
std::vector<int> exactMatches(const MemTable &stocks, const QString &key);

// Scan to cart: the row of a search result whose barcode is the searched text (compared as
// codeKey), when exactly one stock has it; -1 otherwise (no such stock, or several).
int scannedBarcodeRow(const MemTable &stocks, QStringView searched);

// A copy of `stocks` holding only the given rows (same fields and display formats).
MemTable rowsOf(const MemTable &stocks, const std::vector<int> &rows);

// A line of the quick order with what was found for it.
struct QuickOrderLine
{
    OrderLine typed;
    // The stocks whose codes match exactly (a StokAraGetir result cut to them); inactive
    // until the code was looked up.
    MemTable found;
    // The row of `found` the line orders: the only one, or the one the user picked; -1 none.
    int chosen = -1;
    bool added = false;

    bool valid() const { return typed.quantity.has_value() && chosen >= 0; }
};

// "Bulunamadı", "Birden fazla stok", "Geçersiz miktar", "Eklendi", "Eklenmedi" (a valid line a
// failed "Sepete Ekle" did not add), or empty for a valid line not added yet.
QString lineStatusText(const QuickOrderLine &line, bool addFailed);

// The preview grid's table: SATIR, KOD, MIKTAR, DURUM, BARKOD, ADI, NETFIYAT, KDVDAHIL, TUTAR,
// SONUC. The prices of a valid line are the cart's arithmetic on the stock's price, VAT and
// rates for the quantity typed, so the preview shows what the cart line will show.
MemTable quickOrderPreview(const QList<QuickOrderLine> &lines, bool addFailed);

struct QuickOrderTotals
{
    int lines = 0;        // valid lines
    double net = 0;       // sum of the line nets
    double vat = 0;       // sum of the lines' VAT
    double total = 0;     // sum of the VAT-inclusive line totals
};
QuickOrderTotals quickOrderTotals(const QList<QuickOrderLine> &lines);

} // namespace vexor
