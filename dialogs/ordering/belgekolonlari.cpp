/*
 * Declares, as lists of GridColumn values, the grids of the order-lines, all-orders, balances,
 * invoice and collection windows. Small helpers build hidden entries: offered ones through sunulan
 * and never-listed ones through sabit. Shared pieces (the head and tail of an order line, the
 * discount-text and status columns, the offered and bookkeeping fields) are then appended in a
 * fixed order. That order becomes the column order. Each public function builds its list once, in
 * a function-local static, and returns a reference that stays valid for the rest of the program.
 */
#include "belgekolonlari.h"

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

// Hidden, and listed in the customisation.
GridColumn sunulan(const QString &field, const QString &caption = {})
{
    // Designated initializers must follow GridColumn's member order; every member not named here
    // keeps its default.
    return {.field = field, .caption = caption, .shown = false};
}

// Hidden, never listed.
GridColumn sabit(const QString &field)
{
    // The caption is left at its default because a column that is never listed is never seen.
    return {.field = field, .shown = false, .offered = false};
}

void ekle(GridColumns &kolonlar, GridColumns ekler)
{
    // `ekler` is taken by value and its elements are moved to the end, so temporary lists are not
    // copied and their order is kept.
    kolonlar.insert(kolonlar.end(), std::make_move_iterator(ekler.begin()), std::make_move_iterator(ekler.end()));
}

// The columns an order line shows in the order, all-orders and balances windows, up to the
// discount text (which differs between them).
GridColumns siparisSatiriBasi()
{
    // The footer of the first column counts the rows and that of MIKTAR sums the quantities;
    // weights 2 and 3 widen the code and description columns, and the description wraps.
    return {
        {.field = u"VERILISTARIHI"_s, .caption = u"Sipariş Tarihi"_s, .footer = Summary::Count},
        {.field = u"BARKOD"_s, .caption = u"Barkod"_s, .weight = 2},
        {.field = u"FINISHKOD"_s, .caption = u"FinishKod"_s, .weight = 2},
        {.field = u"OEMNO"_s, .caption = u"OEMNo"_s, .weight = 2},
        {.field = u"STOKADI"_s, .caption = u"Stok Açıklama"_s, .weight = 3, .wordWrap = true},
        {.field = u"MIKTAR"_s, .caption = u"Miktar"_s, .footer = Summary::Sum},
        {.field = u"BIRIMFIYAT"_s, .caption = u"Birim Fiyat"_s},
        {.field = u"TUTAR"_s, .caption = u"Tutar"_s},
    };
}

GridColumns siparisSatiriSonu()
{
    // KDV has no caption of its own here, while KALAN carries a sum in the footer.
    return {
        {.field = u"NETBIRIMFIYAT"_s, .caption = u"Net Fiyat"_s},
        {.field = u"KDV"_s},
        {.field = u"VERGITUTARI"_s, .caption = u"Vergi Tutarı"_s},
        {.field = u"NETTUTAR"_s, .caption = u"Net Tutar"_s},
        {.field = u"VEREN"_s, .caption = u"Veren"_s},
        {.field = u"TESLIMEDILEN"_s, .caption = u"Teslim Edilen"_s},
        {.field = u"KALAN"_s, .caption = u"Kalan Bakiye"_s, .footer = Summary::Sum},
    };
}

// Shared by the order-lines and balances grids; the all-orders grid shows INDIRIMORANI1 in this
// place instead.
const GridColumn indirimYazisi = {.field = u"INDIRIMYAZI"_s, .caption = u"İn.Oranı%"_s, .weight = 2,
                                  .alignment = Qt::AlignHCenter};
// Placed only in the all-orders and balances grids, after the tail columns; the order-lines grid
// has no status column.
const GridColumn durum = {.field = u"DURUM"_s, .caption = u"Durum"_s, .kind = CellKind::Status};

