/*
 * Builds a maximised two-tab report window over two in-memory tables, each shown by its own grid
 * with a footer. Button1Click asks the server for the active tab's rows for the chosen day range.
 * The answer is copied column by column by name into a fresh copy of that tab's table, so the
 * fixed column set never changes. Only after a successful call is the copy moved into the table
 * the grid shows, with the grid detached during the swap.
 */
#include "raporform.h"

#include "platform/grid/gridview.h"
#include "server/baglantiu.h"
#include "server/remotecall.h"
#include "server/tablecodec.h"
#include "proxim.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

FieldDef metin(const char *name)
{
    return {QString::fromLatin1(name), FieldType::String, {}};
}
FieldDef reel(const char *name)
{
    return {QString::fromLatin1(name), FieldType::Double, {}};
}

std::vector<FieldDef> siparisAlanlari()
{
    // The fixed order columns; satirlariAdlaKopyala fills only these, whatever else the server
    // returns.
    return {metin("SATICIADI"), reel("IDNO"),   {u"CARINO"_s, FieldType::Int32, {}}, {u"TARIH"_s, FieldType::Date, {}},
            metin("KUR"),       reel("KURTL"),  {u"VERENIDNO"_s, FieldType::Int32, {}}, metin("KARGO"),
            metin("TESLIM"),    metin("VEREN"), metin("CARIKOD"), metin("CARIADI"), metin("DURUM"), metin("KARGOADI"),
            reel("VERGI"),      reel("NETTUTAR"), reel("TUTAR")};
}

std::vector<FieldDef> stokAlanlari()
{
    return {metin("BARKOD"), metin("KOD"), metin("ADI"), metin("DEPARTMAN"), reel("MIKTAR"), reel("NETTUTAR"),
            reel("TLVERGI"), reel("TUTAR")};
}

GridColumns siparisKolonlari()
{
    GridColumns k;
    // SATICIADI is the group column set in the constructor, so it is kept out of view and out of
    // the column chooser and serves only as the grouping key.
    k.push_back({.field = u"SATICIADI"_s, .shown = false, .offered = false});
    for (const char *f : {"TARIH", "VERGI", "NETTUTAR", "TUTAR", "KARGO", "TESLIM", "VEREN", "CARIKOD", "CARIADI", "DURUM",
                          "KARGOADI"})
        k.push_back({.field = QString::fromLatin1(f)});
    // The indices follow the push order: 0 SATICIADI, 1 TARIH, 2 VERGI, 3 NETTUTAR, 4 TUTAR. So
    // the row count sits under TARIH and the sum under TUTAR. Reordering either list moves these
    // footers.
    k[1].footer = Summary::Count;
    k[4].footer = Summary::Sum;
    for (const char *f : {"IDNO", "CARINO", "KUR", "KURTL", "VERENIDNO"})
        k.push_back({.field = QString::fromLatin1(f), .shown = false});
    return k;
}

