/*
 * Implements the balances window. It loads one account's open order balances, shows their totals
 * and the focused line's order footer, and offers delete, change and reprice from the row menu.
 * Each command copies the focused row into a BakiyeSatiri, asks for confirmation or new values,
 * makes one remote call and, on success, reloads through BakiyeAlalim. A screen-width column rule
 * and a resize-following filter for tab embedding serve the two ways of showing it.
 * bakiyeKolonKurallari sets columns and menu per user kind and caller.
 */
#include "bakiyesiparisler.h"

#include "bakiyedegistir.h"
#include "fiyatdegistir.h"
#include "tutarkutusu.h"

#include "common/formats.h"
#include "common/mesaj.h"
#include "platform/grid/gridicons.h"
#include "proxim.h"
#include "server/baglantiu.h"
#include "server/connection.h"
#include "server/remotecall.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

// "Durum Açıklaması:" and the statuses in the order the legend lists them.
QWidget *durumLejantiKur(QWidget *parent)
{
    auto *lejant = new QWidget(parent);
    lejant->setObjectName(u"durumLejanti"_s);
    auto *satir = new QHBoxLayout(lejant);
    satir->setContentsMargins(0, 0, 0, 0);
    satir->addWidget(new QLabel(u"Durum Açıklaması:"_s, lejant));
    // Codes are listed as 1, 2, 3, 5, 4, 0. A code without an icon still gets an empty picture
    // label, so the texts keep their spacing.
    for (qint64 kod : {1, 2, 3, 5, 4, 0}) {
        auto *simge = new QLabel(lejant);
        if (const std::optional<GridIcon> icon = statusIcon(kod))
            simge->setPixmap(gridPixmap(*icon, 20));
        satir->addWidget(simge);
        satir->addWidget(new QLabel(statusLegendText(kod), lejant));
        satir->addSpacing(10);
    }
    satir->addStretch(1);
    return lejant;
}

// Keeps an embedded window at the size of its tab page.
class SekmeIzleyici : public QObject
{
public:
    // The filter is parented to the window, so it is freed with it, but it watches the tab page,
    // not the window.
    SekmeIzleyici(QWidget *sekme, QWidget *pencere) : QObject(pencere), m_pencere(pencere) { sekme->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            m_pencere->setGeometry(QRect(QPoint(0, 0), static_cast<QResizeEvent *>(event)->size()));
        // The event is passed on, so the page still handles its own resize.
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget *m_pencere;
};

} // namespace

Tbakiyesiparisler::Tbakiyesiparisler(QWidget *owner)
    : TBelgePenceresi(u"Bakiye Siparişler"_s, bakiyeKolonlari(), owner)
    , asagi(std::make_unique<TSiparisDipAyrinti>())
{
    durumLejanti = durumLejantiKur(this);
    altAlan->addWidget(durumLejanti);
    kur(altAlan, this);
    Button1 = kapatTusu;
    Button2 = excelTusu;

    PopupMenu1 = new QMenu(this);
    B1 = PopupMenu1->addAction(u"Bakiyeyi Sil"_s);
    PopupMenu1->addSeparator();
    B2 = PopupMenu1->addAction(u"Bakiye Değiştir"_s);
    PopupMenu1->addSeparator();
    F1 = PopupMenu1->addAction(u"Fiyat Değiştir"_s);
    F1->setVisible(false);
    // The menu is the grid's row menu; its commands all act on grid()->currentRow().
    grid()->setRowMenu(PopupMenu1);
    connect(B1, &QAction::triggered, this, [this] { raporlayarak([this] { B1Click(); }); });
    connect(B2, &QAction::triggered, this, [this] { raporlayarak([this] { B2Click(); }); });
    connect(F1, &QAction::triggered, this, [this] { raporlayarak([this] { F1Click(); }); });

    grid()->setWidthRule([this](GridView &g) {
        const QScreen *s = g.screen();
        // With no screen, 0 is passed, which falls on the best-fit side.
        kolonGenislikleri(s ? s->geometry().width() : 0);
    });
    // Moving the focus loads that line's order footer; -1 (no current row) is ignored.
    connect(grid(), &GridView::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            raporlayarak([this, row] { SiparisDetayiAl(row); });
    });
}

Tbakiyesiparisler::~Tbakiyesiparisler() = default;

bool Tbakiyesiparisler::BakiyeAlalim()
{
    if (!bagim || !bilgi)
        return false;
    const qint32 carino = bilgi->CARINO();
    // On a failed load, the totals and footer texts are not rewritten.
    if (!tabloYukle(*bagim, *bilgi, bakiyesepet, [carino](RemoteCall &call) { return call.proxy().BakiyelerVer2(carino); }))
        return false;
    toplamlariYaz(siparisToplamYazilari(siparisToplamlari(bakiyesepet)));
    dipYaz(*asagi, false);
    return true;
}

