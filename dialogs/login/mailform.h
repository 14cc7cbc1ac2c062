#pragma once

#include "server/baglantiu.h"
#include "server/remotecall.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace vexor {

class Connection;

// The message text as the mail window sends it: the lines joined by ",", a line holding a
// blank, a comma, a double quote or a control character in double quotes with its quotes
// doubled, every other line (empty ones too) as it is. The server splits it back into lines.
QString joinMessageLines(const QStringList &lines);

// "Mail Gönder": a subject and a message to the account's sales representative. The send
// runs in the background on the window's own connection copy, with the account's details as
// the server knows them for this machine; the window stays open for further mails and cannot
// be closed while a mail is on its way.
class Tmailform : public QDialog
{
    Q_OBJECT

public:
    // `_c` and `_b` are copied: the window works on its own connection and session record.
    static Tmailform *Ac(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b);
    ~Tmailform() override;

    QLabel *Label1 = nullptr;
    QLineEdit *baslik = nullptr;
    QLabel *Label2 = nullptr;
    QPlainTextEdit *konu = nullptr;
    QPushButton *Button2 = nullptr;  // "Gönder"
    QPushButton *Button1 = nullptr;  // "Kapat"

    // The lines of `konu` as the box holds them.
    QStringList konuSatirlari() const;

    // Escape and the close box: as "Kapat".
    void reject() override;

private:
    Tmailform(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b);

    void Button2Click();
    void Button1Click();
    void GonderimBitti(const RemoteOutcome &sonuc);
    // True while a mail is being sent ("Gönder" disabled): the window must not go away.
    bool gonderiyor() const;

    // The window's own copies; each send works on a clone of `con`.
    std::unique_ptr<Connection> con;
    TSonucBilgisi Bilgim;
    LoadGuard m_yuklemeler;
};

} // namespace vexor
