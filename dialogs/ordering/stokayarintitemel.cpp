/*
 * Builds the layout shared by the stock dialogs: an identity panel on top, a picture area that
 * takes the spare height, a grid of quantity, unit price and three derived amounts, and two
 * buttons. The buttons end the dialog with 1 (add) or 2 (cancel). EnterKurallari decides what
 * Enter does in the quantity box, in the price box and in the dialog itself. Every change of the
 * quantity text and every key release in an amount box runs Hesapla, which recomputes the derived
 * amounts from price, quantity, VAT rate and rates. Closing the window goes through reject and
 * also ends with 2. Helpers in stokayrinti make the value labels, the amount boxes and the
 * placeholder picture.
 */
#include "stokayarintitemel.h"

#include "stokhesap.h"
#include "tutarkutusu.h"

#include "common/satirhesabi.h"
#include "server/webadresleri.h"

#include "platform/vexorstyle.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vexor {
namespace stokayrinti {

namespace {

bool enterMi(QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<QKeyEvent *>(event)->key();
    // Both the main Return key and the keypad Enter key count. Any other key, and any event that
    // is not a key press, does not.
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The dialogs' Enter rules, in one place for both variants.
class EnterKurallari : public QObject
{
public:
    // The filter is created as the dialog's child, so it lives exactly as long as the dialog. It
    // watches three objects: the quantity box, the price box and the dialog.
    EnterKurallari(QDialog *dialog, QSpinBox *adet, QLineEdit *birimfiyat)
        : QObject(dialog), m_dialog(dialog), m_adet(adet), m_birimfiyat(birimfiyat)
    {
        adet->installEventFilter(this);
        birimfiyat->installEventFilter(this);
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Every event except Enter passes on untouched, so typing and navigation work as usual in
        // all three watched objects.
        if (!enterMi(event))
            return false;
        if (watched == m_adet) {
            // What the box shows is what the caller reads: text it cannot hold (0, more
            // than the maximum) is brought into its range first.
            m_adet->interpretText();
            // Enter in the quantity box confirms the dialog the same way the add button does, with
            // result 1.
            m_dialog->done(1);
            return true;
        }
        // Enter in the price box is swallowed. It neither confirms the dialog nor reaches the
        // dialog's own handling.
        if (watched == m_birimfiyat)
            return true;
        if (watched == m_dialog) {
            // Enter that no box took: a focused button is pressed, nothing else happens
            // (no default button closes the window behind the user's back).
            if (auto *tus = qobject_cast<QPushButton *>(QApplication::focusWidget());
                tus && tus->window() == m_dialog && tus->isEnabled())
                tus->click();
            // Enter is consumed here even when no button has focus, so QDialog's default Enter
            // handling never runs.
            return true;
        }
        return false;
    }

private:
    QDialog *m_dialog;
    QSpinBox *m_adet;
    QLineEdit *m_birimfiyat;
};

// A bold value label. Plain text shows stock names that contain markup literally; the text is
// selectable so it can be copied, and it wraps so long names stay within the panel.
QLabel *deger(QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QLatin1String(name));
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

// An amount box with a minimum width so the bottom column lines up with the quantity box's 170
// pixels.
TutarKutusu *tutar(QWidget *parent, const char *name)
{
    auto *k = new TutarKutusu(parent);
    k->setObjectName(QLatin1String(name));
    k->setMinimumWidth(170);
    return k;
}

} // namespace

// The spin box's inner line edit, found as its child. Hesapla listens to its text, so the
// recalculation follows what is typed even while the text is not yet a valid value.
QLineEdit *adetDuzenleyici(QSpinBox *adet)
{
    return adet->findChild<QLineEdit *>();
}

// Right-aligned captions sit flush against the value column of both grids.
QLabel *baslik(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

QPixmap yerTutucuResim()
{
    // A framed landscape with a sun, in the program's colours.
    QPixmap p(320, 240);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    const QRectF cerceve(20.5, 20.5, 279, 199);
    g.setPen(QPen(VexorColors::dark, 3));
    g.setBrush(QColor(246, 246, 242));
    g.drawRoundedRect(cerceve, 14, 14);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor(232, 163, 61));
    g.drawEllipse(QPointF(220, 78), 20, 20);
    QPainterPath daglar;
    daglar.moveTo(40, 200);
    daglar.lineTo(120, 105);
    daglar.lineTo(170, 160);
    daglar.lineTo(205, 128);
    daglar.lineTo(280, 200);
    daglar.closeSubpath();
    g.setBrush(VexorColors::brand);
    g.drawPath(daglar);
    return p;
}

} // namespace stokayrinti

using namespace stokayrinti;

// The caller supplies the caption of the third identity row and the seller web root. resimAdresi
// later turns that root into picture addresses.
TStokAyarintiTemel::TStokAyarintiTemel(const QString &saticiWebKoku, const QString &ucuncuBaslik, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_saticiWebKoku(saticiWebKoku)
{
    setWindowTitle(QStringLiteral("Sepete Ekle"));
    QDialog *dialog = this;

    // Top panel: the stock's identity.
    auto *ust = new QFrame(dialog);
    ust->setObjectName(QStringLiteral("UstPanel"));
    ust->setFrameShape(QFrame::StyledPanel);
    auto *ustIzgara = new QGridLayout(ust);
    ustIzgara->setColumnStretch(1, 1);
    barkod = deger(ust, "barkod");
    adi = deger(ust, "adi");
    finishkod = deger(ust, "finishkod");
    marka = deger(ust, "marka");
    model = deger(ust, "model");
    // The third row's caption comes from the caller, so each variant can label the finish code
    // field its own way.
    const std::pair<QString, QLabel *> kimlik[] = {
        {QStringLiteral("Barkod:"), barkod},   {QStringLiteral("Açıklama:"), adi},
        {ucuncuBaslik, finishkod},             {QStringLiteral("Marka:"), marka},
        {QStringLiteral("Model:"), model},
    };
    int satir = 0;
    for (const auto &[metin, etiket] : kimlik) {
        ustIzgara->addWidget(baslik(metin, ust), satir, 0);
        ustIzgara->addWidget(etiket, satir, 1);
        ++satir;
    }

    // Centre: the picture fills what the panels leave.
    Image1 = new TPictureBox(dialog);
    Image1->setObjectName(QStringLiteral("Image1"));
    // The picture is centred and scaled with its aspect ratio kept. The 120 by 90 minimum keeps it
    // visible when the window is small.
    Image1->setCenter(true);
    Image1->setProportional(true);
    Image1->setPicture(yerTutucuResim());
    Image1->setMinimumSize(120, 90);
    resimAlani = new QGridLayout;
    resimAlani->setContentsMargins(0, 0, 0, 0);
    resimAlani->addWidget(Image1, 0, 0);

    // Bottom panel: quantity, price and the three derived amounts.
    auto *satirlar = new QWidget(dialog);
    auto *altIzgara = new QGridLayout(satirlar);
    altIzgara->setContentsMargins(0, 0, 0, 0);
    adet = new QSpinBox(satirlar);
    adet->setObjectName(QStringLiteral("adet"));
    // With the range 1 to 10000 and CorrectToNearestValue, interpreted text outside the range
    // snaps to the nearest bound: 0 becomes 1 and 20000 becomes 10000.
    adet->setRange(1, 10000);
    adet->setValue(1);
    adet->setMinimumWidth(170);
    adet->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    adet->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    birimfiyat = tutar(satirlar, "birimfiyat");
    indtutar = tutar(satirlar, "indtutar");
    kdvdahiltutar = tutar(satirlar, "kdvdahiltutar");
    geneltutar = tutar(satirlar, "geneltutar");
    Label2 = baslik(QStringLiteral("Fiyat:"), satirlar);
    Label2->setObjectName(QStringLiteral("Label2"));
    indirimoran = baslik(QStringLiteral("İndirim:"), satirlar);
    indirimoran->setObjectName(QStringLiteral("indirimoran"));
    // Each pair becomes one grid row, caption in column 0 and box in column 1, in the order
    // listed.
    const std::pair<QLabel *, QWidget *> satirListesi[] = {
        {baslik(QStringLiteral("Adet:"), satirlar), adet},
        {Label2, birimfiyat},
        {indirimoran, indtutar},
        {baslik(QStringLiteral("KDV Dahil:"), satirlar), kdvdahiltutar},
        {baslik(QStringLiteral("Tutar:"), satirlar), geneltutar},
    };
    satir = 0;
    for (const auto &[etiket, kutu] : satirListesi) {
        altIzgara->addWidget(etiket, satir, 0);
        altIzgara->addWidget(kutu, satir, 1);
        ++satir;
    }

    ParcaliTus1 = new QPushButton(QStringLiteral("Sipariş ekle"), dialog);
    ParcaliTus1->setObjectName(QStringLiteral("ParcaliTus1"));
    ParcaliTus2 = new QPushButton(QStringLiteral("Vazgeç"), dialog);
    ParcaliTus2->setObjectName(QStringLiteral("ParcaliTus2"));
    for (QPushButton *tus : {ParcaliTus1, ParcaliTus2}) {
        // No button is auto-default, so Enter never presses a button that lacks focus;
        // EnterKurallari handles Enter instead.
        tus->setAutoDefault(false);
        tus->setMinimumSize(130, 36);
    }
    // The callers read 1 as add and 2 as cancel from the dialog's result.
    QObject::connect(ParcaliTus1, &QPushButton::clicked, dialog, [dialog] { dialog->done(1); });
    QObject::connect(ParcaliTus2, &QPushButton::clicked, dialog, [dialog] { dialog->done(2); });
    auto *tuslar = new QHBoxLayout;
    tuslar->addStretch(1);
    tuslar->addWidget(ParcaliTus1);
    tuslar->addWidget(ParcaliTus2);

    altSatir = new QHBoxLayout;
    // The stretch before the amounts pushes their grid to the right edge of the window.
    altSatir->addStretch(1);
    altSatir->addWidget(satirlar);

    auto *duzen = new QVBoxLayout(dialog);
    duzen->addWidget(ust);
    // Stretch 1 gives the picture area every pixel the panels and buttons do not need.
    duzen->addLayout(resimAlani, 1);
    duzen->addLayout(altSatir);
    duzen->addLayout(tuslar);

    // The filter is installed only after the quantity and price boxes exist, because it needs
    // both.
    new EnterKurallari(dialog, adet, birimfiyat);
    adet->setFocus();

    // textEdited updates a box's value as a key goes down, and keyReleased comes later. So a
    // recalculation after a typed price already sees the new value.
    connect(adetDuzenleyici(adet), &QLineEdit::textChanged, this, &TStokAyarintiTemel::Hesapla);
    for (TutarKutusu *kutu : {birimfiyat, indtutar, kdvdahiltutar, geneltutar})
        connect(kutu, &TutarKutusu::keyReleased, this, &TStokAyarintiTemel::Hesapla);
}

double TStokAyarintiTemel::miktar() const
{
    // This strict reading throws on text that is not a number. It is meant for a confirmed dialog,
    // not for live typing.
    return miktarCevir(adet->text());
}

void TStokAyarintiTemel::Hesapla()
{
    // hesapMiktari reads text that is not a number, such as an empty box mid-edit, as 1, so the
    // amounts stay computable while the user types.
    const SatirTutarlari h = satirTutarlariHesapla(birimfiyat->value(), hesapMiktari(adet->text()), kdvoran, oranlar());
    indtutar->setValue(h.indirim);
    kdvdahiltutar->setValue(h.kdvDahilBirim);
    geneltutar->setValue(h.genelTutar);
}

void TStokAyarintiTemel::reject()
{
    // Escape and the window's close button end the dialog with 2, like Vazgeç, instead of
    // QDialog's usual 0.
    done(2);
}

QString TStokAyarintiTemel::resimAdresi(qint32 stokno) const
{
    // Only the seller web root is filled in the settings handed to WebAdresleri, which builds the
    // picture address for the stock number.
    KurulumAyarlari ayarlar;
    ayarlar.saticiWebKoku = m_saticiWebKoku;
    return WebAdresleri(ayarlar).resimGoster(stokno);
}

} // namespace vexor
