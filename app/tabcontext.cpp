/*
 * Holds the references the tabs share and wraps the tab row. Captions are written and read by page
 * widget, tab switches are re-sent as pageShown, and the cart service is built on this context.
 */
#include "tabcontext.h"

#include "cartservice.h"

#include <QLineEdit>
#include <QTabWidget>

namespace vexor {

TabContext::TabContext(Connection &connection, TSonucBilgisi &session, const KurulumAyarlari &settings,
                       QTabWidget *tabs, QWidget *window)
    : QObject(window)
    , m_connection(connection)
    , m_session(session)
    , m_settings(settings)
    , m_tabs(tabs)
    , m_window(window)
    , m_cart(new CartService(*this))
{
    // An index of -1, which the tab widget reports when no tab is left, gives a null page.
    connect(tabs, &QTabWidget::currentChanged, this, [this](int index) { emit pageShown(m_tabs->widget(index)); });
}

TabContext::~TabContext() = default;

void TabContext::writeBadge(QWidget *page, const QString &caption) const
{
    const int index = m_tabs->indexOf(page);
    if (index >= 0)
        m_tabs->setTabText(index, caption);
}

QString TabContext::badge(QWidget *page) const
{
    // A page that is not in the tab row gives index -1, and so an empty caption.
    return m_tabs->tabText(m_tabs->indexOf(page));
}

void TabContext::showPage(QWidget *page) const
{
    m_tabs->setCurrentWidget(page);
}

void TabContext::focusSearchBox() const
{
    if (m_searchBox && m_searchBox->isEnabled()) {
        m_searchBox->selectAll();
        m_searchBox->setFocus();
    }
}

void TabContext::accountHasChanged()
{
    emit accountChanged();
}

} // namespace vexor
