/*
 * Shows the opening advertisements one at a time, each fetched by a background remote call. Ac
 * must run first, since REsimGoster reads the private connection and session copies it sets.
 * REsimGoster locks paging and shows the busy animation; its worker asks for the count and the
 * record at `n - 1`, and the completion fills the title, picture, counter and `arama`, then
 * unlocks paging. Paging keeps `m_sirasi` between 1 and the last reported count. Keys from every
 * child are routed to keyPressEvent, so they page or close wherever they land.
 */
#include "acilisreklam.h"

#include "reklamresmi.h"

#include "common/mesaj.h"
#include "platform/gifresim.h"
#include "platform/picturebox.h"
#include "platform/vexorstyle.h"
#include "proxim.h"
#include "server/baglantiac.h"
#include "server/baglantiu.h"
#include "server/mobilstokunit.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStyle>
#include <QVBoxLayout>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

// What one load brings back to the UI thread.
struct Reklam
{
    // The count reported with this load; it reaches `m_adet` only when the call succeeds.
    qint32 adet = 0;
    QString baslik;
    QString arama;
    QImage resim;
};

} // namespace

Tacilisreklam::Tacilisreklam(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(u"acilisreklam"_s);
    setFixedSize(606, 480);
    // The window takes every key itself: the arrows page, any other key closes.
    setFocusPolicy(Qt::StrongFocus);

    auto *duzen = new QVBoxLayout(this);
    duzen->setContentsMargins(0, 0, 0, 4);
    duzen->setSpacing(4);

    Label1 = new QLabel(this);
    Label1->setObjectName(u"Label1"_s);
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setTextFormat(Qt::PlainText);
    Label1->setMinimumHeight(28);
    duzen->addWidget(Label1);

    m_resimAlani = new QScrollArea(this);
    m_resimAlani->setFrameShape(QFrame::NoFrame);
    m_resimAlani->setAlignment(Qt::AlignCenter);
    // Resizable at first, so at 100 % the picture follows the viewport; zoomUygula turns this off
    // above 100.
    m_resimAlani->setWidgetResizable(true);
    cxImage1 = new PictureBox;
    cxImage1->setObjectName(u"cxImage1"_s);
    cxImage1->setStretch(true);
    cxImage1->setProportional(true);
    cxImage1->setCenter(true);
    cxImage1->setCursor(Qt::PointingHandCursor);
    cxImage1->installEventFilter(this);
    m_resimAlani->setWidget(cxImage1);
    duzen->addWidget(m_resimAlani, 1);

    auto *alt = new QHBoxLayout;
    alt->setContentsMargins(6, 0, 6, 0);
    Button1 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowLeft), QString(), this);
    Button1->setObjectName(u"Button1"_s);
    Button2 = new QPushButton(style()->standardIcon(QStyle::SP_ArrowRight), QString(), this);
    Button2->setObjectName(u"Button2"_s);
    gifstokara = new TGifResim(this);
    gifstokara->setObjectName(u"gifstokara"_s);
    gifstokara->loadFile(busyAnimationPath());
    gifstokara->setFixedSize(28, 28);
    gifstokara->setStretch(true);
    gifstokara->setProportional(true);
    gifstokara->setVisible(false);
    Label2 = new QLabel(this);
    Label2->setObjectName(u"Label2"_s);
    zoom = new QSlider(Qt::Horizontal, this);
    zoom->setObjectName(u"zoom"_s);
    // Percent of the viewport size; 100 is the fitted picture.
    zoom->setRange(100, 300);
    zoom->setFixedWidth(120);
    zoom->setToolTip(u"Yakınlaştır"_s);
    Button1xxx = new QPushButton(u"Kapat"_s, this);
    Button1xxx->setObjectName(u"Button1xxx"_s);
    alt->addWidget(Button1);
    alt->addWidget(Button2);
    alt->addWidget(gifstokara);
    alt->addWidget(Label2);
    alt->addStretch(1);
    alt->addWidget(zoom);
    alt->addWidget(Button1xxx);
    duzen->addLayout(alt);

    // No control takes the focus (nor the keys) from the window.
    for (QWidget *w : findChildren<QWidget *>()) {
        w->setFocusPolicy(Qt::NoFocus);
        w->installEventFilter(this);
    }
    for (QPushButton *b : {Button1, Button2, Button1xxx})
        b->setAutoDefault(false);

    connect(Button1, &QPushButton::clicked, this, &Tacilisreklam::oncekiReklam);
    connect(Button2, &QPushButton::clicked, this, &Tacilisreklam::sonrakiReklam);
    // The same code as reject and any non-arrow key.
    connect(Button1xxx, &QPushButton::clicked, this, [this] { done(2); });
    connect(zoom, &QSlider::valueChanged, this, &Tacilisreklam::zoomUygula);
}

