/*
 * The account statement tab, built on GridTab. The constructor ties the grid to EKSTRE, adds a row
 * menu with one action, sends the double click to H1Click() and reloads on every showing.
 * sccariekstreShow() builds a Load whose fetch runs on the worker and whose arrived step writes
 * the running balance on the UI thread before the rows replace EKSTRE. H1Click() reads TURADI and
 * IDNO of the focused row to choose which detail window opens.
 */
#include "ekstresekmesi.h"

#include "ekstrehesap.h"
#include "hesapgridleri.h"
#include "tabcontext.h"

#include "dialogs/ordering/belgeacici.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/tablecodec.h"

#include <QAction>
#include <QLayout>
#include <QMenu>

namespace vexor {

using namespace Qt::StringLiterals;

TEkstreSekmesi::TEkstreSekmesi(TabContext &context, QWidget *page, QWidget *busy)
    : GridTab(context, page, ekstreKolonlari(), std::nullopt)
    , m_busy(busy)
{
    cxGridDBTableView4 = grid();
    cxGridDBTableView4->setObjectName(u"cxGridDBTableView4"_s);
    cxGridDBTableView4->setSortingEnabled(false);
    cxGridDBTableView4->setTable(&EKSTRE);
    page->layout()->addWidget(cxGridDBTableView4);
    connect(cxGridDBTableView4, &GridView::rowDoubleClicked, this, [this] { H1Click(); });

    ekstreMenu = new QMenu(cxGridDBTableView4);
    ekstreMenu->setObjectName(u"ekstreMenu"_s);
    H1 = ekstreMenu->addAction(u"Hareket İncele"_s);
    connect(H1, &QAction::triggered, this, &TEkstreSekmesi::H1Click);
    cxGridDBTableView4->setRowMenu(ekstreMenu);

    connect(&context, &TabContext::pageShown, this, [this](QWidget *shown) {
        if (shown == this->page())
            sccariekstreShow();
    });
    // The rows belong to the account before: they go (a load still running is dropped by the
    // base), and the next showing loads the new account's.
    connect(&context, &TabContext::accountChanged, this, [this] { emptyRows(EKSTRE); });
}

TEkstreSekmesi::~TEkstreSekmesi() = default;

void TEkstreSekmesi::sccariekstreShow()
{
    Load yukleme;
    yukleme.fetch = [](TServerMethods1Client &proxy, const TSonucBilgisi &bilgi) {
        MemTable rows;
        // A null reader gives an empty table, shown as zero rows and not as a failure.
        if (TableReader *satirlar = proxy.CariEkstreVer(bilgi.CARINO()))
            copyReaderToTable(*satirlar, rows);
        return rows;
    };
    // The running balance is the window's own reading of the rows, written where they are shown.
    yukleme.arrived = [](MemTable &rows) { EkstreBakiyeHesapla(rows); };
    // No title is set, so no badge is written; no keepFocusBy, so the grid starts afresh after
    // each load.
    yukleme.table = &EKSTRE;
    yukleme.busy = m_busy;
    // Runs for every outcome, a dropped load included.
    yukleme.done = [this](LoadOutcome) { emit yuklemeBitti(); };
    load(std::move(yukleme));
}

void TEkstreSekmesi::H1Click()
{
    const int row = cxGridDBTableView4->currentRow();
    // Nothing opens while a load runs; the row is also checked against EKSTRE itself before it is
    // read.
    if (loading() || row < 0 || row >= EKSTRE.rowCount())
        return;
    const int turadi = EKSTRE.fieldIndex(u"TURADI");
    const int idno = EKSTRE.fieldIndex(u"IDNO");
    if (turadi < 0 || idno < 0)
        return;
    // IDNO serves as the document number for both kinds of detail.
    const qint32 belge = qint32(EKSTRE.asInt(row, idno));
    switch (HareketTuru(EKSTRE.asString(row, turadi))) {
    case 2:
        FaturaAyrintisiGoster(context().window(), context().connection(), context().session(), belge);
        break;
    case 1:
        TahsilatAyrintisiGoster(context().window(), context().connection(), context().session(), belge);
        break;
    default:
        break;
    }
}

} // namespace vexor
