#include "promosyonsekmeleri.h"

#include "cartservice.h"
#include "promosyongridleri.h"
#include "stoksekmesi.h"
#include "tabcontext.h"

#include "common/errorreport.h"
#include "dialogs/ordering/stockitem.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "platform/grid/gridview.h"
#include "proxim.h"

#include <QLabel>
#include <QLayout>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

bool temsilci(const TabContext &context)
{
    const int tip = context.session().MusteriTipi();
    return tip == 1 || tip == 2;
}

} // namespace

PromotedStockTab::PromotedStockTab(TabContext &context, QWidget *page, TStokSekmesi &stockTab, QWidget *busy,
                                   GridColumns columns, KuralGridi rules, QString title, Fetch fetch)
    : GridTab(context, page, std::move(columns), rules)
    , m_stockTab(stockTab)
    , m_busy(busy)
    , m_title(std::move(title))
    , m_fetch(std::move(fetch))
{
    grid()->setRowHeight(60);
    grid()->setWidthRule(GridView::screenWidthRule());
    grid()->setTable(&m_rows);
    page->layout()->addWidget(grid());
    connect(grid(), &GridView::rowDoubleClicked, this, [this] { addFocusedRow(); });
    connect(&context, &TabContext::pageShown, this, [this](QWidget *shown) {
        if (shown == this->page())
            reload();
    });
    // The rows and prices are the account's: a tab in front shows the new account's at once.
    connect(&context, &TabContext::accountChanged, this, [this] {
        if (this->page()->isVisible())
            reload();
    });
}

void PromotedStockTab::reload()
{
    Load job;
    job.fetch = m_fetch;
    job.table = &m_rows;
    job.title = m_title;
    job.busy = m_busy;
    load(std::move(job));
}

void PromotedStockTab::addFocusedRow()
{
    const int row = grid()->currentRow();
    if (loading() || row < 0 || grid()->table() != &m_rows || row >= m_rows.rowCount())
        return;
    // A stock already in the cart is changed on its line, never added a second time.
    CartService &cart = context().cart();
    if (const qint32 sirano = cart.lineOfStock(StockItem::fromStockList(m_rows, row).stokno)) {
        cart.changeLine(sirano);
        return;
    }
    addNewLine(row);
}

void PromotedStockTab::addNewLine(int row)
{
    StockItem stock = StockItem::fromStockList(m_rows, row);
    Tstokayarinti d(context().settings().saticiWebKoku, context().window());
    m_stockTab.StokResmiAl(stock.stokno, d.Image1);
    // The dialog gets the row's picture from here; its own web picture and the rates stay
    // unused (stock number and rates 0), so it shows the price before discounts.
    StockItem shown = stock;
    shown.stokno = 0;
    shown.oranlar = {};
    fillStockDialog(d, shown);
    prepareDialog(d, stock);
    if (d.exec() != 1)
        return;
    double miktar = 0;
    try {
        miktar = d.miktar();
    } catch (...) {
        reportUnhandledException(std::current_exception());
        return;
    }
    // A representative may type another price (the new-stock form lets them): the line
    // carries what was typed, as in the stock list, instead of dropping it silently.
    const double fiyat = d.birimfiyat->isReadOnly() ? stock.fiyat : d.birimfiyat->value();
    context().cart().add(stock, miktar, fiyat, stock.oranlar);
}

// ---- Yeni Stoklar ----

TYeniStoklarSekmesi::TYeniStoklarSekmesi(TabContext &context, QWidget *page, TStokSekmesi &stockTab, QWidget *busy)
    : PromotedStockTab(context, page, stockTab, busy, yeniStokKolonlari(), KuralGridi::Yeniler, u"Yeni Stoklar"_s,
                       [](TServerMethods1Client &proxy, const TSonucBilgisi &session) { return proxy.YenilerVer2(session.CARINO()); })
    , YENILER(rows())
    , cxGridDBTableView5(grid())
{
    cxGridDBTableView5->setObjectName(u"cxGridDBTableView5"_s);
}

void TYeniStoklarSekmesi::prepareDialog(Tstokayarinti &d, const StockItem &stock) const
{
    d.birimfiyat->setReadOnly(!temsilci(context()));
    if (stock.kampanya) {
        d.Label2->setText(u"Kampanyalı Fiyat:"_s);
        d.indirimoran->setText(u"Kampanyalı "_s + stock.indirimYazi);
    } else {
        d.indirimoran->setText(u"İndirim:  % "_s + stock.indirimYazi);
    }
}

// ---- Kampanyalı Stoklar ----

TKampanyaliSekmesi::TKampanyaliSekmesi(TabContext &context, QWidget *page, TStokSekmesi &stockTab, QWidget *busy)
    : PromotedStockTab(context, page, stockTab, busy, kampanyaKolonlari(), KuralGridi::Kampanya, u"Kampanyalı"_s,
                       [](TServerMethods1Client &proxy, const TSonucBilgisi &session) {
                           // The server answers by the kind of user (none for kind 4).
                           return proxy.KampanyaliVer2(session.CARINO(), session.MusteriTipi());
                       })
    , kampstok(rows())
    , cxGridDBTableViewkampanyali(grid())
{
    cxGridDBTableViewkampanyali->setObjectName(u"cxGridDBTableViewkampanyali"_s);
}

void TKampanyaliSekmesi::prepareDialog(Tstokayarinti &d, const StockItem &stock) const
{
    d.birimfiyat->setReadOnly(true);
    d.Label2->setText(u"Kampanyalı Fiyat:"_s);
    d.indirimoran->setText(u"Kampanyalı "_s + stock.indirimYazi);
}

} // namespace vexor
