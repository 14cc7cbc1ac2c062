#pragma once

#include "gridtab.h"

#include "common/memtable.h"

class QAction;
class QMenu;

namespace vexor {

// The "Cari Ekstre" tab: the account statement in the server's order with its running balance
// (EkstreBakiyeHesapla, on the UI thread when the rows arrive), loaded again on every showing
// of the tab in the background, with no count badge. Sorting by the headers is off, so the
// order and the running balance stay together. "Hareket İncele" (and a double click) opens the
// invoice or the collection behind the focused row. Built by the main window into its
// `sccariekstre` page; it lives as long as the window.
class TEkstreSekmesi : public GridTab
{
    Q_OBJECT

public:
    TEkstreSekmesi(TabContext &context, QWidget *page, QWidget *busy);
    ~TEkstreSekmesi() override;

    // The rows of CariEkstreVer with `BAKIYE` and `D` written, replaced by each load that arrives.
    MemTable EKSTRE;
    GridView *cxGridDBTableView4 = nullptr;
    QMenu *ekstreMenu = nullptr;
    QAction *H1 = nullptr;  // "Hareket İncele"

    // The tab came to the front: loads the statement again.
    void sccariekstreShow();
    // "Hareket İncele" and the double click: the invoice (HareketTuru 2) or the collection (1)
    // of the focused row; nothing for other rows.
    void H1Click();

signals:
    // A load's completion has run (rows shown, failure reported, or dropped as out of date).
    void yuklemeBitti();

private:
    QWidget *m_busy;
};

} // namespace vexor
