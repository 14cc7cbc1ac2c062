#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace vexor {

class TabContext;
class Tbakiyesiparisler;

// The "Bakiyeler" tab: it has no controls of its own. Each showing embeds a fresh order-balances
// window (with the columns and menu of the logged-in kind of user) filling the page and loads
// it on the UI thread; leaving the tab frees it. So the window exists exactly while the tab is
// the active one, and each showing loads the balances again. Built by the main window into its
// `sTabbakiyeler` page; it lives as long as the window.
class TBakiyeSekmesi : public QObject
{
    Q_OBJECT

public:
    TBakiyeSekmesi(TabContext &context, QWidget *page);
    ~TBakiyeSekmesi() override;

    // The embedded window while the tab is shown; null otherwise.
    QPointer<Tbakiyesiparisler> benimbakiyesiparisler;

    QWidget *page() const { return m_page; }

    // The tab came to the front: a fresh window, loaded.
    void sTabbakiyelerShow();
    // The tab was left: the window is freed.
    void sTabbakiyelerHide();

private:
    TabContext &m_context;
    QWidget *m_page;
};

} // namespace vexor