Tacilisreklam::~Tacilisreklam() = default;

void Tacilisreklam::Ac(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b)
{
    // Passing the current flags keeps the dialog frameless; setParent without them would reset the
    // window flags.
    if (owner && owner != parentWidget())
        setParent(owner, windowFlags());
    con = _c.clone();
    Bilgim = std::make_unique<TSonucBilgisi>();
    Bilgim->Kopyala(_b);
    // Every Ac starts again at the first advertisement.
    m_sirasi = 1;
    REsimGoster(m_sirasi);
}

void Tacilisreklam::REsimGoster(int n)
{
    Button1->setEnabled(false);
    Button2->setEnabled(false);
    gifstokara->setVisible(true);
    m_yukleniyor = true;
    // The load opens a clone of the window's own copy: the caller's connection is never used.
    loadInBackground(
        this, m_guard.newLoad(), *con, *Bilgim,
        [n](RemoteCall &call) -> Reklam {
            Reklam r;
            TServerMethods1Client &proxy = call.proxy();
            r.adet = proxy.AcilisReklamAdet();
            TAcilisEkran *e = proxy.AcilisREklamVer(n - 1);
            // A missing record still yields a successful result: the count is set, and the title,
            // search text and picture come back empty.
            if (!e)
                return r;
            r.baslik = e->Baslik();
            r.arama = e->Arama();
            r.resim = resimMetniniCoz(e->Resim(), u"Reklam"_s);
            return r;
        },
        [this](const RemoteOutcome &outcome, Reklam &r) {
            // On failure the title, picture, `arama` and count keep the values of the last good
            // load.
            if (outcome.ok()) {
                m_adet = r.adet;
                Label1->setText(r.baslik);
                cxImage1->setPicture(QPixmap::fromImage(r.resim));
                arama = r.arama;
                sayaciYaz();
                zoomUygula();
            }
            Button1->setEnabled(true);
            Button2->setEnabled(true);
            gifstokara->setVisible(false);
            m_yukleniyor = false;
            // The connection message comes first; report() still runs after it.
            if (outcome.failure == RemoteFailure::NoConnection)
                MesajGoster(kBaglantiKurulamiyor, MessageError, kButtonsOk, ButtonOk);
            // A picture that cannot be decoded, or a failing call: the general error report.
            outcome.report();
            // Emitted on every completion, whether it succeeded or failed.
            emit yuklendi();
        });
}

void Tacilisreklam::sayaciYaz()
{
    Label2->setText(QString::number(m_sirasi) + u" / "_s + QString::number(m_adet));
}

void Tacilisreklam::oncekiReklam()
{
    // The lower bound is 1.
    if (m_yukleniyor || m_sirasi == 1)
        return;
    --m_sirasi;
    REsimGoster(m_sirasi);
    // The counter shows the new position while the load runs; the completion writes it again.
    sayaciYaz();
}

void Tacilisreklam::sonrakiReklam()
{
    // Also when the server reported none yet (adet 0): the first load decides.
    if (m_yukleniyor || m_sirasi >= m_adet)
        return;
    ++m_sirasi;
    REsimGoster(m_sirasi);
    sayaciYaz();
}

void Tacilisreklam::cxImage1Click()
{
    // During a load the advertisement shown before is the one clicked.
    done(arama.trimmed().isEmpty() ? 2 : 1);
}

void Tacilisreklam::zoomUygula()
{
    const int yuzde = zoom->value();
    // Turning resizing back on makes the picture fit the viewport again.
    if (yuzde <= 100) {
        m_resimAlani->setWidgetResizable(true);
        return;
    }
    m_resimAlani->setWidgetResizable(false);
    // For example, a 600x400 viewport at 150 % gives a 900x600 picture, and the scroll bars
    // appear.
    cxImage1->resize(m_resimAlani->viewport()->size() * yuzde / 100);
}

void Tacilisreklam::reject()
{
    done(2);
}

void Tacilisreklam::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        oncekiReklam();
        break;
    case Qt::Key_Right:
        sonrakiReklam();
        break;
    default:
        done(2);
        break;
    }
    // Accepted, so the key goes no further up the parent chain.
    event->accept();
}

bool Tacilisreklam::eventFilter(QObject *watched, QEvent *event)
{
    // Keys sent to the dialog itself arrive through keyPressEvent directly. A key that lands on a
    // child (slider, scroll area) is taken here before that child can use the arrows.
    if (event->type() == QEvent::KeyPress && watched != this) {
        keyPressEvent(static_cast<QKeyEvent *>(event));
        return true;
    }
    if (watched == cxImage1 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && cxImage1->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint())) {
        cxImage1Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vexor
