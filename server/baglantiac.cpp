#include "baglantiac.h"

#include "connection.h"

#include "common/mesaj.h"
#include "common/uiwait.h"

#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <optional>

namespace vexor {

void varsayilanBekleme(int milliseconds)
{
    if (UiWait::applies()) {
        QEventLoop loop;
        QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        return;
    }
    QThread::msleep(static_cast<unsigned long>(milliseconds));
}

bool BaglantiAc(Connection &connection, int mesaj)
{
    return BaglantiAc(connection, mesaj, varsayilanBekleme);
}

bool BaglantiAc(Connection &connection, int mesaj, const BaglantiBekleme &bekle)
{
    connection.close();
    // On the UI thread the whole run counts as one wait: the busy indicator stays from the
    // first failed attempt to the end, through the pauses and the attempts after them.
    std::optional<UiWait> uiWait;
    if (UiWait::applies())
        uiWait.emplace();
    for (int basarisiz = 0; basarisiz < kBaglantiDenemeSayisi;) {
        try {
            connection.open();
            return true;
        } catch (const std::exception &) {
            connection.close();
            if (uiWait)
                uiWait->showBusy();
            ++basarisiz;
            bekle(kBaglantiBeklemeMs);
        }
    }
    if (mesaj == 1)
        MesajGoster(kBaglantiKurulamiyor, MessageError, kButtonsOk, ButtonOk);
    return false;
}

} // namespace vexor
