/*
 * Declares the column layouts of the promotion grids and maps an announcement's search text to
 * where it leads. Three small builders make the entries: metin for wrapped text, sayi for plain
 * values and simge for centred icon cells of a given kind. ortakBaslangic lists the shared stock
 * columns. Each stock-grid function copies that list and appends its own price and flag columns,
 * inside a lambda that runs once to initialise a static. aramaHedefi classifies a single string.
 */
#include "promosyongridleri.h"

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

// Text columns always wrap. offered defaults to true, so only fixed columns pass false.
GridColumn metin(const QString &field, const QString &caption, int weight, bool shown, bool offered = true)
{
    return {.field = field, .caption = caption, .weight = weight, .shown = shown, .offered = offered, .wordWrap = true};
}

GridColumn sayi(const QString &field, const QString &caption, int weight, bool shown, bool offered = true)
{
    return {.field = field, .caption = caption, .weight = weight, .shown = shown, .offered = offered};
}

// Icon cells get weight 1 and centring on both axes; shown and offered keep the GridColumn
// defaults.
GridColumn simge(const QString &field, const QString &caption, CellKind kind)
{
    return {.field = field, .caption = caption, .weight = 1, .kind = kind, .alignment = Qt::AlignCenter};
}

// The columns both stock grids begin with, up to the order columns. The campaign grid has its
// picture flag after the stock number.
GridColumns ortakBaslangic(bool resimSutunu)
{
    // Most entries with no caption are also not offered, so they never reach the column
    // customisation; KDV, which is hidden but offered, is the exception.
    GridColumns c;
    c.push_back(metin(u"OEM1"_s, u"Oem1"_s, 2, false));
    c.push_back(metin(u"OEM2"_s, u"Oem2"_s, 2, false));
    c.push_back(metin(u"OEM3"_s, u"Oem3"_s, 2, false));
    GridColumn barkod = metin(u"BARKOD"_s, u"Barkod"_s, 2, true);
    // The footer gives the row count under the barcode and, with Summary::Count, a second count
    // under the description.
    barkod.footer = Summary::RowCount;
    c.push_back(barkod);
    GridColumn adi = metin(u"ADI"_s, u"Açıklama"_s, 3, true);
    adi.footer = Summary::Count;
    c.push_back(adi);
    c.push_back(metin(u"OEM4"_s, u"Oem4"_s, 2, false));
    c.push_back(sayi(u"STOK_STOKNO"_s, QString(), 1, false, false));
    // With true, RESIM sits right after STOK_STOKNO, so every later column is one position further
    // along in the campaign grid than in the new-stock grid.
    if (resimSutunu)
        c.push_back(simge(u"RESIM"_s, u"Resim"_s, CellKind::PictureFlag));
    c.push_back(metin(u"FINISHKOD"_s, u"Finish Kod"_s, 2, true));
    c.push_back(metin(u"URETICIKODU"_s, u"Üretici Kod"_s, 2, false));
    c.push_back(sayi(u"BARKOD_BARKODNO"_s, QString(), 1, false, false));
    c.push_back(metin(u"DIGERADI"_s, u"Diğer Adı"_s, 3, false));
    c.push_back(metin(u"DPKOD"_s, QString(), 2, false, false));
    c.push_back(metin(u"OEMNO"_s, u"Oem No"_s, 2, false));
    c.push_back(metin(u"BIRIM"_s, u"Birim"_s, 1, true));
    c.push_back(metin(u"MARKA"_s, u"Marka"_s, 2, true));
    c.push_back(metin(u"MODEL"_s, u"Model"_s, 2, true));
    c.push_back(metin(u"ANAGRUP"_s, u"Ana Grup"_s, 2, false));
    c.push_back(metin(u"OZELKOD"_s, u"Özel Kod"_s, 2, false));
    // Representatives see the remainder and the order columns (user-kind rules).
    c.push_back(sayi(u"KALAN"_s, QString(), 1, false, false));
    c.push_back(metin(u"PKOD"_s, QString(), 1, false, false));
    c.push_back(sayi(u"KDV"_s, QString(), 1, false));
    c.push_back(sayi(u"ALINANSIPARIS"_s, QString(), 1, false, false));
    c.push_back(sayi(u"VERILENSIPARIS"_s, QString(), 1, false, false));
    return c;
}