// What the user may add to an order line's columns.
GridColumns siparisSatiriSunulanlar()
{
    // Every entry is hidden; entries without a caption are left at the default caption.
    return {
        sunulan(u"KUR"_s, u"Kur"_s),       sunulan(u"SAAT"_s, u"Saat"_s),
        sunulan(u"ACIKLAMA"_s, u"Açıklama"_s),
        sunulan(u"OEM1"_s),                sunulan(u"OEM2"_s),
        sunulan(u"OEM3"_s),                sunulan(u"OEM4"_s),
        sunulan(u"DIGERADI"_s),            sunulan(u"DPKOD"_s),
        sunulan(u"MARKA"_s, u"Marka"_s),   sunulan(u"MODEL"_s, u"Model"_s),
        sunulan(u"ANAGRUP"_s, u"Ana Grup"_s), sunulan(u"OZELKOD"_s, u"Özel Kod"_s),
        sunulan(u"PKOD"_s),
    };
}

GridColumns indirimOranlari()
{
    // Only the first rate carries a caption. The all-orders grid leaves this list out because it
    // already shows INDIRIMORANI1.
    return {sunulan(u"INDIRIMORANI1"_s, u"İn.Oranı%"_s), sunulan(u"INDIRIMORANI2"_s), sunulan(u"INDIRIMORANI3"_s),
            sunulan(u"INDIRIMORANI4"_s)};
}

// The bookkeeping fields of an order line, never offered.
GridColumns siparisSatiriSabitleri()
{
    GridColumns k;
    // The fields are kept as UTF-16 literals and turned into QString one at a time.
    for (const char16_t *f : {u"SIRANO", u"CARINO", u"AKTAR", u"STOKNO", u"INDIRIMTUTAR", u"KURTL", u"VERENIDNO",
                              u"TESLIMID", u"KARGOID", u"IDNO", u"VERENSIRANO", u"CARIKOD", u"CARIADI",
                              u"STOK_STOKNO", u"URETICIKODU", u"TESLIM", u"KARGO"})
        k.push_back(sabit(QString::fromUtf16(f)));
    return k;
}

} // namespace

const GridColumns &siparisAyrintiKolonlari()
{
    // The lambda runs once, on the first call; C++ makes that first initialisation of a local
    // static happen only once even if calls overlap. Order: head, discount text, tail, offered
    // order number and date, rates, offered fields, then fixed fields.
    static const GridColumns kolonlar = [] {
        GridColumns k = siparisSatiriBasi();
        k.push_back(indirimYazisi);
        ekle(k, siparisSatiriSonu());
        ekle(k, {sunulan(u"SIPARISNO"_s, u"Sipariş No"_s), sunulan(u"TARIH"_s, u"Tarih"_s)});
        ekle(k, indirimOranlari());
        ekle(k, siparisSatiriSunulanlar());
        ekle(k, siparisSatiriSabitleri());
        return k;
    }();
    return kolonlar;
}

const GridColumns &tumSiparisKolonlari()
{
    static const GridColumns kolonlar = [] {
        GridColumns k = siparisSatiriBasi();
        // This column is shown, unlike the hidden offered INDIRIMORANI1 of the other two order
        // grids.
        k.push_back({.field = u"INDIRIMORANI1"_s, .caption = u"İn.Oranı%"_s});
        ekle(k, siparisSatiriSonu());
        k.push_back(durum);
        k.push_back(sunulan(u"TARIH"_s, u"Tarih"_s));
        ekle(k, siparisSatiriSunulanlar());
        // ELDEKI comes after the offered fields and before the fixed ones, so it sits with neither
        // group.
        k.push_back({.field = u"ELDEKI"_s, .caption = u"Eldeki"_s, .shown = false, .offered = false});
        ekle(k, siparisSatiriSabitleri());
        return k;
    }();
    return kolonlar;
}

