#pragma once

#include "server/baglantiu.h"

#include <QDialog>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

namespace vexor {

class Connection;

// "Şifre Değiştirme İsteği": the request for a new password. Opens with the machine identity
// and the account's firm and address details as the server knows them for this machine; the
// user completes the user data and sends it all as a request mail (MailGonserCari). Every
// remote call runs on the UI thread while the window waits; a call the server refuses goes
// to the general error report (during `Ac`: the window is not made at all).
class Tkullanicikayit : public QDialog
{
    Q_OBJECT

public:
    // `_c` and `_b` are copied: the window works on its own connection and session record.
    static Tkullanicikayit *Ac(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b);
    ~Tkullanicikayit() override;

    // The machine identity, computed when the window was made.
    QString idsi;

    QLabel *lblid = nullptr;
    QLineEdit *firmaadi = nullptr;
    QLineEdit *adres1 = nullptr;
    QLineEdit *adres2 = nullptr;
    QLineEdit *ilce = nullptr;
    QLineEdit *sehir = nullptr;
    QLineEdit *telefon = nullptr;
    QLineEdit *fax = nullptr;
    QLineEdit *vd = nullptr;
    QLineEdit *vn = nullptr;
    QLineEdit *yetkili = nullptr;
    QLineEdit *kullaniciadi = nullptr;
    QLineEdit *sifre = nullptr;
    QLineEdit *mail = nullptr;
    QLineEdit *kargoambar = nullptr;
    QPushButton *Button2 = nullptr;  // "Gönder"
    QPushButton *Button1 = nullptr;  // "Kapat"

    // Escape and the close box: as "Kapat".
    void reject() override;

private:
    Tkullanicikayit(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b);

    void AdresBilgisiAl();
    void Button2Click();
    // The first required box that is blank, selected and focused, with its message; false
    // when every required box holds something.
    bool bosKutuVarMi();

    std::unique_ptr<Connection> con;
    TSonucBilgisi Bilgim;
};

} // namespace vexor