void Tbakiyesiparisler::SiparisDetayiAl(int row)
{
    const int idno = bakiyesepet.fieldIndex(u"IDNO");
    // Nothing is asked for a row outside the table or when the table has no IDNO column.
    if (!bagim || !bilgi || row < 0 || row >= bakiyesepet.rowCount() || idno < 0)
        return;
    const qint32 siparis = qint32(bakiyesepet.asInt(row, idno));
    const RemoteOutcome sonuc = callRemote(*bagim, *bilgi, 1, [&](RemoteCall &call) {
        // When no footer record comes back, `asagi` keeps the previous line's data, and dipYaz
        // writes that again.
        if (const TSiparisDipAyrinti *dip = call.proxy().SiparisAytintisiDip(0, siparis))
            asagi->Kopyala(*dip);
    });
    sonuc.report();
    dipYaz(*asagi, false);
}

namespace {

// The focused balance line as the change calls need it, read before the list is reloaded.
struct BakiyeSatiri
{
    qint32 stokno = 0;
    qint32 sirano = 0;
    qint32 stokharNo = 0;
    double miktar = 0;
    double kalan = 0;
    double teslimEdilen = 0;
    double birimFiyat = 0;
    double indirimOrani = 0;
    QString barkod;
    QString aciklama;
    QString finishKod;
    QString marka;
    QString model;
    QString eldeki;
};

BakiyeSatiri bakiyeSatiri(const MemTable &t, int row)
{
    // Each reader gives 0 or an empty string for a missing column, so a table without a field
    // still yields a usable snapshot.
    auto sayi = [&](QStringView alan) {
        const int c = t.fieldIndex(alan);
        return c < 0 ? 0.0 : t.asDouble(row, c);
    };
    auto tamsayi = [&](QStringView alan) {
        const int c = t.fieldIndex(alan);
        return c < 0 ? 0 : qint32(t.asInt(row, c));
    };
    auto yazi = [&](QStringView alan) {
        const int c = t.fieldIndex(alan);
        return c < 0 ? QString() : t.asString(row, c);
    };
    BakiyeSatiri s;
    s.stokno = tamsayi(u"STOK_STOKNO");
    s.sirano = tamsayi(u"SIRANO");
    s.stokharNo = tamsayi(u"STOKHAR_NO");
    s.miktar = sayi(u"MIKTAR");
    s.kalan = sayi(u"KALAN");
    s.teslimEdilen = sayi(u"TESLIMEDILEN");
    s.birimFiyat = sayi(u"BIRIMFIYAT");
    s.indirimOrani = sayi(u"INDIRIMORANI1");
    s.barkod = yazi(u"BARKOD");
    s.aciklama = yazi(u"ACIKLAMA");
    s.finishKod = yazi(u"FINISHKOD");
    s.marka = yazi(u"MARKA");
    s.model = yazi(u"MODEL");
    // As text: a depot quantity shows as the server sends it.
    const int eldeki = t.fieldIndex(u"ELDEKI");
    // A missing ELDEKI column gives empty text rather than "0".
    s.eldeki = eldeki < 0 ? QString() : kisaSayi(t.asDouble(row, eldeki));
    return s;
}

} // namespace

void Tbakiyesiparisler::B1Click()
{
    const int row = grid()->currentRow();
    if (row < 0 || !bagim || !bilgi)
        return;
    // No is the default button, so pressing Enter alone does not delete.
    if (MesajGoster(u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_s, MessageQuestion, kButtonsYesNo, ButtonNo)
        != ResultYes)
        return;
    // The row is copied before the call, because BakiyeAlalim replaces bakiyesepet afterwards.
    const BakiyeSatiri s = bakiyeSatiri(bakiyesepet, row);
    const RemoteOutcome sonuc = callRemote(*bagim, *bilgi, 1, [&](RemoteCall &call) {
        call.proxy().BakiyeDuzenle(call.bilgi(), s.stokno, s.sirano, s.stokharNo, s.miktar, s.kalan, s.barkod);
    });
    // On failure the list is not reloaded, so it still shows the line.
    if (!sonuc.ok()) {
        sonuc.report();
        return;
    }
    BakiyeAlalim();
}

