/*
 * Builds the previous-orders tab on the shared grid-tab base. The constructor wires the grid to
 * the ONCEKILER table, to a three-item row menu and to the context's page and account signals.
 * Showing the page calls soncekiShow, which hands the base a Load: its fetch runs the remote
 * OncekiSiparisler call and its done callback fits the columns and emits yuklemeBitti. The menu
 * actions and the double click open order windows with the context's window, connection and
 * session.
 */
#include "oncekisekmesi.h"

#include "hesapgridleri.h"
#include "tabcontext.h"

#include "dialogs/ordering/bakiyesiparisler.h"
#include "dialogs/ordering/belgeacici.h"
#include "dialogs/ordering/tumsiparisler.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/tablecodec.h"

#include <QAction>
#include <QLayout>
#include <QMenu>

namespace vexor {

using namespace Qt::StringLiterals;

TOncekiSekmesi::TOncekiSekmesi(TabContext &context, QWidget *page, QWidget *busy)
    : GridTab(context, page, oncekiKolonlari(), std::nullopt)
    , m_busy(busy)
{
    cxGridDBTableView2 = grid();
    cxGridDBTableView2->setObjectName(u"cxGridDBTableView2"_s);
    cxGridDBTableView2->setRowHeight(60);
    cxGridDBTableView2->setTable(&ONCEKILER);
    page->layout()->addWidget(cxGridDBTableView2);
    connect(cxGridDBTableView2, &GridView::rowDoubleClicked, this, [this] { S1Click(); });

    oncekiMenu = new QMenu(cxGridDBTableView2);
    oncekiMenu->setObjectName(u"oncekiMenu"_s);
    S1 = oncekiMenu->addAction(u"Siparişi İncele"_s);
    oncekiMenu->addSeparator();
    SipariBakiyeleriniz1 = oncekiMenu->addAction(u"Sipariş Bakiyeleriniz"_s);
    oncekiMenu->addSeparator();
    T1 = oncekiMenu->addAction(u"Tüm Siparişler"_s);
    connect(S1, &QAction::triggered, this, &TOncekiSekmesi::S1Click);
    connect(SipariBakiyeleriniz1, &QAction::triggered, this, &TOncekiSekmesi::SipariBakiyeleriniz1Click);
    connect(T1, &QAction::triggered, this, &TOncekiSekmesi::T1Click);
    cxGridDBTableView2->setRowMenu(oncekiMenu);

    // Only a showing of this tab's own page reloads; showings of other pages are ignored.
    connect(&context, &TabContext::pageShown, this, [this](QWidget *shown) {
        if (shown == this->page())
            soncekiShow();
    });
    // The rows belong to the account before: they go (a load still running is dropped by the
    // base), and the next showing loads the new account's.
    connect(&context, &TabContext::accountChanged, this, [this] { emptyRows(ONCEKILER); });
}

TOncekiSekmesi::~TOncekiSekmesi() = default;

void TOncekiSekmesi::soncekiShow()
{
    Load yukleme;
    // The fetch captures nothing of the tab. When the server gives no reader, an empty table is
    // returned, and it still replaces the rows.
    yukleme.fetch = [](TServerMethods1Client &proxy, const TSonucBilgisi &bilgi) {
        MemTable rows;
        if (TableReader *satirlar = proxy.OncekiSiparisler(bilgi.CARINO()))
            copyReaderToTable(*satirlar, rows);
        return rows;
    };
    yukleme.table = &ONCEKILER;
    yukleme.busy = m_busy;
    yukleme.done = [this](LoadOutcome sonuc) {
        // Only a load that arrived fits the columns. yuklemeBitti is emitted for every outcome,
        // failures and dropped loads included.
        if (sonuc == LoadOutcome::Loaded) {
            // Fitted to the contents, except the notes: they wrap in 200 pixels.
            cxGridDBTableView2->bestFit();
            cxGridDBTableView2->setColumnWidth(u"VERENINNOTU", kNotKolonuGenisligi);
            cxGridDBTableView2->setColumnWidth(u"ALANNOTU", kNotKolonuGenisligi);
        }
        emit yuklemeBitti();
    };
    load(std::move(yukleme));
}

void TOncekiSekmesi::S1Click()
{
    const int row = cxGridDBTableView2->currentRow();
    // Nothing happens while a load is replacing the rows, when no row is focused (-1), or when the
    // index is past the table.
    if (loading() || row < 0 || row >= ONCEKILER.rowCount())
        return;
    const int idno = ONCEKILER.fieldIndex(u"IDNO");
    // If the loaded rows have no IDNO field, the click does nothing.
    if (idno < 0)
        return;
    SiparisAyrintisiGoster(context().window(), context().connection(), context().session(),
                           qint32(ONCEKILER.asInt(row, idno)));
}

void TOncekiSekmesi::SipariBakiyeleriniz1Click()
{
    BakiyeSiparisleriGoster(context());
}

void TOncekiSekmesi::T1Click()
{
    TumSiparisleriGoster(context().window(), context().connection(), context().session(), 0);
}

void BakiyeSiparisleriGoster(TabContext &context)
{
    // The dialog lives on the stack until exec returns, so its pointers to the context's
    // connection and session are used only within this call.
    Tbakiyesiparisler pencere(context.window());
    pencere.bagim = &context.connection();
    pencere.bilgi = &context.session();
    bakiyeKolonKurallari(pencere, context.session().MusteriTipi(), BakiyeCagirani::AnaPencere);
    // The column rules are set before BakiyeAlalim loads. Goster prepares the display before exec
    // blocks in the modal loop.
    pencere.BakiyeAlalim();
    pencere.Goster();
    pencere.exec();
}

} // namespace vexor
