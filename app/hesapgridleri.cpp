/*
 * Defines the two fixed column layouts of the account grids. Each one is built once, on the first
 * call, as a function-local static and then handed out by reference. Each entry names a data field
 * and, through designated initializers, sets only what differs from the GridColumn defaults:
 * hidden or not offered, caption, alignment, width weight, word wrap and footer summary. The order
 * of the entries is the display order.
 */
#include "hesapgridleri.h"

namespace vexor {

using namespace Qt::StringLiterals;

// CARINO, VERENIDNO, KUR and KURTL are loaded but neither shown nor offered. CARIKOD and CARIADI
// start hidden but stay offered, so the user can switch them on.
const GridColumns &oncekiKolonlari()
{
    // Footer: the orders counted twice (rows, and dates given), the amounts summed.
    static const GridColumns kolonlar = {
        {.field = u"CARINO"_s, .shown = false, .offered = false},
        {.field = u"IDNO"_s, .caption = u"Sipariş No"_s, .footer = Summary::RowCount},
        {.field = u"TARIH"_s, .caption = u"Tarih"_s, .footer = Summary::Count},
        {.field = u"KUR"_s, .caption = u"Kur"_s, .shown = false, .offered = false},
        {.field = u"KURTL"_s, .caption = u"Kur TL"_s, .shown = false, .offered = false},
        {.field = u"VERENIDNO"_s, .shown = false, .offered = false},
        {.field = u"KARGO"_s, .caption = u"Kargo Türü"_s},
        {.field = u"TESLIM"_s, .caption = u"Teslim"_s},
        {.field = u"VEREN"_s, .caption = u"Veren"_s},
        {.field = u"CARIKOD"_s, .caption = u"Cari Kod"_s, .shown = false},
        {.field = u"CARIADI"_s, .caption = u"Cari Adı"_s, .shown = false},
        {.field = u"VERGI"_s, .caption = u"Vergi Tutarı"_s},
        {.field = u"NETTUTAR"_s, .caption = u"Net Tutar"_s},
        {.field = u"TUTAR"_s, .caption = u"Tutar"_s, .footer = Summary::Sum},
        {.field = u"DURUM"_s, .caption = u"Durum"_s},
        {.field = u"KARGOADI"_s, .caption = u"Kargo Adı"_s},
        {.field = u"VERENINNOTU"_s, .caption = u"Verenin Notu"_s, .wordWrap = true},
        {.field = u"ALANNOTU"_s, .caption = u"Alanın Notu"_s, .wordWrap = true},
    };
    // The reference stays valid after the return because the table is a local static, initialised
    // once (and thread-safely) on the first call.
    return kolonlar;
}

// BORC, ALACAK and BAKIYE are right-aligned like amounts. The D column has the blank caption and
// centred content, and ACIKLAMA gets weight 3 where the other columns keep the default.
const GridColumns &ekstreKolonlari()
{
    // Footer: the movements counted twice (rows, and documents with a number), the debits and
    // the credits summed. A sum of running balances means nothing, so none is shown.
    static const GridColumns kolonlar = {
        {.field = u"CARINO"_s, .shown = false, .offered = false},
        {.field = u"TARIH"_s, .caption = u"Tarih"_s, .footer = Summary::RowCount},
        {.field = u"TURADI"_s, .caption = u"Tür Adı"_s},
        {.field = u"EVRAK"_s, .caption = u"Evrak No"_s, .footer = Summary::Count},
        {.field = u"BORC"_s, .caption = u"Borç"_s, .alignment = Qt::AlignRight, .footer = Summary::Sum},
        {.field = u"ALACAK"_s, .caption = u"Alacak"_s, .alignment = Qt::AlignRight, .footer = Summary::Sum},
        {.field = u"KUR"_s, .caption = u"Kur"_s},
        {.field = u"BAKIYE"_s, .caption = u"Bakiye"_s, .alignment = Qt::AlignRight},
        {.field = u"D"_s, .caption = kBlankCaption, .alignment = Qt::AlignHCenter},
        {.field = u"IDNO"_s, .shown = false, .offered = false},
        {.field = u"ACIKLAMA"_s, .caption = u"Açıklama"_s, .weight = 3},
    };
    return kolonlar;
}

} // namespace vexor
