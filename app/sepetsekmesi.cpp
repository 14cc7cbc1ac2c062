/*
 * Builds and runs the cart tab. It has a grid of the cart lines held on the server, with a row
 * menu, a strip with mark buttons and an overdue warning, and a bottom panel for delivery, cargo
 * type, cargo firm, a note, totals and the send and export buttons. Each user action runs inside
 * korumali and calls the server; deletions and a successful send then reload the cart through the
 * cart service, whose loader is this tab's sepetiYukle. Showing the page starts the overdue
 * warning in the background, reloads the cart and, only if that worked, refills the delivery and
 * cargo-type groups. Choosing a cargo type fetches its firms into kargo and the combo, and sending
 * reads all three choices and the note, then asks for confirmation.
 */
#include "sepetsekmesi.h"

#include "cartservice.h"
#include "sepetgridi.h"
#include "sepethesap.h"
#include "tabcontext.h"

#include "common/async.h"
#include "common/errorreport.h"
#include "common/formats.h"
#include "common/mesaj.h"
#include "dialogs/login/onaysip.h"
#include "dialogs/ordering/stockitem.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/remotecall.h"
#include "server/tablecodec.h"

#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <memory>

namespace vexor {

namespace {

// The tab's operations run on the UI thread and are not guarded one by one: whatever a remote
// call raises ends the operation and goes to the general error report.
template <class F>
void korumali(F &&islem)
{
    // Exceptions of any type are caught here, so a failing remote call never unwinds through the
    // Qt slot that started the operation. The exception itself is passed on whole.
    try {
        islem();
    } catch (...) {
        reportUnhandledException(std::current_exception());
    }
}

// Every totals label, caption or value, is right aligned and vertically centred, so the caption
// column and the value column line up. Only the Genel Toplam row passes kalin as true.
QLabel *toplamEtiketi(const QString &yazi, bool kalin, QWidget *parent)
{
    auto *l = new QLabel(yazi, parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Starts from the label's current font, so only the weight changes and the family and size
    // stay as inherited.
    QFont f = l->font();
    f.setBold(kalin);
    l->setFont(f);
    return l;
}

} // namespace

// ---- TRadioGrubu ----

TRadioGrubu::TRadioGrubu(const QString &baslik, QWidget *parent)
    : QGroupBox(baslik, parent)
    , m_grup(new QButtonGroup(this))
    , m_duzen(new QVBoxLayout(this))
{
    m_duzen->setContentsMargins(6, 4, 6, 4);
    m_duzen->setSpacing(2);
    // The stretch stays last: addItem inserts each button just before it, so the buttons pack at
    // the top of the group.
    m_duzen->addStretch(1);
    // idClicked reports the button id, which addItem makes equal to the item's position. A
    // repeated click on the chosen item is swallowed, so itemClicked fires only on a real change.
    connect(m_grup, &QButtonGroup::idClicked, this, [this](int id) {
        if (id == m_secili)
            return;
        m_secili = id;
        emit itemClicked(id);
    });
}

void TRadioGrubu::clear()
{
    // Each button leaves the group before it is deleted. Ids start again at 0 for the next addItem
    // because they follow m_ogeler.size().
    for (QAbstractButton *b : m_grup->buttons()) {
        m_grup->removeButton(b);
        delete b;
    }
    m_ogeler.clear();
    m_secili = -1;
}

void TRadioGrubu::addItem(const QString &metin, qint32 numara)
{
    auto *b = new QRadioButton(metin, this);
    // Id and object name are both the index the item is about to get. For example, the third item
    // added after a clear gets id 2 and the name oge2, and itemText and itemNumber index by that
    // same number.
    b->setObjectName(QStringLiteral("oge%1").arg(m_ogeler.size()));
    m_grup->addButton(b, int(m_ogeler.size()));
    // count() - 1 is the stretch's slot, so the new button goes just above it.
    m_duzen->insertWidget(m_duzen->count() - 1, b);
    m_ogeler.push_back({metin, numara});
}

QString TRadioGrubu::itemText(int index) const
{
    // An out-of-range index, including -1 for no selection, gives an empty text and never touches
    // the vector.
    return index >= 0 && index < count() ? m_ogeler[size_t(index)].metin : QString();
}

qint32 TRadioGrubu::itemNumber(int index) const
{
    // Same guard as itemText, giving 0 as the number.
    return index >= 0 && index < count() ? m_ogeler[size_t(index)].numara : 0;
}

int TRadioGrubu::itemIndex() const
{
    // checkedId gives -1 when no button is checked, which matches the no-selection value used
    // everywhere else.
    return m_grup->checkedId();
}

void TRadioGrubu::setItemIndex(int index)
{
    // A valid index checks its button directly. setChecked does not pass through idClicked, so no
    // itemClicked is emitted. m_secili is updated so that a later click on the same item counts as
    // no change.
    if (QAbstractButton *b = m_grup->button(index)) {
        b->setChecked(true);
        m_secili = index;
        return;
    }
    // An unknown index, such as -1, means no selection.
    m_secili = -1;
    // An exclusive group never lets its last checked button go by itself.
    if (QAbstractButton *b = m_grup->checkedButton()) {
        // Exclusivity is switched off only around the uncheck and restored at once, so the group
        // keeps acting as radio buttons.
        m_grup->setExclusive(false);
        b->setChecked(false);
        m_grup->setExclusive(true);
    }
}

void TRadioGrubu::click(int index)
{
    // Goes through the button as a user click would, so idClicked fires, and itemClicked follows
    // unless that item is already the chosen one.
    if (QAbstractButton *b = m_grup->button(index))
        b->click();
}

// ---- TSepetSekmesi ----

TSepetSekmesi::TSepetSekmesi(TabContext &context, QWidget *page)
    : GridTab(context, page, sepetKolonlari(), KuralGridi::Sepet)
    , sepet(context.cart().lines())
{
    // arayuzuKur comes first: SepetToplamla, which it calls and which each loaded reload calls,
    // writes into the totals labels that arayuzuKur creates.
    arayuzuKur();
    // The cart service reloads through this tab. SepetYukle asks the service to reload, and the
    // loader it runs is sepetiYukle.
    context.cart().setLoader([this] { sepetiYukle(); });
    // pageShown is broadcast for every page; only this tab's own page triggers ssepetShow.
    connect(&context, &TabContext::pageShown, this, [this](QWidget *shown) {
        if (shown == this->page())
            ssepetShow();
    });
    // Another account, another cart; an overdue warning still on its way is the old account's.
    connect(&context, &TabContext::accountChanged, this, [this] { m_uyariYuklemesi.invalidate(); });
    // Connected after the invalidation above, so the old account's warning is already discarded by
    // the time the new account's cart is reloaded.
    connect(&context, &TabContext::accountChanged, this, &TSepetSekmesi::SepetYukle);
}

TSepetSekmesi::~TSepetSekmesi() = default;

void TSepetSekmesi::arayuzuKur()
{
    QWidget *sayfa = page();
    // The grid, the mark strip and the bottom panel are stacked in this vertical layout in that
    // order.
    auto *duzen = qobject_cast<QVBoxLayout *>(sayfa->layout());
    duzen->setSpacing(2);

    cxGridDBTableView1 = grid();
    cxGridDBTableView1->setObjectName(QStringLiteral("cxGridDBTableView1"));
    cxGridDBTableView1->setRowHeight(60);
    cxGridDBTableView1->setWidthRule(GridView::screenWidthRule());
    // Stretch factor 1: the grid takes whatever height the strip and the 150-pixel bottom panel
    // leave.
    duzen->addWidget(cxGridDBTableView1, 1);

    sepetMenu = new QMenu(cxGridDBTableView1);
    sepetMenu->setObjectName(QStringLiteral("sepetMenu"));
    SatirDegistir = sepetMenu->addAction(QStringLiteral("Satır Değiştir"));
    sepetMenu->addSeparator();
    SatirSil = sepetMenu->addAction(QStringLiteral("Satır Sil"));
    sepetMenu->addSeparator();
    HepsiniSil = sepetMenu->addAction(QStringLiteral("Hepsini Sil"));
    cxGridDBTableView1->setRowMenu(sepetMenu);
    connect(SatirDegistir, &QAction::triggered, this, &TSepetSekmesi::SatirDegistirClick);
    connect(SatirSil, &QAction::triggered, this, &TSepetSekmesi::SatirSilClick);
    connect(HepsiniSil, &QAction::triggered, this, &TSepetSekmesi::HepsiniSilClick);
    // Change, delete and delete-all come from the row menu. Change also runs on a double click,
    // which first checks whether the SEC column was hit.
    connect(cxGridDBTableView1, &GridView::rowDoubleClicked, this, [this] { cxGridDBTableView1DblClick(); });

    // Marks and the overdue warning.
    auto *serit = new QWidget(sayfa);
    auto *seritDuzen = new QHBoxLayout(serit);
    seritDuzen->setContentsMargins(4, 2, 4, 2);
    Button4 = new QPushButton(QStringLiteral("Hepsini Seç"), serit);
    Button4->setObjectName(QStringLiteral("Button4"));
    Button5 = new QPushButton(QStringLiteral("Seçimleri Kaldır"), serit);
    Button5->setObjectName(QStringLiteral("Button5"));
    lbluyarbakiye = new QLabel(serit);
    lbluyarbakiye->setObjectName(QStringLiteral("lbluyarbakiye"));
    // Its own colours: a warning must not fade into whatever the style paints labels with.
    lbluyarbakiye->setStyleSheet(QStringLiteral("QLabel#lbluyarbakiye { color: rgb(200, 0, 0); background: transparent; }"));
    lbluyarbakiye->setWordWrap(true);
    // Server texts are shown as they are, never as markup.
    lbluyarbakiye->setTextFormat(Qt::PlainText);
    seritDuzen->addWidget(Button4);
    seritDuzen->addWidget(Button5);
    // Stretch 1: the warning takes the remaining width and wraps instead of widening the strip.
    seritDuzen->addWidget(lbluyarbakiye, 1);
    duzen->addWidget(serit);
    connect(Button4, &QPushButton::clicked, this, &TSepetSekmesi::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TSepetSekmesi::Button5Click);

    // Delivery, cargo, note with totals, and the two buttons.
    auto *alt = new QWidget(sayfa);
    alt->setObjectName(QStringLiteral("sepetAltPanel"));
    // A fixed height keeps the bottom panel from taking room away from the grid when the window
    // grows.
    alt->setFixedHeight(150);
    auto *altDuzen = new QHBoxLayout(alt);
    altDuzen->setContentsMargins(4, 2, 4, 4);

    teslimbox = new TRadioGrubu(QStringLiteral("Teslim Durumu"), alt);
    teslimbox->setObjectName(QStringLiteral("teslimbox"));
    boxkargo = new TRadioGrubu(QStringLiteral("Kargo Türleri"), alt);
    boxkargo->setObjectName(QStringLiteral("boxkargo"));
    // Only a user's choice of cargo type, through itemClicked, loads firms. The delivery group has
    // no handler.
    connect(boxkargo, &TRadioGrubu::itemClicked, this, [this] { boxkargoClick(); });

    kargoGrubu = new QGroupBox(QStringLiteral("Kargo"), alt);
    kargoGrubu->setObjectName(QStringLiteral("kargoGrubu"));
    auto *kargoDuzen = new QVBoxLayout(kargoGrubu);
    kargoDuzen->setContentsMargins(6, 4, 6, 4);
    kargocombo = new QComboBox(kargoGrubu);
    kargocombo->setObjectName(QStringLiteral("kargocombo"));
    // Not editable, so the current text is always the leading blank item or one of the firm names
    // taken from kargo.
    kargocombo->setEditable(false);
    kargocombo->setFixedWidth(210);
    uyarikargo = new QLabel(kargoGrubu);
    uyarikargo->setObjectName(QStringLiteral("uyarikargo"));
    uyarikargo->setFixedSize(210, 59);
    uyarikargo->setWordWrap(true);
    // The firm's warning comes from the server and is shown as plain text, like the overdue
    // warning.
    uyarikargo->setTextFormat(Qt::PlainText);
    uyarikargo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    kargoDuzen->addWidget(kargocombo);
    kargoDuzen->addWidget(uyarikargo);
    kargoDuzen->addStretch(1);
    // Also fires when KargoFirmalariAl clears and refills the combo, so the warning follows the
    // current entry at each step. On the blank item it becomes empty.
    connect(kargocombo, &QComboBox::currentIndexChanged, this, [this] { kargocomboChange(); });

    mesajGrubu = new QGroupBox(QStringLiteral("Mesaj"), alt);
    mesajGrubu->setObjectName(QStringLiteral("mesajGrubu"));
    auto *mesajDuzen = new QHBoxLayout(mesajGrubu);
    mesajDuzen->setContentsMargins(6, 4, 6, 4);
    aciklamagir = new QPlainTextEdit(mesajGrubu);
    aciklamagir->setObjectName(QStringLiteral("aciklamagir"));
    // Tab moves focus out of the note instead of inserting a tab character.
    aciklamagir->setTabChangesFocus(true);
    auto *toplamPaneli = new QWidget(mesajGrubu);
    toplamPaneli->setObjectName(QStringLiteral("toplamPaneli"));
    auto *toplamDuzen = new QGridLayout(toplamPaneli);
    toplamDuzen->setContentsMargins(4, 0, 4, 0);
    toplamDuzen->setVerticalSpacing(1);
    // Each row ties the two label pointers it fills to its caption, the value label's object name
    // and its boldness. From these five rows the loop below creates ten labels in a five-row grid.
    const struct
    {
        QLabel **baslik;
        QLabel **deger;
        const char16_t *yazi;
        const char *ad;
        bool kalin;
    } satirlar[] = {
        {&aratoplamBaslik, &aratoplaml, u"Toplam:", "aratoplaml", false},
        {&indirimBaslik, &indiriml, u"İndirim Toplam:", "indiriml", false},
        {&nettutarBaslik, &nettutarl, u"Ara Toplam:", "nettutarl", false},
        {&vergiBaslik, &vergil, u"Vergi:", "vergil", false},
        {&geneltoplamBaslik, &geneltoplaml, u"Genel Toplam:", "geneltoplaml", true},
    };
    int satir = 0;
    for (const auto &s : satirlar) {
        *s.baslik = toplamEtiketi(QString::fromUtf16(s.yazi), s.kalin, toplamPaneli);
        *s.deger = toplamEtiketi(QString(), s.kalin, toplamPaneli);
        (*s.deger)->setObjectName(QString::fromLatin1(s.ad));
        (*s.deger)->setMinimumWidth(110);
        // Caption in column 0 and value in column 1, one grid row per entry, in table order.
        toplamDuzen->addWidget(*s.baslik, satir, 0);
        toplamDuzen->addWidget(*s.deger, satir, 1);
        ++satir;
    }
    mesajDuzen->addWidget(aciklamagir, 1);
    mesajDuzen->addWidget(toplamPaneli);

    auto *tuslar = new QWidget(alt);
    auto *tusDuzen = new QVBoxLayout(tuslar);
    tusDuzen->setContentsMargins(0, 6, 0, 0);
    Button1 = new QPushButton(QStringLiteral("Gönder"), tuslar);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    Button1->setMinimumHeight(50);
    Button2 = new QPushButton(QStringLiteral("Excel Kaydet"), tuslar);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setMinimumHeight(40);
    tusDuzen->addWidget(Button1);
    tusDuzen->addWidget(Button2);
    tusDuzen->addStretch(1);
    connect(Button1, &QPushButton::clicked, this, &TSepetSekmesi::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TSepetSekmesi::Button2Click);

    altDuzen->addWidget(teslimbox);
    altDuzen->addWidget(boxkargo);
    altDuzen->addWidget(kargoGrubu);
    // Only the note-and-totals group stretches; the radio groups, the cargo group and the buttons
    // keep their sizes.
    altDuzen->addWidget(mesajGrubu, 1);
    altDuzen->addWidget(tuslar);
    duzen->addWidget(alt);

    // Fills the totals once from whatever sepet holds now, so the labels are not blank before the
    // first load.
    SepetToplamla();
}

void TSepetSekmesi::ssepetShow()
{
    // Only starts the warning; it finishes later, through bakiyeUyarisiBitti, while the cart
    // loads.
    CariBakiyeUyariBak();
    // The reload is waited for (yukleme.wait), so m_sonYuklemeBasarisiz below already reflects
    // this load.
    SepetYukle();
    // A cart that could not be loaded has said so; the lists would only fail the same way and
    // say it again. They keep what they showed.
    if (m_sonYuklemeBasarisiz)
        return;
    // Runs on each show, so the delivery and cargo-type choices are rebuilt every time the tab
    // comes back.
    TeslimKargoYukle();
}

void TSepetSekmesi::CariBakiyeUyariBak()
{
    // In the background; a newer look or a change of account makes this one out of date.
    loadInBackground(
        this, m_uyariYuklemesi.newLoad(), context().connection(), context().session(),
        [](RemoteCall &call) -> QString { return call.proxy().CariVadeGunGecmismiBul(call.session().CARINO()); },
        [this](const RemoteOutcome &sonuc, const QString &yazi) {
            // No connection leaves the warning as it was; a failing call clears it.
            if (sonuc.failure != RemoteFailure::NoConnection)
                lbluyarbakiye->setText(sonuc.ok() ? yazi : QString());
            // Emitted after each handled result, whether or not the label changed.
            emit bakiyeUyarisiBitti();
        });
}

void TSepetSekmesi::SepetYukle()
{
    context().cart().reload();
}

void TSepetSekmesi::sepetiYukle()
{
    Load yukleme;
    // SepetVer2 is asked for the cart of the session's account (CARINO), so after an account
    // change a different cart comes back.
    yukleme.fetch = [](TServerMethods1Client &proxy, const TSonucBilgisi &bilgi) { return proxy.SepetVer2(bilgi.CARINO()); };
    yukleme.table = &sepet;
    yukleme.title = QStringLiteral("Sepet");
    // The tab's operations read the cart right after they reload it.
    yukleme.wait = true;
    // A line changed or marked stays the focused one.
    yukleme.keepFocusBy = QStringLiteral("SIRANO");
    // Cleared before each load; done then sets it from this load's outcome.
    m_sonYuklemeBasarisiz = false;
    yukleme.done = [this](LoadOutcome sonuc) {
        // Only Failed sets the flag. Any other outcome clears it.
        m_sonYuklemeBasarisiz = sonuc == LoadOutcome::Failed;
        if (sonuc == LoadOutcome::Loaded) {
            // The remembered row index referred to the old lines, so it is dropped. Totals are
            // recomputed only when new lines arrived.
            m_gecerliSatir = -1;
            SepetToplamla();
        }
        // Emitted for every outcome, including a failed reload that leaves the old content.
        emit sepetYuklendi();
    };
    load(std::move(yukleme));
}

void TSepetSekmesi::TeslimKargoYukle()
{
    // Both lists come in one remote call on a cloned connection. Its outcome goes to report(),
    // where the other operations call rethrow().
    callRemoteOnClone(context().connection(), context().session(), 1, [this](RemoteCall &call) {
        TableReader *satirlar = call.proxy().TeslimVer();
        teslimbox->clear();
        // A null reader leaves the group empty. Column 1 is the shown text and column 0 the item's
        // number.
        while (satirlar && satirlar->next())
            teslimbox->addItem(satirlar->asString(1), qint32(satirlar->asInt(0)));
        // Only the delivery group gets a default, from varsayilanTeslimSecimi given the item
        // count. The cargo group is left with nothing chosen, so firms load only after a cargo
        // type is clicked.
        teslimbox->setItemIndex(varsayilanTeslimSecimi(teslimbox->count()));
        satirlar = call.proxy().KargoVer();
        boxkargo->clear();
        while (satirlar && satirlar->next())
            boxkargo->addItem(satirlar->asString(1), qint32(satirlar->asInt(0)));
    }).report();
}

void TSepetSekmesi::SepetToplamla()
{
    cxGridDBTableView1->beginUpdate();
    // sepetToplami sums sepet, and toplamGorunumu turns the sums into label texts and visibility
    // flags.
    const ToplamGorunumu g = toplamGorunumu(sepetToplami(sepet));
    aratoplaml->setText(g.toplam);
    indiriml->setText(g.indirim);
    nettutarl->setText(g.araToplam);
    vergil->setText(g.vergi);
    geneltoplaml->setText(g.genelToplam);
    // The discount and tax rows hide caption and value together. Toplam, Ara Toplam and Genel
    // Toplam are always shown.
    indirimBaslik->setVisible(g.indirimGorunur);
    indiriml->setVisible(g.indirimGorunur);
    vergiBaslik->setVisible(g.vergiGorunur);
    vergil->setVisible(g.vergiGorunur);
    cxGridDBTableView1->endUpdate();
}

bool TSepetSekmesi::SepetSecimKaydet(qint32 sirano, int secim)
{
    // Only a stored mark gives true; no connection and a refusal both give false.
    return secimKaydet(sirano, secim) == SecimKaydi::Kaydedildi;
}

TSepetSekmesi::SecimKaydi TSepetSekmesi::secimKaydet(qint32 sirano, int secim)
{
    // The lambda captures by reference; the call has finished when its outcome is returned and
    // read below.
    const RemoteOutcome sonuc = callRemoteOnClone(context().connection(), context().session(), 1,
                                                  [&](RemoteCall &call) { call.proxy().SepetSecimGuncelle(sirano, secim); });
    // Each failure kind maps to one SecimKaydi. Raised, and any value not listed, falls through to
    // Reddedildi.
    switch (sonuc.failure) {
    case RemoteFailure::None:
        return SecimKaydi::Kaydedildi;
    case RemoteFailure::NoConnection:
        return SecimKaydi::BaglantiYok;
    case RemoteFailure::Raised:
        break;
    }
    return SecimKaydi::Reddedildi;
}

int TSepetSekmesi::satirBul(qint32 sirano) const
{
    // Returns the first line whose SIRANO equals sirano, found by a linear scan, or -1 when the
    // column is missing or no line matches.
    const int sira = sepet.fieldIndex(u"SIRANO");
    if (sira < 0)
        return -1;
    for (int r = 0; r < sepet.rowCount(); ++r) {
        if (sepet.asInt(r, sira) == sirano)
            return r;
    }
    return -1;
}

void TSepetSekmesi::secimleriYaz(int secim)
{
    const int sec = sepet.fieldIndex(u"SEC");
    const int sira = sepet.fieldIndex(u"SIRANO");
    // Both columns must exist. Without them nothing is sent, and only the totals and the focus are
    // refreshed.
    if (sec >= 0 && sira >= 0) {
        // A mark shows only once the server holds it: the server's marks decide what an order
        // takes, so the table must never claim more. A line the server refuses (gone there
        // meanwhile) keeps its mark and the run goes on with the others; no connection ends
        // the run (the rest would fail the same way, one message each).
        for (int r = 0; r < sepet.rowCount(); ++r) {
            // One remote call per line, in table order. For example, with three lines where the
            // server refuses the second, lines one and three take the new mark and line two keeps
            // its old one.
            const SecimKaydi kayit = secimKaydet(qint32(sepet.asInt(r, sira)), secim);
            if (kayit == SecimKaydi::BaglantiYok)
                break;
            if (kayit == SecimKaydi::Kaydedildi)
                sepet.setInt(r, sec, secim);
        }
        // A single refresh after the whole run rather than one per line.
        cxGridDBTableView1->refresh();
    }
    SepetToplamla();
    // Focus returns to the search box after every mark run.
    context().focusSearchBox();
}

void TSepetSekmesi::Button4Click()
{
    // 1 marks every line.
    korumali([this] { secimleriYaz(1); });
}

void TSepetSekmesi::Button5Click()
{
    // 0 clears every mark.
    korumali([this] { secimleriYaz(0); });
}

bool TSepetSekmesi::satiriOdakla()
{
    // The grid's current row is used only while the grid is showing sepet itself; otherwise there
    // is no current line.
    m_gecerliSatir = cxGridDBTableView1->table() == &sepet ? cxGridDBTableView1->currentRow() : -1;
    // True only for an index inside the current table.
    return m_gecerliSatir >= 0 && m_gecerliSatir < sepet.rowCount();
}

void TSepetSekmesi::cxGridDBTableView1DblClick()
{
    korumali([this] {
        if (!satiriOdakla())
            return;
        const int sira = sepet.fieldIndex(u"SIRANO");
        const int sec = sepet.fieldIndex(u"SEC");
        if (sira < 0)
            return;
        const qint32 sirano = qint32(sepet.asInt(m_gecerliSatir, sira));
        // A double click on the SEC cell toggles the mark; anywhere else it opens the line for
        // change.
        if (sec >= 0 && cxGridDBTableView1->currentField().compare(u"SEC", Qt::CaseInsensitive) == 0) {
            // Any non-zero mark counts as set and toggles to 0; 0 toggles to 1.
            const int yeni = sepet.asInt(m_gecerliSatir, sec) == 0 ? 1 : 0;
            // As with "Hepsini Seç": the table follows the server, never runs ahead of it.
            if (SepetSecimKaydet(sirano, yeni)) {
                sepet.setInt(m_gecerliSatir, sec, yeni);
                cxGridDBTableView1->refresh();
            }
            // Totals are refreshed whether or not the server stored the mark.
            SepetToplamla();
            return;
        }
        SepetSatirDegistir(sirano);
    });
}

void TSepetSekmesi::SatirDegistirClick()
{
    // The menu item shares the double-click path, so choosing it while the SEC column is current
    // toggles the mark instead of opening the line.
    cxGridDBTableView1DblClick();
}

void TSepetSekmesi::SepetSatirDegistir(qint32 sirano)
{
    context().cart().changeLine(sirano);
}

void TSepetSekmesi::SatirSilClick()
{
    korumali([this] {
        if (!satiriOdakla())
            return;
        const int sira = sepet.fieldIndex(u"SIRANO");
        if (sira < 0)
            return;
        // A missing column gives an empty string, so the deletion note is built even without
        // BARKOD or STOKADI.
        const auto metin = [&](QStringView alan) {
            const int c = sepet.fieldIndex(alan);
            return c < 0 ? QString() : sepet.asString(m_gecerliSatir, c);
        };
        const qint32 sirano = qint32(sepet.asInt(m_gecerliSatir, sira));
        // The note is taken from the line that was current when the menu ran, before the question
        // is asked.
        const QString aciklama = satirSilAciklamasi(metin(u"BARKOD"), metin(u"STOKADI"));
        if (MesajGoster(QStringLiteral("Satırı silmek istiyor musunuz "), MessageQuestion, kButtonsYesNo, ButtonNo)
            != ResultYes)
            return;
        const RemoteOutcome sonuc = callRemote(context().connection(), context().session(), 1, [&](RemoteCall &call) {
            call.proxy().SepetSatirSil(call.bilgi(), sirano, aciklama);
        });
        // No connection ends the operation quietly. Other failures are rethrown to korumali, so
        // the reload and the confirmation are skipped.
        if (sonuc.failure == RemoteFailure::NoConnection)
            return;
        sonuc.rethrow();
        SepetYukle();
        MesajGoster(QStringLiteral("Satır silindi !"), MessageInformation, kButtonsOk, ButtonOk);
    });
}

void TSepetSekmesi::HepsiniSilClick()
{
    korumali([this] {
        // An empty cart asks nothing and calls nothing.
        if (!TabloDoluMu(sepet))
            return;
        if (MesajGoster(QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz "), MessageQuestion, kButtonsYesNo, ButtonNo)
            != ResultYes)
            return;
        const RemoteOutcome sonuc = callRemote(context().connection(), context().session(), 1, [](RemoteCall &call) {
            call.proxy().SepetHepsiniSil(call.bilgi());
            MesajGoster(QStringLiteral("Sepet Silindi !"), MessageInformation, kButtonsOk, ButtonOk);
        });
        if (sonuc.failure == RemoteFailure::NoConnection)
            return;
        sonuc.rethrow();
        SepetYukle();
    });
}

void TSepetSekmesi::boxkargoClick()
{
    korumali([this] {
        // The old firm's warning is cleared first, even when no type ends up chosen.
        uyarikargo->clear();
        const int secili = boxkargo->itemIndex();
        if (secili < 0)
            return;
        KargoFirmalariAl(boxkargo->itemNumber(secili));
    });
}

void TSepetSekmesi::KargoFirmalariAl(qint32 kargoTuru)
{
    // Until the firms of the new type are in, none of the old type may stay choosable: an order
    // would go with a firm that does not carry the chosen type.
    kargo.close();
    // The combo starts again with one blank item at index 0, so firm r of kargo sits at combo
    // index r + 1.
    kargocombo->clear();
    kargocombo->addItem(QStringLiteral(" "));
    // The firms go into a local table and replace kargo only after the call succeeds. A failure
    // leaves kargo closed and the combo holding only the blank item.
    MemTable yeni;
    callRemote(context().connection(), context().session(), 1, [&](RemoteCall &call) {
        if (TableReader *satirlar = call.proxy().KargolarVer(kargoTuru))
            copyReaderToTable(*satirlar, yeni);
    }).rethrow();
    kargo = std::move(yeni);
    const int adi = kargo.fieldIndex(u"ADI");
    // Without an ADI column the combo keeps only its blank item.
    for (int r = 0; adi >= 0 && r < kargo.rowCount(); ++r)
        kargocombo->addItem(kargo.asString(r, adi));
}

void TSepetSekmesi::kargocomboChange()
{
    QString uyari;
    const int adi = kargo.fieldIndex(u"ADI");
    const int uy = kargo.fieldIndex(u"UYARI");
    // Index 0 is the blank item and -1 means empty; neither shows a warning.
    if (kargocombo->currentIndex() > 0 && adi >= 0 && uy >= 0) {
        const QString secilen = kargocombo->currentText();
        for (int r = 0; r < kargo.rowCount(); ++r) {
            // Matches by name and takes the first row that has that name.
            if (kargo.asString(r, adi) == secilen) {
                uyari = kargo.asString(r, uy);
                break;
            }
        }
    }
    uyarikargo->setText(uyari);
}

void TSepetSekmesi::Button1Click()
{
    korumali([this] {
        // gonderEngeli gets whether any line is marked, plus the three selection indices, and
        // returns what stops the order, or Yok.
        const GonderEngeli engel = gonderEngeli(SeciliVarMi(sepet), teslimbox->itemIndex(), boxkargo->itemIndex(),
                                                kargocombo->currentIndex());
        if (engel != GonderEngeli::Yok) {
            MesajGoster(gonderEngeliMesaji(engel), MessageWarning, kButtonsOk, ButtonOk);
            // Only the missing-firm case moves the focus, to the combo.
            if (engel == GonderEngeli::KargoYok)
                kargocombo->setFocus();
            return;
        }
        // The combo lists kargo's rows after its blank item, so the index names the firm even
        // when two firms share a name.
        const int firmaSatiri = kargocombo->currentIndex() - 1;
        const int sira = kargo.fieldIndex(u"SIRANO");
        // A missing SIRANO column, or a row past kargo's end, sends firm 0.
        const qint32 firma = sira >= 0 && firmaSatiri < kargo.rowCount() ? qint32(kargo.asInt(firmaSatiri, sira)) : 0;
        // These indices pick the texts for the summary; the numbers sent to the server come from
        // itemNumber on the same indices.
        const int teslim = teslimbox->itemIndex();
        const int kargoTuru = boxkargo->itemIndex();

        SiparisOzeti ozet;
        ozet.kullanici = context().session().ADI();
        ozet.cari = context().session().CariAdi();
        ozet.teslim = teslimbox->itemText(teslim);
        ozet.kargoTuru = boxkargo->itemText(kargoTuru);
        // The amount in the summary is the displayed Genel Toplam text, not a value worked out
        // again.
        ozet.tutar = geneltoplaml->text();
        ozet.kargoFirmasi = kargocombo->currentText();
        ozet.aciklama = aciklamagir->toPlainText();

        TONAYSIP onay(context().window());
        onay.Label2->setText(siparisOzetiYazisi(ozet));
        // Any dialog result other than 1 cancels without a call.
        if (onay.exec() != 1)
            return;
        // The cart is reloaded and the note cleared only after a successful send. On false both
        // stay as they were for another try.
        if (SiparisGonder(teslimbox->itemNumber(teslim), boxkargo->itemNumber(kargoTuru), firma)) {
            MesajGoster(QStringLiteral("Siparişiniz Gönderildi !"), MessageInformation, kButtonsOk, ButtonOk);
            SepetYukle();
            aciklamagir->clear();
        } else {
            MesajGoster(QStringLiteral("Sipariş Göndermede Hata"), MessageError, kButtonsOk, ButtonOk);
        }
    });
}

bool TSepetSekmesi::SiparisGonder(qint32 teslim, qint32 kargoTuru, qint32 firma)
{
    bool kaydedildi = false;
    // The server's answer decides success. A failed call is rethrown, so Button1Click's error
    // message is skipped and korumali reports the exception.
    callRemote(context().connection(), context().session(), 1, [&](RemoteCall &call) {
        // The note is read again from the editor here, not taken from the summary.
        kaydedildi = call.proxy().SiparisKaydet(call.bilgi(), call.session().CARINO(), teslim, kargoTuru,
                                                aciklamagir->toPlainText(), call.session().Sirano(), firma);
    }).rethrow();
    return kaydedildi;
}

void TSepetSekmesi::Button2Click()
{
    // Export is done by the grid; any exception reaches the general error report.
    korumali([this] { cxGridDBTableView1->excelKaydet(); });
}

} // namespace vexor