const GridColumns &bakiyeKolonlari()
{
    static const GridColumns kolonlar = [] {
        // Builds the order-lines layout plus the status column; SIPARISNO is fixed here, whereas
        // the order-lines grid offers it.
        GridColumns k = siparisSatiriBasi();
        k.push_back(indirimYazisi);
        ekle(k, siparisSatiriSonu());
        k.push_back(durum);
        k.push_back(sunulan(u"TARIH"_s, u"Tarih"_s));
        ekle(k, indirimOranlari());
        ekle(k, siparisSatiriSunulanlar());
        // The pairs are unpacked by structured binding; the two order-count fields get an empty
        // caption.
        for (auto [alan, baslik] : {std::pair{u"ILKFIYAT"_s, u"İlk Fiyat"_s}, std::pair{u"ELDEKI"_s, u"Eldeki"_s},
                                    std::pair{u"ALINANSIPARIS"_s, QString()}, std::pair{u"VERILENSIPARIS"_s, QString()}})
            k.push_back({.field = alan, .caption = baslik, .shown = false, .offered = false});
        ekle(k, siparisSatiriSabitleri());
        // SIPARISNO and STOKHAR_NO come last, after the shared fixed fields.
        k.push_back(sabit(u"SIPARISNO"_s));
        k.push_back(sabit(u"STOKHAR_NO"_s));
        return k;
    }();
    return kolonlar;
}

