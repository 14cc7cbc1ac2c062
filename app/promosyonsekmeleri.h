#pragma once

#include "gridtab.h"

#include "common/memtable.h"

#include <QString>

#include <functional>

namespace vexor {

class TStokSekmesi;
class Tstokayarinti;
struct StockItem;

// What the "Yeni Stoklar" and "Kampanyalı Stoklar" tabs share: a declared stock grid that
// reloads on every showing (tab-load pattern of the grid-tab base), and adding the focused
// stock to the cart by double click: a stock already in the cart opens the change of its line,
// any other the standard stock dialog in the tab's form, then the line with the row's values.
class PromotedStockTab : public GridTab
{
    Q_OBJECT

public:
    // The rows of the last load (replaced as a whole by each load).
    MemTable &rows() { return m_rows; }
    // Loads the rows in the background (the tab-load pattern).
    void reload();
    // Double click on the focused row.
    void addFocusedRow();

protected:
    // `fetch` runs on the worker: the tab's remote call. It captures nothing of the tab, which
    // may be gone before the call returns.
    using Fetch = std::function<MemTable(TServerMethods1Client &proxy, const TSonucBilgisi &session)>;
    PromotedStockTab(TabContext &context, QWidget *page, TStokSekmesi &stockTab, QWidget *busy, GridColumns columns,
                     KuralGridi rules, QString title, Fetch fetch);

    // The stock dialog's captions and whether its price may be changed, for `stock`.
    virtual void prepareDialog(Tstokayarinti &dialog, const StockItem &stock) const = 0;
    // The row's stock is not in the cart yet: the dialog, then the cart line.
    void addNewLine(int row);

private:
    TStokSekmesi &m_stockTab;
    QWidget *m_busy;
    QString m_title;
    Fetch m_fetch;
    MemTable m_rows;
};

// "Yeni Stoklar": YenilerVer2 for the account into `YENILER`; badge "<rows>=Yeni Stoklar".
class TYeniStoklarSekmesi : public PromotedStockTab
{
    Q_OBJECT

public:
    TYeniStoklarSekmesi(TabContext &context, QWidget *page, TStokSekmesi &stockTab, QWidget *busy);

    MemTable &YENILER;
    GridView *cxGridDBTableView5 = nullptr;

    void syenilerShow() { reload(); }
    void cxGridDBTableView5DblClick() { addFocusedRow(); }
    // The stock dialog of the new-stock form for row `row`, then the cart line.
    void YeniStokSepeteEkle(int row) { addNewLine(row); }

protected:
    void prepareDialog(Tstokayarinti &dialog, const StockItem &stock) const override;
};

// "Kampanyalı Stoklar": KampanyaliVer2 for the account and the kind of user into `kampstok`;
// badge "<rows>=Kampanyalı".
class TKampanyaliSekmesi : public PromotedStockTab
{
    Q_OBJECT

public:
    TKampanyaliSekmesi(TabContext &context, QWidget *page, TStokSekmesi &stockTab, QWidget *busy);

    MemTable &kampstok;
    GridView *cxGridDBTableViewkampanyali = nullptr;

    void skampanyaliShow() { reload(); }
    void cxGridDBTableViewkampanyaliDblClick() { addFocusedRow(); }
    // The stock dialog of the campaign form for row `row`, then the cart line.
    void KampanyaliStokSepeteEkle(int row) { addNewLine(row); }

protected:
    void prepareDialog(Tstokayarinti &dialog, const StockItem &stock) const override;
};

} // namespace vexor
