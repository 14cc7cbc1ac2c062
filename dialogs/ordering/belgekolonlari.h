#pragma once

// The grids of the document windows and the balances window, declared as data: field, caption,
// width weight, shown, offered in the column customisation, cell kind, footer.

#include "platform/grid/columns.h"

namespace vexor {

// `Tayrinti_siparis`: the lines of one order.
const GridColumns &siparisAyrintiKolonlari();
// `Tayrinti_fatura`: the lines of one invoice.
const GridColumns &faturaKolonlari();
// `Tayrinti_tahsilat`: the pieces of one collection.
const GridColumns &tahsilatKolonlari();
// `Ttumsiparisler`: every order line of the account or of one stock. `ELDEKI` is hidden and
// not offered until the caller decides.
const GridColumns &tumSiparisKolonlari();
// `Tbakiyesiparisler`: the open balances. `ILKFIYAT`, `ELDEKI`, `ALINANSIPARIS` and
// `VERILENSIPARIS` are hidden and not offered until the caller decides.
const GridColumns &bakiyeKolonlari();

} // namespace vexor