GridColumns stokKolonlari()
{
    GridColumns k;
    for (const char *f : {"BARKOD", "KOD", "ADI", "DEPARTMAN"})
        k.push_back({.field = QString::fromLatin1(f)});
    for (const char *f : {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"})
        k.push_back({.field = QString::fromLatin1(f), .footer = Summary::Sum});
    return k;
}

// The grid fills its tab page through a zero-margin layout owned by the page, with the footer
// turned on for the summaries.
GridView *okunurGrid(GridColumns kolonlar, QWidget *sayfa, const char *ad)
{
    auto *grid = new GridView(std::move(kolonlar), sayfa);
    grid->setObjectName(QString::fromLatin1(ad));
    grid->setFooterVisible(true);
    auto *l = new QVBoxLayout(sayfa);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(grid);
    return grid;
}

} // namespace

void satirlariAdlaKopyala(TableReader &reader, MemTable &table)
{
    std::vector<FieldDef> alanlar;
    // Re-applying the table's own field list keeps its columns as they are while the table starts
    // again from no rows.
    for (int c = 0; c < table.fieldCount(); ++c)
        alanlar.push_back(table.field(c));
    table.setFields(alanlar);
    // Built once, before any row is read, so each row needs no name lookup. A fixed column with no
    // match in the reader has no pair here and is left as appendRow made it.
    std::vector<std::pair<int, int>> eslesme;  // (table column, reader column)
    for (int c = 0; c < table.fieldCount(); ++c) {
        const int r = reader.indexOf(table.field(c).name);
        if (r >= 0)
            eslesme.emplace_back(c, r);
    }
    while (reader.next()) {
        const int row = table.appendRow();
        for (const auto &[c, r] : eslesme) {
            // A null in the reader stays null in the table rather than becoming a default value.
            if (reader.isNull(r))
                table.setNull(row, c);
            else
                table.setValue(row, c, reader.value(r));
        }
    }
}

Traporform::Traporform(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(u"raporform"_s);
    setWindowTitle(u"Raporlar"_s);
    setWindowState(Qt::WindowMaximized);
    siparis.setFields(siparisAlanlari());
    stok.setFields(stokAlanlari());

    // Both dates start at today, so a first "Göster" asks for a one-day range.
    const QDate bugun = QDate::currentDate();
    tarih1 = new QDateEdit(bugun, this);
    tarih1->setObjectName(u"tarih1"_s);
    tarih1->setCalendarPopup(true);
    tarih2 = new QDateEdit(bugun, this);
    tarih2->setObjectName(u"tarih2"_s);
    tarih2->setCalendarPopup(true);
    Button1 = new QPushButton(u"Göster"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setAutoDefault(false);
    auto *ust = new QHBoxLayout;
    ust->addWidget(new QLabel(u"Tarihler"_s, this));
    ust->addWidget(tarih1);
    ust->addWidget(tarih2);
    ust->addWidget(Button1);
    ust->addStretch(1);

    sayfalar = new QTabWidget(this);
    sayfalar->setObjectName(u"sayfalar"_s);
    tabsiparis = new QWidget(sayfalar);
    tabsiparis->setObjectName(u"tabsiparis"_s);
    tabstok = new QWidget(sayfalar);
    tabstok->setObjectName(u"tabstok"_s);
    sayfalar->addTab(tabsiparis, u"Alınan Siparişler"_s);
    sayfalar->addTab(tabstok, u"Satılan Stoklar"_s);
    sayfalar->setCurrentWidget(tabsiparis);

    siparisGrid = okunurGrid(siparisKolonlari(), tabsiparis, "siparisGrid");
    siparisGrid->setIndicatorVisible(true);
    // Order rows are grouped by the hidden SATICIADI column; collapseAll after each load folds
    // these groups.
    siparisGrid->setGroupColumn(u"SATICIADI");
    siparisGrid->setTable(&siparis);
    stokGrid = okunurGrid(stokKolonlari(), tabstok, "stokGrid");
    stokGrid->setTable(&stok);

    auto *ana = new QVBoxLayout(this);
    ana->addLayout(ust);
    ana->addWidget(sayfalar, 1);

    connect(Button1, &QPushButton::clicked, this, &Traporform::Button1Click);
}

Traporform::~Traporform() = default;

void Traporform::Button1Click()
{
    // Without a connection or a session record set by the caller, the button does nothing.
    if (!bag || !sbilgi)
        return;
    const bool siparisler = sayfalar->currentWidget() == tabsiparis;
    MemTable &hedef = siparisler ? siparis : stok;
    GridView *grid = siparisler ? siparisGrid : stokGrid;
    // The days chosen, at midnight.
    const double gun1 = dateToDayNumber(tarih1->date());
    const double gun2 = dateToDayNumber(tarih2->date());

    // The server's rows go into a copy, so a failed call leaves the shown table and grid
    // untouched.
    MemTable yeni(hedef);
    bag->close();
    const RemoteOutcome sonuc = callRemote(*bag, *sbilgi, 0, [&](RemoteCall &call) {
        TableReader *r = siparisler ? call.proxy().RaporAlinanSiparisler(call.bilgi(), gun1, gun2)
                                    : call.proxy().RaporEnCokSatilanStoklar(call.bilgi(), gun1, gun2);
        if (r)
            satirlariAdlaKopyala(*r, yeni);
        else
            yeni.setFields(std::vector<FieldDef>(siparisler ? siparisAlanlari() : stokAlanlari()));
    });
    if (sonuc.failure == RemoteFailure::NoConnection)
        return;
    if (!sonuc.ok()) {
        sonuc.report();
        return;
    }
    FloatAlanBicimle(yeni);
    // The grid is detached before the move so it never reads the table while it is being replaced;
    // setTable then attaches it to the new contents.
    grid->beginUpdate();
    grid->detach();
    hedef = std::move(yeni);
    grid->setTable(&hedef);
    grid->endUpdate();
    // Only the stock tab gets a focused row, the first in the grid's shown order rather than table
    // row 0.
    if (!siparisler && stok.rowCount() > 0)
        grid->setCurrentRow(grid->shownTableRows().front());
    grid->collapseAll();
}

} // namespace vexor
