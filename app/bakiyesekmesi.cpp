#include "bakiyesekmesi.h"

#include "tabcontext.h"

#include "dialogs/ordering/bakiyesiparisler.h"
#include "server/baglantiu.h"

#include <QTimer>
#include <QWidget>

namespace vexor {

TBakiyeSekmesi::TBakiyeSekmesi(TabContext &context, QWidget *page)
    : QObject(page)
    , m_context(context)
    , m_page(page)
{
    connect(&context, &TabContext::pageShown, this, [this](QWidget *shown) {
        if (shown == m_page)
            sTabbakiyelerShow();
        else if (benimbakiyesiparisler)
            sTabbakiyelerHide();
    });
    // The window shows the account before: it goes at once, and if the tab is still the one
    // shown once the change is over, a fresh window loads the new account's balances.
    connect(&context, &TabContext::accountChanged, this, [this] {
        if (!benimbakiyesiparisler)
            return;
        sTabbakiyelerHide();
        QTimer::singleShot(0, this, [this] {
            if (!benimbakiyesiparisler && m_page->isVisible())
                sTabbakiyelerShow();
        });
    });
}

TBakiyeSekmesi::~TBakiyeSekmesi() = default;

void TBakiyeSekmesi::sTabbakiyelerShow()
{
    if (benimbakiyesiparisler)
        sTabbakiyelerHide();
    auto *pencere = new Tbakiyesiparisler(m_page);
    benimbakiyesiparisler = pencere;
    pencere->bagim = &m_context.connection();
    pencere->bilgi = &m_context.session();
    bakiyeKolonKurallari(*pencere, m_context.session().MusteriTipi(), BakiyeCagirani::Sekme);
    pencere->sekmeyeYerlestir(m_page);
    pencere->BakiyeAlalim();
}

void TBakiyeSekmesi::sTabbakiyelerHide()
{
    Tbakiyesiparisler *pencere = benimbakiyesiparisler;
    benimbakiyesiparisler = nullptr;
    if (!pencere)
        return;
    // Freed once control is back in the event loop: the tab may be left while the window is
    // still in one of its own calls (a connection attempt keeps the windows painting).
    pencere->hide();
    pencere->deleteLater();
}

} // namespace vexor