// Takes the column by value and returns the changed copy, so it can wrap a builder call inline.
GridColumn ortada(GridColumn c)
{
    c.alignment = Qt::AlignHCenter;
    return c;
}

} // namespace

const GridColumns &yeniStokKolonlari()
{
    // The lambda runs only on the first call; later calls return the same table.
    static const GridColumns kolonlar = [] {
        GridColumns c = ortakBaslangic(false);
        c.push_back(sayi(u"FIYAT"_s, u"Liste Fiyatı2"_s, 2, false));
        // Here FIYAT is hidden as "Liste Fiyatı2" and LISTEFIYAT1 carries the visible list price.
        // In the campaign grid, FIYAT is the shown campaign price.
        c.push_back(simge(u"K"_s, u"Kampanyalı"_s, CellKind::YesNo));
        c.push_back(sayi(u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s, 2, true));
        c.push_back(sayi(u"KAMPFIYAT"_s, u"Kampanyalı Fiyatı"_s, 2, true));
        // The discount is shown as centred text in INDIRIMYAZI; the numeric INDIRIM next to it is
        // hidden and fixed.
        c.push_back(ortada(metin(u"INDIRIMYAZI"_s, u"Indirim Oran"_s, 2, true)));
        c.push_back(sayi(u"INDIRIM"_s, u"İndirim Oran"_s, 1, false, false));
        c.push_back(sayi(u"NETFIYAT"_s, u"Net Fiyatı"_s, 2, true));
        c.push_back(sayi(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s, 2, true));
        return c;
    }();
    return kolonlar;
}

const GridColumns &kampanyaKolonlari()
{
    static const GridColumns kolonlar = [] {
        GridColumns c = ortakBaslangic(true);
        c.push_back(sayi(u"ESKIFIYAT"_s, u"Liste Fiyatı"_s, 2, true));
        c.push_back(sayi(u"FIYAT"_s, u"Kampanyalı Fiyatı"_s, 2, true));
        c.push_back(simge(u"Y"_s, u"Yeni"_s, CellKind::YesNo));
        c.push_back(simge(u"K"_s, u"Kampanyalı"_s, CellKind::YesNo));
        c.push_back(sayi(u"INDIRIM"_s, u"İndirim Oran"_s, 1, false, false));
        c.push_back(ortada(metin(u"INDIRIMYAZI"_s, u"İndirim Oran"_s, 2, true)));
        c.push_back(sayi(u"NETFIYAT"_s, u"Net Fiyatı"_s, 2, true));
        c.push_back(sayi(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s, 2, true));
        c.push_back(simge(u"DURUM"_s, u"Durum"_s, CellKind::Status));
        return c;
    }();
    return kolonlar;
}

const GridColumns &duyuruKolonlari()
{
    // Only the picture column is visible. baslik and arama are loaded with each row but stay
    // hidden and out of the customisation.
    static const GridColumns kolonlar = {
        {.field = u"duyuru"_s, .kind = CellKind::Picture, .width = kDuyuruResimGenisligi},
        {.field = u"baslik"_s, .shown = false, .offered = false},
        {.field = u"arama"_s, .shown = false, .offered = false},
    };
    return kolonlar;
}

AramaHedefi aramaHedefi(const QString &arama)
{
    // The blank test trims, so a text of only spaces gives Hicbiri.
    if (arama.trimmed().isEmpty())
        return AramaHedefi::Hicbiri;
    // The tags must match exactly and case-sensitively. " #KAMPANYA#" with a leading space is not
    // blank after trimming and equals no tag, so it becomes Arama and is searched as text.
    if (arama == u"#KAMPANYA#")
        return AramaHedefi::Kampanya;
    if (arama == u"#YENİ#")
        return AramaHedefi::Yeni;
    return AramaHedefi::Arama;
}

} // namespace vexor