const GridColumns &faturaKolonlari()
{
    static const GridColumns kolonlar = [] {
        // The invoice grid shares no piece with the order grids: the first seventeen entries are
        // shown and the rest are offered.
        GridColumns k = {
            {.field = u"OEMNO"_s, .caption = u"Oem No"_s, .footer = Summary::Count},
            {.field = u"STOKADI"_s, .caption = u"Açıklama"_s, .weight = 3},
            {.field = u"FINISHKOD"_s, .caption = u"Finish Kod"_s},
            {.field = u"MARKA"_s, .caption = u"Marka"_s},
            {.field = u"MODEL"_s, .caption = u"Model"_s},
            {.field = u"ANAGRUP"_s, .caption = u"Ana Grup"_s},
            {.field = u"BIRIM"_s, .caption = u"Birim"_s},
            {.field = u"STOKHAR_MIKTAR"_s, .caption = u"Miktar"_s, .footer = Summary::Sum},
            {.field = u"STOKHAR_TLBIRIMFIYATI"_s, .caption = u"Birim Fiyat"_s},
            {.field = u"STOKHAR_TLTUTAR"_s, .caption = u"Tutar"_s},
            {.field = u"STOKHAR_INDIRIM1"_s, .caption = u"%İnd1 "_s},
            {.field = u"STOKHAR_INDIRIM2"_s, .caption = u"%İnd2"_s},
            {.field = u"KDV"_s, .caption = u"Kdv"_s},
            {.field = u"STOKHAR_TOPLAMINDIRIM"_s, .caption = u"İndirim Tutarı"_s},
            {.field = u"STOKHAR_TOPLAMMASRAF"_s, .caption = u"Masraf Toplamı"_s},
            {.field = u"STOKHAR_NETTLBIRIMFIYATI"_s, .caption = u"Net Birim Fiyat"_s},
            {.field = u"STOKHAR_NETTLTUTAR"_s, .caption = u"Net Tutar"_s},
            sunulan(u"OZELKOD"_s, u"Özel Kod"_s),
            sunulan(u"BARKOD"_s, u"Barkod"_s),
            sunulan(u"STOKHAR_HAREKETTARIHI"_s, u"Tarih"_s),
            sunulan(u"STOKHAR_HAREKETTIPI2"_s, u"Türü"_s),
            sunulan(u"EVRAKNO"_s, u"Evrak No"_s),
            sunulan(u"STOKHAR_TLVERGI"_s, u"Vergi"_s),
        };
        // Adds STOKHAR_INDIRIM3 to STOKHAR_INDIRIM8 as offered columns captioned "%İnd3" to
        // "%İnd8", continuing the shown first two.
        for (int i = 3; i <= 8; ++i)
            k.push_back(sunulan(u"STOKHAR_INDIRIM"_s + QString::number(i), u"%İnd"_s + QString::number(i)));
        // Each of these is hidden but offered; those without a caption keep the default caption.
        ekle(k, {
            sunulan(u"STOKHAR_DOVIZBIRIMFIYATI"_s, u"Döviz Birim Fiyat"_s),
            sunulan(u"STOKHAR_DOVIZVERGI"_s, u"Döviz Vergi"_s),
            sunulan(u"STOKHAR_DOVIZTUTAR"_s, u"Döviz Tutar"_s),
            sunulan(u"IRSALIYEEVRAKNO"_s, u"İrsaliye No"_s),
            sunulan(u"STOKHAR_IRSTARIHI"_s, u"İrsaliye Tarihi"_s),
            sunulan(u"STOKHAR_PARTI"_s, u"Parti"_s),
            sunulan(u"STOKHAR_BEDEN"_s, u"Beden"_s),
            sunulan(u"STOKHAR_RENK"_s, u"Renk"_s),
            sunulan(u"SATIRACIKLMASI"_s, u"Açıklama"_s),
            sunulan(u"STOKHAR_MASRAF1"_s, u"%Masraf1"_s),
            sunulan(u"STOKHAR_MASRAF2"_s, u"%Masraf2"_s),
            sunulan(u"STOKHAR_DOVIZTOPLAMINDIRIM"_s, u"Döviz İndirim Tutar"_s),
            sunulan(u"STOKHAR_DOVIZTOPLAMMASRAF"_s, u"Döviz Masraf Tutarı"_s),
            sunulan(u"STOKHAR_SAAT"_s, u"Saat"_s),
            sunulan(u"STOKHAR_NETDOVIZBIRIMFIYATI"_s, u"Net Döviz Birim Fiyat"_s),
            sunulan(u"STOKHAR_NETDOVIZTUTAR"_s, u"Net Döviz Tutar"_s),
            sunulan(u"STOKHAR_KURTL"_s, u"KurTL"_s),
            sunulan(u"STOKHAR_VADE"_s, u"Vade(Gün)"_s),
            sunulan(u"SIPARISTIPI"_s),
            sunulan(u"SIPARISEVRAKNO"_s, u"Sipariş EvrakNo"_s),
            sunulan(u"SIPARISTARIHI"_s, u"Sipariş Tarihi"_s),
            sunulan(u"IRSALIYETIPINO"_s),
            sunulan(u"IRSALIYETIP2"_s, u"İrsaliye Tipi"_s),
            sunulan(u"STOKCARIKOD"_s),
            sunulan(u"SUBE_NO"_s),
            sunulan(u"STOKHAR_CARINO"_s),
            sunulan(u"KUR_KURSIMGE"_s),
            sunulan(u"SATICIADI"_s, u"Satıcısı"_s),
            sunulan(u"URETICIKODU"_s),
            sunulan(u"DPKOD"_s),
            sunulan(u"ENADI"_s),
            sunulan(u"PKOD"_s),
            sunulan(u"BELGENO"_s),
            sunulan(u"IDNO"_s),
        });
        return k;
    }();
    return kolonlar;
}

const GridColumns &tahsilatKolonlari()
{
    static const GridColumns kolonlar = [] {
        GridColumns k;
        // The field names are the display words themselves, and no caption is set; these six are
        // shown.
        for (const char16_t *f : {u"Tarih", u"Türü", u"Cins", u"Vade", u"Tutar", u"Açıklama"})
            k.push_back({.field = QString::fromUtf16(f)});
        // These six are hidden but offered in the customisation.
        for (const char16_t *f : {u"EvrakNo", u"Kur", u"KurTL", u"Döviz Tutar", u"Ref", u"Saat"})
            k.push_back(sunulan(QString::fromUtf16(f)));
        return k;
    }();
    return kolonlar;
}

} // namespace vexor
