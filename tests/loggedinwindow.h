#pragma once

// "A logged-in main window against a demo server", the starting point of every GUI test and
// benchmark of the tabs: the log-in window is filled and pressed as a user does it, a
// representative's customer selection picks the account given, and the window is shown once
// its start-up sequence has run.

#include "demoserver.h"
#include "guidriver.h"

#include "app/tform1.h"
#include "dialogs/login/ayarini.h"
#include "dialogs/login/girisform.h"
#include "server/baglantiu.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QWindow>

#include <memory>

namespace vexor::test {

inline constexpr int kLogInWaitMs = 60000;

// Fills the log-in window with `name` and `password` as soon as it is shown and presses
// "Giriş". "Beni hatırla" is left unticked: nothing a test typed is offered to the next one.
inline std::shared_ptr<QTimer> pressLogIn(const QString &name, const QString &password)
{
    return whenShown<Tgirisform>([name, password](Tgirisform *g) {
        g->adi->setText(name);
        g->sifre->setText(password);
        g->benihatirla->setChecked(false);
        g->Button1->click();
    });
}

// Runs the event loop until `done` holds or `ms` have passed; whether it holds. (Benchmarks
// use this too, so it does without QtTest.)
template <class Predicate>
bool waitUntil(Predicate done, int ms = kLogInWaitMs)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The account a representative's customer selection picks, and its name.
inline constexpr char16_t kChosenAccountName[] = u"SEÇİLEN CARİ";

// A main window of `user` (this machine enrolled for them), logged in against `server`, its
// start-up sequence run, shown at `size`. Null when any step fails.
inline std::unique_ptr<TForm1> loggedInWindow(DemoServer &server, const DemoServer::User &user,
                                              QSize size = QSize(1350, 800))
{
    server.enroll(user.name);
    QFile::remove(ayarDosyasiYolu());
    auto form = std::make_unique<TForm1>(server.ayarlar());
    const int account = user.accountId;
    form->cariSecimi = [account](QWidget *, Connection &, TSonucBilgisi &bilgim) {
        bilgim.setCARINO(account);
        bilgim.setCariAdi(QString::fromUtf16(kChosenAccountName));
        return 1;
    };
    auto started = std::make_shared<bool>(false);
    QObject::connect(form.get(), &TForm1::acilisBitti, form.get(), [started] { *started = true; });
    const auto driver = pressLogIn(user.name, user.password);
    if (!form->FormCreate())
        return nullptr;
    if (!waitUntil([&] { return *started; }))
        return nullptr;
    form->resize(size);
    form->show();
    if (!waitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }))
        return nullptr;
    return form;
}

} // namespace vexor::test
