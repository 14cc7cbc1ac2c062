/*
 * Holds the account's cart lines and sends the remote calls that add and change them. reload()
 * either runs the loader set by whoever shows the cart or fetches the lines itself, and emits
 * changed() afterwards in both cases. add() and changeLine() send their call through the static
 * sendAdd() or sendLineChange() and then reload. lineOfStock() and changeLine() search m_lines, so
 * they see whatever the last reload left there.
 */
#include "cartservice.h"

#include "tabcontext.h"

#include "common/errorreport.h"
#include "common/formats.h"
#include "dialogs/ordering/stockitem.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "proxim.h"
#include "server/remotecall.h"

#include <cmath>
#include <memory>

namespace vexor {

CartService::CartService(TabContext &context)
    : QObject(&context)
    , m_context(context)
{
}

void CartService::reload()
{
    // With a loader set, the loader fills the table itself; what it raises is not caught here.
    if (m_loader) {
        m_loader();
    } else {
        // Errors of the own fetch go to the general report, so changed() below still fires, with
        // the old lines kept.
        try {
            fetch();
        } catch (...) {
            reportUnhandledException(std::current_exception());
        }
    }
    emit changed();
}

bool CartService::fetch()
{
    // Filled into a table of its own, so a failing or raising call leaves m_lines as it was.
    MemTable fresh;
    const RemoteOutcome outcome = callRemoteOnClone(m_context.connection(), m_context.session(), 1, [&](RemoteCall &call) {
        fresh = call.proxy().SepetVer2(call.session().CARINO());
    });
    // A raised error goes on to the caller before the ok() test, so a false return only ever means
    // the connection could not be opened.
    outcome.rethrow();
    if (!outcome.ok())
        return false;
    // The fresh table is formatted before it replaces m_lines, so lines() never shows it
    // unformatted.
    FloatAlanBicimle(fresh);
    m_lines = std::move(fresh);
    return true;
}

qint32 CartService::lineOfStock(qint32 stokno)
{
    // Only an inactive table triggers a load; a cart that was loaded once is searched as it
    // stands.
    if (!loaded())
        reload();
    const int stock = m_lines.fieldIndex(u"STOKNO");
    const int line = m_lines.fieldIndex(u"SIRANO");
    // A table lacking either column answers 0, the same as no line holding the stock.
    if (stock < 0 || line < 0)
        return 0;
    for (int r = 0; r < m_lines.rowCount(); ++r) {
        // The first row with the stock number wins; any later row with the same stock is not seen.
        if (m_lines.asInt(r, stock) == stokno)
            return qint32(m_lines.asInt(r, line));
    }
    return 0;
}

qint32 CartService::add(const StockItem &stock, double quantity, double price, const std::array<double, 4> &rates)
{
    qint32 answer = 0;
    const RemoteOutcome outcome = callRemote(m_context.connection(), m_context.session(), 1, [&](RemoteCall &call) {
        answer = sendAdd(call, stock, quantity, price, rates);
    });
    if (!outcome.ok()) {
        // A failing call goes to the general error report, with nothing added.
        outcome.report();
        return 0;
    }
    // Only the answer 1 reloads; any other answer leaves the lines as they were and goes back to
    // the caller.
    if (answer == 1)
        reload();
    return answer;
}

qint32 CartService::sendAdd(RemoteCall &call, const StockItem &stock, double quantity, double price,
                            const std::array<double, 4> &rates)
{
    const TSonucBilgisi &session = call.session();
    // The VAT rate is rounded to a whole number, halves away from zero, and sent as a double: 17.5
    // goes out as 18.0. The campaign flag goes out as 1 or 0; rates[0] goes before Sirano,
    // rates[1] to rates[3] after it.
    return call.proxy().SepetEkle2(call.bilgi(), session.CARINO(), stock.stokno, stock.barkod, stock.adi, quantity,
                                   double(std::llround(stock.kdv)), price, rates[0], session.Sirano(),
                                   stock.kampanya ? 1 : 0, rates[1], rates[2], rates[3]);
}

qint32 CartService::sendLineChange(RemoteCall &call, const StockItem &line, double quantity, double price)
{
    const TSonucBilgisi &session = call.session();
    // The line number names the line; its rates stay as they were.
    return call.proxy().SepetGuncelle2(call.bilgi(), session.CARINO(), 0, line.barkod, line.adi, quantity,
                                       qRound(line.kdv), price, line.oranlar[0], session.Sirano(), line.sirano,
                                       line.oranlar[1], line.oranlar[2], line.oranlar[3]);
}

void CartService::changeLine(qint32 sirano)
{
    try {
        // No SIRANO column, or no line with that number: the method returns with no dialog and no
        // reload.
        const int line = m_lines.fieldIndex(u"SIRANO");
        int row = -1;
        for (int r = 0; line >= 0 && r < m_lines.rowCount(); ++r) {
            if (m_lines.asInt(r, line) == sirano) {
                row = r;
                break;
            }
        }
        if (row < 0)
            return;
        const StockItem stock = StockItem::fromCartLine(m_lines, row);

        Tstokayarinti dialog(m_context.settings().saticiWebKoku, m_context.window());
        fillStockDialog(dialog, stock);
        const int kind = m_context.session().MusteriTipi();
        // Only user kinds 1 and 2 may edit the unit price; any other kind sees it read-only.
        dialog.birimfiyat->setReadOnly(!(kind == 1 || kind == 2));
        // Any result but 1 ends the change with no call and no reload.
        if (dialog.exec() != 1)
            return;
        // Unreadable quantity text throws here: no cart call is made.
        const double quantity = dialog.miktar();
        const double price = dialog.birimfiyat->value();

        // The server's answer is dropped; only a raise from the call counts, passed on by
        // rethrow() into the catch below.
        callRemote(m_context.connection(), m_context.session(), 1, [&](RemoteCall &call) {
            sendLineChange(call, stock, quantity, price);
        }).rethrow();
    } catch (...) {
        reportUnhandledException(std::current_exception());
        // Returning here skips the reload, so a failed change leaves the cart as it was loaded.
        return;
    }
    reload();
}

} // namespace vexor
