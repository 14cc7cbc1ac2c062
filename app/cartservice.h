#pragma once

#include "common/memtable.h"

#include <QObject>

#include <array>
#include <functional>

namespace vexor {

class RemoteCall;
class TabContext;
struct StockItem;

// The account's cart as the client knows it: the lines of the last reload and the calls that
// change them. Every tab that lists stock adds and changes lines through it, and the cart tab
// shows its lines, so no tab reads or reloads another tab's table. Each change is a remote
// call followed by a reload of the whole cart; changed() follows every reload.
class CartService : public QObject
{
    Q_OBJECT

public:
    explicit CartService(TabContext &context);

    // The cart lines (SepetVer2) of the last reload; inactive until the first.
    MemTable &lines() { return m_lines; }
    const MemTable &lines() const { return m_lines; }
    bool loaded() const { return m_lines.isActive(); }

    // How a reload is carried out while the cart is shown somewhere (the cart tab loads it into
    // its grid); without one, reload() fetches the lines itself.
    void setLoader(std::function<void()> loader) { m_loader = std::move(loader); }
    // Reloads the lines from the server, then emits changed() (also when the reload failed and
    // the old lines stay).
    void reload();
    // Fetches the lines on the calling thread; false when the connection could not be opened
    // (the opener has said so). Raises what SepetVer2 raises. For loaders.
    bool fetch();

    // The cart line (SIRANO) that holds the stock; 0 when none does. Loads the cart first
    // when it was never loaded.
    qint32 lineOfStock(qint32 stokno);
    // SepetEkle2 of a stock with the quantity, unit price and rates given; the cart reloads
    // when the server answers 1. A failing call goes to the general error report and nothing
    // is reloaded; the server's answer (0 then).
    qint32 add(const StockItem &stock, double quantity, double price, const std::array<double, 4> &rates);
    // Changes line `sirano` through the stock dialog filled from the line (price editable for
    // representatives only), then SepetGuncelle2 and one reload, whatever the server
    // answered. Whatever raises ends the change in the general error report.
    void changeLine(qint32 sirano);

    // The calls themselves, on an operation that is open already (any thread: a worker that adds
    // many lines calls them on its own clone). No reload; the server's answer.
    // SepetEkle2 of a stock for the session's account and user.
    static qint32 sendAdd(RemoteCall &call, const StockItem &stock, double quantity, double price,
                          const std::array<double, 4> &rates);
    // SepetGuncelle2 of cart line `line` (read with StockItem::fromCartLine): the quantity and
    // unit price given, the line's own rates.
    static qint32 sendLineChange(RemoteCall &call, const StockItem &line, double quantity, double price);

signals:
    void changed();

private:
    TabContext &m_context;
    MemTable m_lines;
    std::function<void()> m_loader;
};

} // namespace vexor