void Tbakiyesiparisler::B2Click()
{
    const int row = grid()->currentRow();
    if (row < 0 || !bagim || !bilgi)
        return;
    // Yes is the default here, unlike for deletion.
    if (MesajGoster(u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s, MessageQuestion, kButtonsYesNo, ButtonYes)
        != ResultYes)
        return;
    const BakiyeSatiri s = bakiyeSatiri(bakiyesepet, row);
    Tbakiyedegistir pencere(this);
    pencere.barkod->setText(s.barkod);
    pencere.adi->setText(s.aciklama);
    pencere.finishkod->setText(s.finishKod);
    pencere.marka->setText(s.marka);
    pencere.model->setText(s.model);
    pencere.alinansiparis->setText(kisaSayi(s.miktar));
    pencere.teslimedilen->setText(kisaSayi(s.teslimEdilen));
    pencere.eskibakiye->setText(kisaSayi(s.kalan));
    pencere.elimizde->setText(s.eldeki);
    // Elimizde is shown for every kind except 0.
    pencere.elimizdeGoster(musteriTipi() != 0);
    // Vazgeç, Escape and the close box all give 2, so only Değiştir goes on.
    if (pencere.exec() != 1)
        return;
    // The spin box's integer is passed as both quantity arguments; a new balance of 5 is sent as 5
    // and 5.
    const double yeni = pencere.adet->value();
    const RemoteOutcome sonuc = callRemote(*bagim, *bilgi, 1, [&](RemoteCall &call) {
        call.proxy().BakiyeDegistir(call.bilgi(), s.stokno, s.sirano, s.stokharNo, yeni, yeni, s.barkod);
    });
    if (!sonuc.ok()) {
        sonuc.report();
        return;
    }
    BakiyeAlalim();
    // This message appears after the reload whether or not BakiyeAlalim succeeded, since its
    // result is not checked.
    MesajGoster(u"Bakiye Değiştirildi !"_s, MessageInformation, kButtonsOk, ButtonOk);
}

void Tbakiyesiparisler::F1Click()
{
    const int row = grid()->currentRow();
    if (row < 0 || !bagim || !bilgi)
        return;
    const BakiyeSatiri s = bakiyeSatiri(bakiyesepet, row);
    Tfiyatdegistir pencere(this);
    // The dialog starts from the line's unit price and first discount rate.
    pencere._fiyat->setValue(s.birimFiyat);
    pencere._iskonto->setValue(s.indirimOrani);
    if (pencere.exec() != 1)
        return;
    const double fiyat = pencere._fiyat->value();
    const double oran = pencere._iskonto->value();
    // Stock number 0: the server checks the line by its numbers and barcode only.
    const RemoteOutcome sonuc = callRemote(*bagim, *bilgi, 1, [&](RemoteCall &call) {
        // The line's quantity goes into both quantity arguments, with the new price and rate last.
        call.proxy().BakiyeFiyatDegistir(call.bilgi(), 0, s.sirano, s.stokharNo, s.miktar, s.miktar, s.barkod, fiyat,
                                         oran);
    });
    if (!sonuc.ok()) {
        sonuc.report();
        return;
    }
    BakiyeAlalim();
    MesajGoster(u"Fiyat Değiştirildi !"_s, MessageInformation, kButtonsOk, ButtonOk);
}

void Tbakiyesiparisler::kolonGenislikleri(int ekranGenisligi)
{
    grid()->applyScreenWidthRule(ekranGenisligi);
}

int Tbakiyesiparisler::musteriTipi() const
{
    // 0 without an account, which hides Elimizde in the change dialog.
    return bilgi ? bilgi->MusteriTipi() : 0;
}

void Tbakiyesiparisler::Goster()
{
    yerlestir(50, -1, 100, 150);
}

void Tbakiyesiparisler::sekmeyeYerlestir(QWidget *sekme)
{
    // Qt::Widget turns the window into a plain child of the page, without a frame.
    setParent(sekme, Qt::Widget);
    Button1->hide();
    // Sized to the page now; SekmeIzleyici keeps it sized on later resizes.
    setGeometry(QRect(QPoint(0, 0), sekme->size()));
    new SekmeIzleyici(sekme, this);
    show();
}

void bakiyeKolonKurallari(Tbakiyesiparisler &pencere, int musteriTipi, BakiyeCagirani cagirani)
{
    GridView *g = pencere.grid();
    // A shown column is also offered in the customisation, and a hidden one is withdrawn.
    auto goster = [g](QStringView alan, bool evet) {
        g->setColumnShown(alan, evet);
        g->setColumnOffered(alan, evet);
    };
    // Kinds 1 and 2 count as representatives; kind 2 also gets ILKFIYAT and the reprice command.
    const bool temsilci = musteriTipi == 1 || musteriTipi == 2;
    if (musteriTipi == 2) {
        goster(u"ILKFIYAT", true);
        pencere.F1->setVisible(true);
    }
    // Sekme falls through to AnaPencere: for representatives the tab adds the order columns and
    // then gets the main window's rules. For example, kind 1 from Sekme shows ALINANSIPARIS,
    // VERILENSIPARIS and ELDEKI, and kind 3 from AnaPencere only hides DURUM.
    switch (cagirani) {
    case BakiyeCagirani::CariSecimi:
        for (QStringView alan : {u"ELDEKI", u"ALINANSIPARIS", u"VERILENSIPARIS"})
            goster(alan, true);
        break;
    case BakiyeCagirani::Sekme:
        if (temsilci) {
            for (QStringView alan : {u"ALINANSIPARIS", u"VERILENSIPARIS"})
                goster(alan, true);
        }
        [[fallthrough]];
    case BakiyeCagirani::AnaPencere:
        if (temsilci)
            goster(u"ELDEKI", true);
        if (musteriTipi == 3)
            goster(u"DURUM", false);
        break;
    }
}

} // namespace vexor
