#pragma once

#include "kullanicitipi.h"

#include "server/webadresleri.h"

#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QString>

class QTabWidget;
class QWidget;

namespace vexor {

class CartService;
class Connection;
class TSonucBilgisi;

// What a tab or window of the main window is given instead of the window itself: the shared
// connection (every call clones its settings), the session record, the installation settings,
// the rules of the logged-in kind of user, the tab row (count captions, showing a page), the
// account's cart and the account-changed signal. The main window owns it and it lives as long
// as the window.
class TabContext : public QObject
{
    Q_OBJECT

public:
    TabContext(Connection &connection, TSonucBilgisi &session, const KurulumAyarlari &settings, QTabWidget *tabs,
               QWidget *window);
    ~TabContext() override;

    Connection &connection() const { return m_connection; }
    TSonucBilgisi &session() const { return m_session; }
    const KurulumAyarlari &settings() const { return m_settings; }
    // The owner of the dialogs a tab opens.
    QWidget *window() const { return m_window; }

    // The rules of the logged-in kind of user; the defaults until the log-in sets them.
    const KullaniciTipiKurallari &rules() const { return m_rules; }
    void setRules(const KullaniciTipiKurallari &rules) { m_rules = rules; }

    // A tab's caption; "<count>=<title>" shows the count as a badge.
    void writeBadge(QWidget *page, const QString &caption) const;
    QString badge(QWidget *page) const;
    void showPage(QWidget *page) const;

    // The main window's search box: selected and focused again after an action, while enabled.
    void setSearchBox(QLineEdit *box) { m_searchBox = box; }
    void focusSearchBox() const;

    // The account has changed: tells every tab (accountChanged); loads still running are out
    // of date from now on.
    void accountHasChanged();

    CartService &cart() const { return *m_cart; }

signals:
    void accountChanged();
    // A tab's page came to the front.
    void pageShown(QWidget *page);

private:
    Connection &m_connection;
    TSonucBilgisi &m_session;
    const KurulumAyarlari &m_settings;
    QTabWidget *m_tabs;
    QWidget *m_window;
    QPointer<QLineEdit> m_searchBox;
    KullaniciTipiKurallari m_rules;
    CartService *m_cart;
};

} // namespace vexor
