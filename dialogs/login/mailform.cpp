/*
 * Builds the mail window and turns the multi-line body into one comma-joined string.
 * `Button2Click` checks both boxes, disables "Gönder", captures the texts and hands the
 * fetch-and-send to `loadInBackground`. `GonderimBitti` reports the outcome and enables "Gönder"
 * again. The disabled state of "Gönder" is the only in-progress flag, so `gonderiyor` reads it to
 * keep "Kapat", Escape and the close box from ending the window during a send.
 */
#include "mailform.h"

#include "common/mesaj.h"
#include "common/sysinfo.h"
#include "proxim.h"
#include "server/baglantiac.h"
#include "server/connection.h"
#include "server/mobilstokunit.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QVBoxLayout>

namespace vexor {

namespace {

// An empty line has no characters and so is never quoted. A tab (category Cc) makes a line need
// quotes.
bool needsQuotes(const QString &line)
{
    for (const QChar c : line) {
        if (c == u' ' || c == u',' || c == u'"' || c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

} // namespace

// Trace for lines {`Merhaba dünya`, `x`, `5"x`, ``}: the first line is quoted for its blank, `x`
// stays plain, `5"x` becomes `"5""x"`, and the empty line adds a trailing comma. The result is
// `"Merhaba dünya",x,"5""x",`.
QString joinMessageLines(const QStringList &lines)
{
    QStringList parts;
    parts.reserve(lines.size());
    for (const QString &line : lines) {
        if (needsQuotes(line)) {
            QString quoted = line;
            quoted.replace(u'"', QStringLiteral("\"\""));
            parts << u'"' + quoted + u'"';
        } else {
            parts << line;
        }
    }
    return parts.join(u',');
}

Tmailform *Tmailform::Ac(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b)
{
    return new Tmailform(owner, _c, _b);
}

Tmailform::Tmailform(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , con(_c.clone())
{
    Bilgim.Kopyala(_b);
    setWindowTitle(QStringLiteral("Mail Gönder"));
    setObjectName(QStringLiteral("mailform"));
    resize(671, 451);

    Label1 = new QLabel(QStringLiteral("Konu:"), this);
    baslik = new QLineEdit(this);
    baslik->setObjectName(QStringLiteral("baslik"));
    Label1->setBuddy(baslik);
    Label2 = new QLabel(QStringLiteral("Mail:"), this);
    konu = new QPlainTextEdit(this);
    konu->setObjectName(QStringLiteral("konu"));
    // Without wrapping, each visible line is one line of `konuSatirlari`, so the user sees the
    // split that will be sent.
    konu->setLineWrapMode(QPlainTextEdit::NoWrap);
    konu->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    konu->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab types a tab into the body instead of moving focus; lines holding one are then quoted by
    // `joinMessageLines`.
    konu->setTabChangesFocus(false);
    Label2->setBuddy(konu);

    Button2 = new QPushButton(QStringLiteral("Gönder"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in the subject box must not send or close.
    for (QPushButton *b : {Button1, Button2}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(110);
    }

    auto *fields = new QGridLayout;
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(baslik, 0, 1);
    fields->addWidget(Label2, 1, 0, Qt::AlignTop);
    fields->addWidget(konu, 1, 1);
    // The body row takes all spare height when the window grows.
    fields->setRowStretch(1, 1);

    auto *bar = new QHBoxLayout;
    bar->addWidget(Button2);
    bar->addStretch(1);
    bar->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(fields, 1);
    layout->addLayout(bar);

    setTabOrder(baslik, konu);
    setTabOrder(konu, Button2);
    setTabOrder(Button2, Button1);

    connect(Button2, &QPushButton::clicked, this, &Tmailform::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &Tmailform::Button1Click);
    baslik->setFocus();
}

Tmailform::~Tmailform() = default;

QStringList Tmailform::konuSatirlari() const
{
    // Blocks are the lines the user made with Enter; a line break inside a block
    // (Shift+Enter) starts a line too.
    QStringList lines;
    for (QTextBlock b = konu->document()->begin(); b.isValid(); b = b.next())
        lines << b.text().split(QChar::LineSeparator);
    return lines;
}

bool Tmailform::gonderiyor() const
{
    // Set false in `Button2Click` before the background work starts and true again only in
    // `GonderimBitti`.
    return !Button2->isEnabled();
}

void Tmailform::Button1Click()
{
    // During a send the click is simply ignored.
    if (!gonderiyor())
        done(2);
}

void Tmailform::reject()
{
    // Escape and the close box, like "Kapat": not while a mail is on its way.
    if (!gonderiyor())
        done(2);
}

void Tmailform::Button2Click()
{
    // Only the check trims; the subject is sent exactly as typed.
    if (baslik->text().trimmed().isEmpty()) {
        baslik->selectAll();
        baslik->setFocus();
        MesajGoster(QStringLiteral("Lütfen Başlık Giriniz !"), MessageWarning, kButtonsOk, ButtonOk);
        return;
    }
    // A body made only of blanks or empty lines is rejected.
    if (konu->toPlainText().trimmed().isEmpty()) {
        konu->selectAll();
        konu->setFocus();
        MesajGoster(QStringLiteral("Lütfen Konu Giriniz !"), MessageWarning, kButtonsOk, ButtonOk);
        return;
    }
    // Disabled before the work starts, so a second click cannot start a second send and closing is
    // blocked at once.
    Button2->setEnabled(false);
    // The texts are read here, on the UI thread, because the background lambda must not touch the
    // widgets.
    const QString konuMetni = joinMessageLines(konuSatirlari());
    const QString baslikMetni = baslik->text();
    // The work reads nothing of the window: it gets the texts and a clone of `con`.
    loadInBackground(
        this, m_yuklemeler.newLoad(), *con, Bilgim,
        [baslikMetni, konuMetni](RemoteCall &call) {
            // Fetches the account for this machine first and then sends its fields together with
            // the subject and body. A failure in the fetch means nothing is sent.
            TMobilCariBilgisi cari;
            cari.Kopyala(*call.proxy().MobilCariBilgisiGetir(0, BilgisayarIdVer()));
            call.proxy().MailGonserCariNormal(BilgisayarIdVer(), baslikMetni, cari.CARIADI(), cari.ADRES1(), cari.ADRES2(),
                                              cari.ILCE(), cari.SEHIR(), cari.TEL1(), cari.FAX1(), cari.VERGIDAIRESI(),
                                              cari.VERGINO(), cari.YETKILI(), cari.KULLANICIADI(), cari.SIFRE(),
                                              cari.MAIL(), QString(), konuMetni);
            return true;
        },
        [this](const RemoteOutcome &sonuc, bool) { GonderimBitti(sonuc); });
}

// Every outcome ends by enabling "Gönder", which also allows closing again. A missing connection
// gets its own message before the general failure message.
void Tmailform::GonderimBitti(const RemoteOutcome &sonuc)
{
    if (sonuc.ok()) {
        MesajGoster(QStringLiteral("Mail Gönderildi !"), MessageInformation, kButtonsOk, ButtonOk);
    } else {
        // The worker opens without a message; the user hears of the connection here, first.
        if (sonuc.failure == RemoteFailure::NoConnection)
            MesajGoster(kBaglantiKurulamiyor, MessageError, kButtonsOk, ButtonOk);
        MesajGoster(QStringLiteral("Mail Göndermede Hata\nLütfen Tekrar Deneyin !"), MessageError, kButtonsOk, ButtonOk);
    }
    Button2->setEnabled(true);
}

} // namespace vexor
