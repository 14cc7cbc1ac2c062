#pragma once

#include "gridtab.h"

#include "common/memtable.h"

class QAction;
class QMenu;

namespace vexor {

// The "Önceki Siparişler" tab: the account's orders already sent, loaded again on every
// showing of the tab (in the background, on a connection clone of its own), with no count
// badge. From its context menu (and a double click) the user opens the order's lines, the
// order balances and all order lines of the account. Built by the main window into its
// `sonceki` page; it lives as long as the window.
class TOncekiSekmesi : public GridTab
{
    Q_OBJECT

public:
    TOncekiSekmesi(TabContext &context, QWidget *page, QWidget *busy);
    ~TOncekiSekmesi() override;

    // The rows of OncekiSiparisler, replaced as a whole by each load that arrives.
    MemTable ONCEKILER;
    GridView *cxGridDBTableView2 = nullptr;
    QMenu *oncekiMenu = nullptr;
    QAction *S1 = nullptr;                    // "Siparişi İncele"
    QAction *SipariBakiyeleriniz1 = nullptr;  // "Sipariş Bakiyeleriniz"
    QAction *T1 = nullptr;                    // "Tüm Siparişler"

    // The tab came to the front: loads the orders again.
    void soncekiShow();
    // "Siparişi İncele" and the double click: the order window of the focused row.
    void S1Click();
    // "Sipariş Bakiyeleriniz": the order balances as a modal window.
    void SipariBakiyeleriniz1Click();
    // "Tüm Siparişler": every order line of the account.
    void T1Click();

signals:
    // A load's completion has run (rows shown, failure reported, or dropped as out of date).
    void yuklemeBitti();

private:
    QWidget *m_busy;
};

// The order balances of the session's account as a modal window, with the columns and the
// menu of the logged-in kind of user; shown even when the load failed (empty then).
void BakiyeSiparisleriGoster(TabContext &context);

} // namespace vexor
