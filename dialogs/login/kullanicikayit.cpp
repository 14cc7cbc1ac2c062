/*
 * Builds the password-change request window, prefills it, and sends the completed form to the
 * server with a single remote call. The firm and user boxes are laid out in a grid and filled
 * first from the copied session record, then from the server's account details for this machine.
 * `Ac` runs the constructor and then `AdresBilgisiAl`, which depends on `idsi` and the boxes the
 * constructor made. `Button2Click` checks the required boxes before it sends anything. The window
 * is not closed after a send, so further edits and sends are possible until "Kapat".
 */
#include "kullanicikayit.h"

#include "common/mesaj.h"
#include "common/sysinfo.h"
#include "proxim.h"
#include "server/connection.h"
#include "server/mobilstokunit.h"
#include "server/remotecall.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace vexor {

namespace {

// Used twice: as the window title in `Ac` and as the subject passed to `MailGonserCari` in
// `Button2Click`.
const QString kBaslik = QStringLiteral("Şifre Değiştirme İsteği");

// Each box is parented to the window, so Qt deletes it with the window; the layout only positions
// it.
QLineEdit *kutu(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// Starts from the label's own font and changes only the weight, so family and size stay what the
// window would give any label.
QLabel *bolumBasligi(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
    return label;
}

} // namespace

Tkullanicikayit *Tkullanicikayit::Ac(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b)
{
    // A refused call while the window is being made leaves no window behind.
    std::unique_ptr<Tkullanicikayit> pencere(new Tkullanicikayit(owner, _c, _b));
    // This runs after construction because the lookup sends `idsi`. If it rethrows, `pencere`
    // still owns the window and deletes it; `release` hands ownership to the caller only once the
    // fetch has returned.
    pencere->AdresBilgisiAl();
    pencere->setWindowTitle(kBaslik);
    return pencere.release();
}

// CustomizeWindowHint with only the title and close hints leaves the frame without minimize or
// maximize buttons.
Tkullanicikayit::Tkullanicikayit(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , con(_c.clone())
{
    // Remote calls use this copy and the cloned `con`, so the caller's record and connection are
    // never passed to the server calls made here.
    Bilgim.Kopyala(_b);
    setObjectName(QStringLiteral("kullanicikayit"));
    resize(705, 514);

    lblid = new QLabel(this);
    lblid->setObjectName(QStringLiteral("lblid"));
    // Selectable so the user can copy the machine identity out of the label.
    lblid->setTextInteractionFlags(Qt::TextSelectableByMouse);

    firmaadi = kutu("firmaadi", this);
    adres1 = kutu("adres1", this);
    adres2 = kutu("adres2", this);
    ilce = kutu("ilce", this);
    sehir = kutu("sehir", this);
    telefon = kutu("telefon", this);
    fax = kutu("fax", this);
    vd = kutu("vd", this);
    vn = kutu("vn", this);
    yetkili = kutu("yetkili", this);
    kullaniciadi = kutu("kullaniciadi", this);
    sifre = kutu("sifre", this);  // the desired password, shown in clear
    mail = kutu("mail", this);
    kargoambar = kutu("kargoambar", this);

    Button2 = new QPushButton(QStringLiteral("Gönder"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1 = new QPushButton(QStringLiteral("Kapat"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter in a box must neither send nor close.
    for (QPushButton *b : {Button2, Button1}) {
        b->setAutoDefault(false);
        b->setDefault(false);
        b->setMinimumWidth(110);
    }

    auto *grid = new QGridLayout;
    // Columns 1 and 2 split spare width equally; column 0 holds only labels and keeps its natural
    // width.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    int row = 0;
    // Adds one labelled row at `row` and advances it. The buddy lets the label's shortcut focus
    // the first box. A single box spans columns 1–2; with two boxes, e.g. "İlçe/Şehir:", `ilce`
    // goes in column 1 and `sehir` in column 2.
    const auto satir = [&](const QString &label, QLineEdit *first, QLineEdit *second = nullptr) {
        auto *l = new QLabel(label, this);
        l->setBuddy(first);
        grid->addWidget(l, row, 0);
        if (second) {
            grid->addWidget(first, row, 1);
            grid->addWidget(second, row, 2);
        } else {
            grid->addWidget(first, row, 1, 1, 2);
        }
        ++row;
    };
    // A heading spans all three columns and uses `row++` itself, since `satir` is not called for
    // it.
    grid->addWidget(bolumBasligi(QStringLiteral("Firma Bilgileri"), this), row++, 0, 1, 3);
    satir(QStringLiteral("Firma Adı:"), firmaadi);
    satir(QStringLiteral("Adres:"), adres1);
    satir(QStringLiteral("Adres2:"), adres2);
    satir(QStringLiteral("İlçe/Şehir:"), ilce, sehir);
    satir(QStringLiteral("Telefon/Fax:"), telefon, fax);
    satir(QStringLiteral("Vergi Dairesi / No:"), vd, vn);
    grid->addWidget(bolumBasligi(QStringLiteral("Kullanıcı Bilgileri"), this), row++, 0, 1, 3);
    satir(QStringLiteral("Yetkili:"), yetkili);
    satir(QStringLiteral("Kullanıcı Adı:"), kullaniciadi);
    satir(QStringLiteral("Şifre:"), sifre);
    satir(QStringLiteral("Mail:"), mail);
    satir(QStringLiteral("Kargo Ambar:"), kargoambar);

    auto *bar = new QHBoxLayout;
    bar->addWidget(Button2);
    bar->addStretch(1);
    bar->addWidget(Button1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblid);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(bar);

    // The tab chain follows the visual order, left box before right box. The loop links each
    // neighbouring pair, so 16 widgets give 15 `setTabOrder` calls.
    QWidget *sira[] = {firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn,
                       yetkili, kullaniciadi, sifre, mail, kargoambar, Button2, Button1};
    for (std::size_t i = 1; i < std::size(sira); ++i)
        setTabOrder(sira[i - 1], sira[i]);

    connect(Button2, &QPushButton::clicked, this, &Tkullanicikayit::Button2Click);
    connect(Button1, &QPushButton::clicked, this, &Tkullanicikayit::reject);

    // Must be set before `Ac` calls `AdresBilgisiAl`, which sends this value to the server.
    idsi = BilgisayarIdVer();
    lblid->setText(QStringLiteral("Bilgisayar ID: ") + idsi);
    // Only the user and firm names come from the session record; the address, phone and tax boxes
    // are filled later from the server.
    kullaniciadi->setText(Bilgim.ADI());
    firmaadi->setText(Bilgim.CariAdi());
    firmaadi->setFocus();
}

Tkullanicikayit::~Tkullanicikayit() = default;

void Tkullanicikayit::reject()
{
    // Result 2, the same one the "Kapat" button reaches, because it is connected to this slot.
    done(2);
}

void Tkullanicikayit::AdresBilgisiAl()
{
    TMobilCariBilgisi cari;
    // The lambda copies the returned account into the local `cari`. The boxes are only written
    // after the outcome is checked.
    const RemoteOutcome sonuc = callRemote(*con, Bilgim, 1, [&](RemoteCall &call) {
        cari.Kopyala(*call.proxy().MobilCariBilgisiGetir(0, idsi));
    });
    // Without a connection the boxes keep what the session record gave; a refusal is not
    // ours to handle.
    if (sonuc.failure == RemoteFailure::Raised)
        std::rethrow_exception(sonuc.error);
    if (!sonuc.ok())
        return;
    // Only address, phone and tax boxes are overwritten; `firmaadi` keeps the name from the
    // session record.
    adres1->setText(cari.ADRES1());
    adres2->setText(cari.ADRES2());
    ilce->setText(cari.ILCE());
    sehir->setText(cari.SEHIR());
    telefon->setText(cari.TEL1());
    fax->setText(cari.FAX1());
    vd->setText(cari.VERGIDAIRESI());
    vn->setText(cari.VERGINO());
}

bool Tkullanicikayit::bosKutuVarMi()
{
    // The array order decides which blank box is reported first. `adres2`, `fax`, `vd`, `vn` and
    // `kargoambar` are optional.
    const std::pair<QLineEdit *, QString> zorunlu[] = {
        {firmaadi, QStringLiteral("Firma Adı boş olamaz !")},
        {adres1, QStringLiteral("Adres boş olamaz !")},
        {ilce, QStringLiteral("İlçe Adı boş olamaz !")},
        {sehir, QStringLiteral("Şehir Adı boş olamaz !")},
        {telefon, QStringLiteral("Telefon  boş olamaz !")},
        {yetkili, QStringLiteral("Yetkili  boş olamaz !")},
        {kullaniciadi, QStringLiteral("Kullanıcı  boş olamaz !")},
        {sifre, QStringLiteral("Şifre  boş olamaz !")},
        {mail, QStringLiteral("Mail  boş olamaz !")},
    };
    for (const auto &[edit, mesaj] : zorunlu) {
        // Trimmed, so a box holding only blanks counts as empty. The loop stops at the first one,
        // so one message per click.
        if (edit->text().trimmed().isEmpty()) {
            edit->selectAll();
            edit->setFocus();
            MesajGoster(mesaj, MessageWarning, kButtonsOk, ButtonOk);
            return true;
        }
    }
    return false;
}

void Tkullanicikayit::Button2Click()
{
    if (bosKutuVarMi())
        return;
    // The texts as they stand: blanks around a value are the user's.
    const RemoteOutcome sonuc = callRemote(*con, Bilgim, 1, [this](RemoteCall &call) {
        call.proxy().MailGonserCari(BilgisayarIdVer(), kBaslik, firmaadi->text(), adres1->text(), adres2->text(),
                                    ilce->text(), sehir->text(), telefon->text(), fax->text(), vd->text(), vn->text(),
                                    yetkili->text(), kullaniciadi->text(), sifre->text(), mail->text(),
                                    kargoambar->text());
    });
    if (sonuc.failure == RemoteFailure::Raised) {
        // Refused by the server: the general error report shows why; the window stays as it is.
        sonuc.report();
        return;
    }
    // Failures other than a raised one end here without any message from this window.
    if (!sonuc.ok())
        return;
    // The window stays open after the confirmation; only "Kapat", Escape or the close box end it.
    MesajGoster(QStringLiteral("İsteğiniz Gönderildi!"), MessageInformation, kButtonsOk, ButtonOk);
}

} // namespace vexor
