#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>

namespace vexor {

class MemTable;

// The side of a running balance: "B" (the account owes), "A" (the account is owed) or a single
// blank when the books balance.
QString bakiyeYonu(qint64 kurus);

// Walks the statement `EKSTRE` in its order and writes each row's running balance into `BAKIYE`
// and its side into `D`. The balance is kept in whole kuruş: each row's `BORC` and `ALACAK` are
// rounded to two decimals (halves away from zero, as Yuvarla) and added exactly, so a statement
// that balances ends at 0 with a blank side and long statements never drift. An empty debit or
// credit counts as 0. A table without `BAKIYE` or `D` keeps its rows as they are; the balance is
// computed all the same. Returns the last balance in kuruş (0 for an empty statement).
qint64 EkstreBakiyeHesapla(MemTable &ekstre);

// The movement kind of a statement row by its type name `TURADI`: 1 (collection or payment:
// exactly "Tahsilat" or "Tediye"), 2 (an invoice: the name contains "Fatura", in this case),
// 0 (nothing to open).
int HareketTuru(QStringView turadi);

} // namespace vexor
