/*
 * Defines the stock grid's columns and a width plan that adapts them to the window. The Fiyat
 * Bilgisi column is drawn: fiyatBilgisiDegerleri reads a row's four price fields,
 * fiyatBilgisiYazisi turns them into text lines, and fiyatBilgisiCiz paints them.
 * stokGenislikKuraliniUygula reads the grid's columns and lets stokGenislikPlani choose
 * visibility, row height and proportional widths. In a narrow window with rows loaded, it also
 * measures each column's least width and lets stokDarDuzeniSigdir fit the widths. All of this is
 * then applied inside one update. A narrow window shows the single Fiyat Bilgisi column in place
 * of the four price columns; a wide one does the reverse.
 */
#include "stokgridi.h"

#include "common/formats.h"
#include "common/turkish.h"
#include "platform/grid/gridview.h"
#include "platform/grid/widthrule.h"

#include <QPainter>
#include <QTreeView>

#include <algorithm>
#include <cmath>

namespace vexor {

using namespace Qt::StringLiterals;

bool aramaMetniYeterli(const QString &text)
{
    // Only characters left after trimming count toward the minimum.
    return text.trimmed().size() >= kEnAzAramaHarfi;
}

QValidator::State AramaKutusuDogrulayici::validate(QString &input, int &pos) const
{
    // The cursor moves to the folded length of the text before it, so it stays behind the same
    // character when folding changes the length. Every input is accepted.
    pos = int(foldTurkish(QStringView(input).left(pos)).size());
    input = foldTurkish(input);
    return Acceptable;
}

namespace {

// Text columns wrap; every cell is centred vertically by the grid.
GridColumn metin(const QString &field, const QString &caption, int weight, bool shown, bool offered = true)
{
    // Designated initialisers leave every other GridColumn member at its default.
    return {.field = field, .caption = caption, .weight = weight, .shown = shown, .offered = offered, .wordWrap = true};
}

GridColumn sayi(const QString &field, const QString &caption, int weight, bool shown, bool offered = true)
{
    return {.field = field, .caption = caption, .weight = weight, .shown = shown, .offered = offered};
}

GridColumn simge(const QString &field, const QString &caption, CellKind kind)
{
    // Icon columns have weight 1 and centred content; shown and offered keep GridColumn's
    // defaults.
    return {.field = field, .caption = caption, .weight = 1, .kind = kind, .alignment = Qt::AlignCenter};
}

} // namespace

GridColumns stokKolonlari()
{
    // Columns without a caption of their own show their field name when a kind of user gets
    // them (KALAN, the order columns) or when the user picks them from the customisation.
    GridColumns c;
    c.push_back(simge(u"DURUM"_s, u"Durum"_s, CellKind::Status));
    c.push_back(metin(u"OEM1"_s, u"Oem1"_s, 2, false));
    c.push_back(metin(u"OEM2"_s, u"Oem2"_s, 2, false));
    c.push_back(metin(u"OEM3"_s, u"Oem3"_s, 2, false));
    c.push_back(metin(u"BARKOD"_s, u"Barkod"_s, 2, true));
    GridColumn adi = metin(u"ADI"_s, u"Açıklama"_s, 3, true);
    // The description column carries the row-count footer.
    adi.footer = Summary::RowCount;
    c.push_back(adi);
    c.push_back(metin(u"OEM4"_s, u"Oem4"_s, 2, false));
    c.push_back(sayi(u"STOK_STOKNO"_s, QString(), 1, false, false));
    c.push_back(metin(u"FINISHKOD"_s, u"Finish Kod"_s, 2, false));
    c.push_back(metin(u"URETICIKODU"_s, u"Üretici Kod"_s, 2, false));
    c.push_back(simge(u"RESIM"_s, u"Resim"_s, CellKind::PictureFlag));
    c.push_back(sayi(u"BARKOD_BARKODNO"_s, QString(), 1, false, false));
    c.push_back(metin(u"DIGERADI"_s, u"Diğer Adı"_s, 3, false));
    c.push_back(metin(u"DPKOD"_s, QString(), 2, false, false));
    c.push_back(metin(u"OEMNO"_s, u"Oem No"_s, 2, false));
    c.push_back(metin(u"BIRIM"_s, u"Birim"_s, 1, false));
    c.push_back(metin(u"MARKA"_s, u"Marka"_s, 2, true));
    c.push_back(metin(u"MODEL"_s, u"Model"_s, 2, true));
    c.push_back(metin(u"ANAGRUP"_s, u"Ana Grup"_s, 2, false));
    c.push_back(metin(u"OZELKOD"_s, u"Özel Kod"_s, 2, true));
    c.push_back(sayi(u"KALAN"_s, QString(), 1, false, false));
    c.push_back(metin(u"PKOD"_s, QString(), 1, false, false));
    c.push_back(sayi(u"KDV"_s, QString(), 1, false));
    c.push_back(sayi(u"ALINANSIPARIS"_s, QString(), 1, false, false));
    c.push_back(sayi(u"VERILENSIPARIS"_s, QString(), 1, false, false));
    c.push_back(sayi(u"LISTEFIYAT1"_s, u"Liste Fiyatı"_s, 2, true));
    c.push_back(sayi(u"KAMPFIYAT"_s, u"Kampanyalı Fiyat"_s, 2, true));
    c.push_back(sayi(u"FIYAT"_s, u"Liste Fiyatı"_s, 2, false));
    c.push_back(simge(u"Y"_s, u"Yeni"_s, CellKind::YesNo));
    c.push_back(simge(u"K"_s, u"Kampanyalı"_s, CellKind::YesNo));
    GridColumn indirim = metin(u"INDIRIMYAZI"_s, u"İndirim Oran"_s, 2, true);
    indirim.alignment = Qt::AlignHCenter;
    c.push_back(indirim);
    c.push_back(sayi(u"NETFIYAT"_s, u"Net Fiyatı"_s, 2, true));
    c.push_back(sayi(u"KDVDAHIL"_s, u"KDV Dahil Fiyat"_s, 3, true));
    // Its text and its painting both come from the row's four price fields through the same
    // helpers.
    c.push_back({.field = kFiyatBilgisiAlani,
                 .caption = u"Fiyat Bilgisi"_s,
                 .weight = 2,
                 .shown = false,
                 .kind = CellKind::Drawn,
                 .alignment = Qt::AlignRight,
                 .wordWrap = true,
                 .padding = kFiyatBilgisiKenari,
                 .text = [](const MemTable &t, int row) -> QString { return fiyatBilgisiYazisi(fiyatBilgisiDegerleri(t, row)); },
                 .paint = fiyatBilgisiCiz});
    return c;
}

QString fiyatBilgisiYazisi(const FiyatBilgisiDegerleri &d)
{
    // A missing price still gives its caption line, with no amount after it.
    const auto satir = [](const QString &baslik, const std::optional<double> &tutar) -> QString {
        return baslik + (tutar ? formatNumber(*tutar, kTutarBicimi) : QString()) + u"\r\n"_s;
    };
    QString text = satir(u"Liste Fiyatı: "_s, d.liste);
    // The campaign line appears only for a positive campaign price. For example, a KAMPFIYAT of 0
    // or null gives three lines.
    if (d.kampanya && *d.kampanya > 0)
        text += satir(u"Kampanyalı Fiyat: "_s, d.kampanya);
    text += satir(u"NetFiyat: "_s, d.net);
    text += satir(u"KDV li Fiyat: "_s, d.kdvDahil);
    return text;
}

void fiyatBilgisiCiz(QPainter &painter, const DrawnCell &cell)
{
    // The text's last line break would be drawn as an empty line under the text and push the
    // text off the middle of the row.
    QString text = fiyatBilgisiYazisi(fiyatBilgisiDegerleri(cell.table, cell.row));
    text.replace(u"\r\n"_s, u"\n"_s);
    if (text.endsWith(u'\n'))
        text.chop(1);
    painter.setFont(cell.font);
    painter.setPen(cell.foreground);
    // Takes the column's padding off both sides, then draws the text right aligned, vertically
    // centred and wrapped.
    painter.drawText(cell.rect.adjusted(kFiyatBilgisiKenari, 0, -kFiyatBilgisiKenari, 0),
                     Qt::AlignRight | Qt::AlignVCenter | Qt::TextWordWrap, text);
}

FiyatBilgisiDegerleri fiyatBilgisiDegerleri(const MemTable &table, int row)
{
    const auto deger = [&](const QString &field) -> std::optional<double> {
        const int column = table.fieldIndex(field);
        // A missing column and a null cell both give no value, which fiyatBilgisiYazisi shows as
        // an empty amount.
        if (column < 0 || table.isNull(row, column))
            return std::nullopt;
        return table.asDouble(row, column);
    };
    return {deger(u"LISTEFIYAT1"_s), deger(u"KAMPFIYAT"_s), deger(u"NETFIYAT"_s), deger(u"KDVDAHIL"_s)};
}

int fiyatBilgisiGenisligi(const MemTable &table, const QFont &font)
{
    const auto enBuyuk = [&](const QString &field) -> std::optional<double> {
        const int column = table.fieldIndex(field);
        std::optional<double> best;
        for (int row = 0; column >= 0 && row < table.rowCount(); ++row) {
            if (table.isNull(row, column))
                continue;
            const double v = table.asDouble(row, column);
            // The largest absolute value per field stands for the widest text. For example,
            // -1250.5 is kept over 999.
            if (!best || std::abs(v) > std::abs(*best))
                best = v;
        }
        return best;
    };
    FiyatBilgisiDegerleri d{enBuyuk(u"LISTEFIYAT1"_s), enBuyuk(u"KAMPFIYAT"_s), enBuyuk(u"NETFIYAT"_s),
                            enBuyuk(u"KDVDAHIL"_s)};
    // The campaign line is there when any row has a campaign price; its widest is the largest.
    if (const int k = table.fieldIndex(u"KAMPFIYAT"_s); k >= 0) {
        d.kampanya.reset();
        for (int row = 0; row < table.rowCount(); ++row) {
            if (!table.isNull(row, k) && table.asDouble(row, k) > 0)
                d.kampanya = std::max(d.kampanya.value_or(0.0), table.asDouble(row, k));
        }
    }
    const QFontMetrics metrics(font);
    int widest = 0;
    // Each line is measured on its own; the empty piece after the final line break is skipped.
    for (const QString &line : fiyatBilgisiYazisi(d).split(u"\r\n"_s, Qt::SkipEmptyParts))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    // One pixel either side for the rounding of the advance.
    return widest + 2 * kFiyatBilgisiKenari + 2;
}

int enGenisYazi(const MemTable &table, const QString &field, const QFont &font)
{
    const int column = table.fieldIndex(field);
    const QFontMetrics metrics(font);
    int widest = 0;
    for (int row = 0; column >= 0 && row < table.rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(table.asString(row, column)));
    // Adds the same padding and rounding pixels as fiyatBilgisiGenisligi.
    return widest + 2 * kFiyatBilgisiKenari + 2;
}

StokGenislikPlani stokGenislikPlani(int pencereGenisligi, int gridGenisligi, const std::vector<StokKolonu> &kolonlar,
                                    const QStringList &gizliKalir)
{
    static const QStringList fiyatKolonlari = {u"LISTEFIYAT1"_s, u"KAMPFIYAT"_s, u"NETFIYAT"_s, u"KDVDAHIL"_s};
    static const QStringList oemKolonlari = {u"OEM1"_s, u"OEM2"_s, u"OEM3"_s};

    StokGenislikPlani plan;
    // A window exactly kStokDarPencere wide already counts as narrow.
    plan.dar = pencereGenisligi <= kStokDarPencere;
    plan.satirYuksekligi = plan.dar ? kStokDarSatirYuksekligi : kStokSatirYuksekligi;
    plan.gorunur.reserve(kolonlar.size());
    std::vector<int> agirliklar;
    agirliklar.reserve(kolonlar.size());
    for (const StokKolonu &k : kolonlar) {
        bool gorunur = k.gorunur;
        // The price columns and Fiyat Bilgisi swap whatever their own shown flags say: narrow
        // shows only the combined column, wide only the four separate ones.
        if (fiyatKolonlari.contains(k.alan))
            gorunur = !plan.dar;
        else if (k.alan == kFiyatBilgisiAlani)
            gorunur = plan.dar;
        // gizliKalir overrides everything above, the swap included.
        if (gizliKalir.contains(k.alan))
            gorunur = false;
        plan.gorunur.push_back(gorunur);
        // Hidden columns take no share: a weight of 0 keeps their width.
        agirliklar.push_back(gorunur ? k.agirlik : 0);
    }
    // proportionalWidths splits the grid width according to these weights.
    plan.genislik = proportionalWidths(agirliklar, gridGenisligi);
    // In narrow mode the OEM and Fiyat Bilgisi widths are fixed constants, whatever their weight
    // or visibility.
    if (plan.dar) {
        for (size_t i = 0; i < kolonlar.size(); ++i) {
            if (oemKolonlari.contains(kolonlar[i].alan))
                plan.genislik[i] = kStokDarOemGenisligi;
            else if (kolonlar[i].alan == kFiyatBilgisiAlani)
                plan.genislik[i] = kStokDarFiyatBilgisiGenisligi;
        }
    }
    return plan;
}

void stokDarDuzeniSigdir(StokGenislikPlani &plan, const std::vector<StokKolonu> &kolonlar, const std::vector<int> &enAz,
                         int gridGenisligi)
{
    if (!plan.dar)
        return;
    const size_t n = kolonlar.size();
    // The width the columns may fill, less the rule's margin; never negative.
    const int room = std::max(0, gridGenisligi - kWidthRuleMargin);
    const auto sabit = [&](size_t i) {
        return kolonlar[i].alan == kFiyatBilgisiAlani || kolonlar[i].alan == u"OEM1"_s || kolonlar[i].alan == u"OEM2"_s
            || kolonlar[i].alan == u"OEM3"_s;
    };
    // A column with no entry in enAz, or a negative one, needs no minimum.
    const auto least = [&](size_t i) { return i < enAz.size() ? std::max(enAz[i], 0) : 0; };

    bool kisa = false;
    int toplam = 0;
    int agirlikToplami = 0;
    for (size_t i = 0; i < n; ++i) {
        if (!plan.gorunur[i])
            continue;
        kisa = kisa || plan.genislik[i] < least(i);
        toplam += std::max(plan.genislik[i], 0);
        agirlikToplami += std::max(kolonlar[i].agirlik, 0);
    }
    // Nothing changes when every visible column already meets its least and the total fits in the
    // room.
    if (!kisa && toplam <= room)
        return;

    // The plain unit is the most any weighted column gets: the fitting only ever gives room.
    const int planBirimi = widthUnit(gridGenisligi, agirlikToplami);
    std::vector<bool> tutulan(n, false);  // width settled: fixed by the layout or held at its least
    std::vector<int> genislik = plan.genislik;
    // Visible fixed columns are settled first, widened to their least if the constant was smaller.
    for (size_t i = 0; i < n; ++i) {
        if (plan.gorunur[i] && sabit(i)) {
            tutulan[i] = true;
            genislik[i] = std::max(plan.genislik[i], least(i));
        }
    }
    int birim = 0;
    // Repeats until no column newly falls below its least. For example: room 600, settled 200,
    // free weights 2 and 3 give a unit of 80. A weight-2 column needing 200 is settled at 200,
    // which leaves 200 for weight 3 and a unit of 66. Each round settles at least one more column
    // or stops.
    for (;;) {
        int tutulanToplam = 0;
        int paylasan = 0;
        for (size_t i = 0; i < n; ++i) {
            if (!plan.gorunur[i])
                continue;
            if (tutulan[i])
                tutulanToplam += genislik[i];
            else
                paylasan += std::max(kolonlar[i].agirlik, 0);
        }
        // Integer division, clamped so the unit never exceeds the plain layout's unit and never
        // goes negative when the settled columns alone overfill the room.
        birim = paylasan > 0 ? std::clamp((room - tutulanToplam) / paylasan, 0, planBirimi) : 0;
        bool degisti = false;
        for (size_t i = 0; i < n; ++i) {
            if (plan.gorunur[i] && !tutulan[i] && kolonlar[i].agirlik * birim < least(i)) {
                tutulan[i] = true;
                genislik[i] = least(i);
                degisti = true;
            }
        }
        if (!degisti)
            break;
    }
    // Unsettled visible columns get weight times the final unit; hidden columns keep the plan's
    // width.
    for (size_t i = 0; i < n; ++i) {
        if (plan.gorunur[i] && !tutulan[i])
            genislik[i] = kolonlar[i].agirlik * birim;
    }
    plan.genislik = std::move(genislik);
}

void stokGenislikKuraliniUygula(GridView &grid, int pencereGenisligi, const QStringList &gizliKalir)
{
    const GridColumns &columns = grid.columns();
    std::vector<StokKolonu> kolonlar;
    kolonlar.reserve(columns.size());
    for (const GridColumn &c : columns)
        kolonlar.push_back({c.field, c.weight, c.shown});
    StokGenislikPlani plan = stokGenislikPlani(pencereGenisligi, grid.width(), kolonlar, gizliKalir);
    // Least widths are measured only in narrow mode with rows to measure; otherwise the plan is
    // applied unfitted.
    if (plan.dar && grid.table() && grid.rowCount() > 0) {
        std::vector<int> enAz;
        enAz.reserve(kolonlar.size());
        for (const StokKolonu &k : kolonlar) {
            // Every column needs at least the width of its caption.
            int least = grid.captionWidth(k.alan);
            if (k.alan == kFiyatBilgisiAlani)
                least = std::max(least, fiyatBilgisiGenisligi(*grid.table(), grid.treeView()->font()));
            // A barcode cut short is another number: its column keeps every digit.
            else if (k.alan == u"BARKOD"_s)
                least = std::max(least, enGenisYazi(*grid.table(), k.alan, grid.treeView()->font()));
            enAz.push_back(least);
        }
        stokDarDuzeniSigdir(plan, kolonlar, enAz, grid.width());
    }
    // All visibility, width and row-height changes sit between beginUpdate and endUpdate.
    grid.beginUpdate();
    for (size_t i = 0; i < kolonlar.size(); ++i) {
        // Visibility is set only where the plan differs from the column's current flag.
        if (plan.gorunur[i] != kolonlar[i].gorunur)
            grid.setColumnShown(kolonlar[i].alan, plan.gorunur[i]);
    }
    for (size_t i = 0; i < kolonlar.size(); ++i) {
        // A negative planned width leaves the column's current width unchanged.
        if (plan.genislik[i] >= 0)
            grid.setColumnWidth(kolonlar[i].alan, plan.genislik[i]);
    }
    grid.setRowHeight(plan.satirYuksekligi);
    grid.endUpdate();
}

} // namespace vexor
