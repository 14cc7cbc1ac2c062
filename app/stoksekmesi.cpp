#include "stoksekmesi.h"

#include "cartservice.h"
#include "quickorder.h"
#include "stokgridi.h"
#include "tabcontext.h"

#include "common/errorreport.h"
#include "common/mesaj.h"
#include "dialogs/login/duzmesaj.h"
#include "dialogs/ordering/stockitem.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/stokayarintiadmin.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "platform/gifresim.h"
#include "platform/grid/gridview.h"
#include "platform/picturebox.h"
#include "server/remotecall.h"
#include "server/errors.h"
#include "server/streamrule.h"
#include "proxim.h"

#include <QAction>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTabWidget>
#include <QToolButton>

#include <cmath>
#include <optional>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

const QString kStokListesi = u"Stok Listesi"_s;

} // namespace

TStokSekmesi::TStokSekmesi(TabContext &context, QWidget *page, const SearchBar &bar)
    : GridTab(context, page, stokKolonlari(), KuralGridi::Stok)
    , m_bar(bar)
{
    gridiKur();

    // Every change of the box's text is folded; the validator the frame set only upper-cased.
    delete m_bar.box->validator();
    m_bar.box->setValidator(new AramaKutusuDogrulayici(m_bar.box));
    m_bar.box->installEventFilter(this);
    connect(m_bar.search, &QToolButton::clicked, this, &TStokSekmesi::SpeedButton2Click);
    connect(m_bar.clear, &QToolButton::clicked, this, &TStokSekmesi::SpeedButton1Click);
    connect(&context, &TabContext::accountChanged, this, &TStokSekmesi::cariDegisti);
}

TStokSekmesi::~TStokSekmesi() = default;

void TStokSekmesi::gridiKur()
{
    cxGrid1DBTableView1 = grid();
    cxGrid1DBTableView1->setObjectName(u"cxGrid1DBTableView1"_s);
    cxGrid1DBTableView1->setRowHeight(kStokSatirYuksekligi);
    cxGrid1DBTableView1->setTable(&stok);
    page()->layout()->addWidget(cxGrid1DBTableView1);
    cxGrid1DBTableView1->setWidthRule([this](GridView &) { cxGrid1Resize(); });
    connect(cxGrid1DBTableView1, &GridView::rowDoubleClicked, this, [this] { cxGrid1DBTableView1DblClick(); });

    stokMenu = new QMenu(cxGrid1DBTableView1);
    stokMenu->setObjectName(u"stokMenu"_s);
    SepeteEkle = stokMenu->addAction(u"Sepete Ekle"_s);
    stokMenu->addSeparator();
    // Has no action of its own; the balances are in their tab.
    SiparisBakiyeleriniz = stokMenu->addAction(u"Sipariş Bakiyeleriniz"_s);
    stokMenu->addSeparator();
    SiparisleriGoster = stokMenu->addAction(u"Siparişleri Göster"_s);
    connect(SepeteEkle, &QAction::triggered, this, &TStokSekmesi::cxGrid1DBTableView1DblClick);
    connect(SiparisleriGoster, &QAction::triggered, this, [this] {
        const int row = cxGrid1DBTableView1->currentRow();
        if (row < 0 || !tumSiparisleriGoster)
            return;
        tumSiparisleriGoster(StockItem::fromStockList(stok, row).stokno);
    });
    connect(stokMenu, &QMenu::aboutToShow, this, [this] { SiparisleriGoster->setEnabled(bool(tumSiparisleriGoster)); });
    SiparisleriGoster->setEnabled(false);
    cxGrid1DBTableView1->setRowMenu(stokMenu);
}

bool TStokSekmesi::aramaSuruyor() const
{
    return !m_bar.box->isEnabled();
}

bool TStokSekmesi::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_bar.box && event->type() == QEvent::KeyPress)
        return araeditKeyPress(static_cast<QKeyEvent *>(event));
    return QObject::eventFilter(watched, event);
}

bool TStokSekmesi::araeditKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    Ara();
    return true;
}

void TStokSekmesi::SpeedButton2Click()
{
    Ara();
}

void TStokSekmesi::Ara()
{
    if (aramaSuruyor())
        return;
    context().showPage(page());
    const QString kod = m_bar.box->text();
    if (!aramaMetniYeterli(kod)) {
        MesajGoster(kAzHarfUyarisi, MessageWarning, kButtonsOk, ButtonOk);
        return;
    }
    m_bar.box->setEnabled(false);
    cxGrid1DBTableView1->clearHeaderFilters();

    Load arama;
    // Sent as the box holds it: folded capitals, blanks kept.
    arama.fetch = [kod](TServerMethods1Client &proxy, const TSonucBilgisi &bilgi) {
        auto kopya = std::make_unique<TSonucBilgisi>();
        kopya->Kopyala(bilgi);
        return proxy.StokAraGetir(kod, std::move(kopya));
    };
    arama.table = &stok;
    arama.title = kStokListesi;
    arama.busy = m_bar.busy;
    // A search that failed shows nothing rather than the rows of the search before.
    arama.failed = [this] { stokuBosalt(); };
    arama.done = [this](LoadOutcome sonuc) { aramaBitti(sonuc); };
    load(std::move(arama));
}

void TStokSekmesi::aramaBitti(LoadOutcome sonuc)
{
    // After a change of account the rows (and prices) were the old account's: they were
    // dropped, and the list stays as the change left it.
    m_bar.box->setEnabled(true);
    m_bar.box->selectAll();
    m_bar.box->setFocus();
    if (sonuc == LoadOutcome::Failed)
        context().writeBadge(page(), kStokListesi);
    emit aramaTamamlandi();
    // Scan to cart: a barcode of exactly one stock (a scanner types it and Enter) opens that
    // stock's dialog at once, once the completion is over.
    if (sonuc == LoadOutcome::Loaded && scannedBarcodeRow(stok, m_bar.box->text()) >= 0) {
        QMetaObject::invokeMethod(this, [this, kod = m_bar.box->text()] {
            const int row = scannedBarcodeRow(stok, kod);
            if (!aramaSuruyor() && row >= 0 && cxGrid1DBTableView1->setCurrentRow(row))
                cxGrid1DBTableView1DblClick();
        }, Qt::QueuedConnection);
    }
}

void TStokSekmesi::stokuBosalt()
{
    // Emptied, not closed: the columns stay, the rows go.
    if (!stok.isActive())
        return;
    std::vector<FieldDef> fields;
    fields.reserve(size_t(stok.fieldCount()));
    for (int c = 0; c < stok.fieldCount(); ++c)
        fields.push_back(stok.field(c));
    stok.setFields(std::move(fields));
}

void TStokSekmesi::SpeedButton1Click()
{
    if (aramaSuruyor())
        return;
    if (stok.isActive()) {
        stokuBosalt();
        cxGrid1DBTableView1->setTable(&stok);
        context().writeBadge(page(), kStokListesi);
    }
    context().showPage(page());
    cxGrid1DBTableView1->clearHeaderFilters();
    m_bar.box->clear();
    m_bar.box->selectAll();
    m_bar.box->setFocus();
}

void TStokSekmesi::cariDegisti()
{
    // The window writes "0=Stok Listesi" and focuses the box itself. A search still running
    // is out of date now (the context counted the change) and shows nothing when it ends.
    stokuBosalt();
    // While a search runs the grid is detached; its completion attaches it again.
    if (!aramaSuruyor())
        cxGrid1DBTableView1->setTable(&stok);
}

void TStokSekmesi::cxGrid1Resize()
{
    // While the rows are being fetched the grid is detached; its return catches up.
    if (loading())
        return;
    KolonGenislikAyarla();
}

void TStokSekmesi::KolonGenislikAyarla()
{
    applyColumnRules();
    stokGenislikKuraliniUygula(*cxGrid1DBTableView1, context().window()->width(), hiddenByRules());
}

void TStokSekmesi::cxGrid1DBTableView1DblClick()
{
    const int row = cxGrid1DBTableView1->currentRow();
    if (row < 0 || cxGrid1DBTableView1->table() != &stok || row >= stok.rowCount())
        return;
    // A stock already in the cart is changed on its line, never added a second time.
    CartService &sepet = context().cart();
    if (const qint32 sirano = sepet.lineOfStock(StockItem::fromStockList(stok, row).stokno)) {
        sepet.changeLine(sirano);
        return;
    }

    const int tip = context().session().MusteriTipi();
    if (tip == 1 || tip == 2)
        StokSepeteEkleTemsilci(row);
    else
        StokSepeteEkle(row);
}

namespace {

// Shows the dialog; the quantity when it was confirmed with one that reads as a number. Text
// that does not reaches the general error report, and nothing is added.
std::optional<double> onaylananMiktar(TStokAyarintiTemel &d)
{
    if (d.exec() != 1)
        return std::nullopt;
    try {
        return d.miktar();
    } catch (...) {
        reportUnhandledException(std::current_exception());
        return std::nullopt;
    }
}

} // namespace

void TStokSekmesi::StokSepeteEkle(int row)
{
    Tstokayarinti d(context().settings().saticiWebKoku, context().window());
    fillStockDialog(d, StockItem::fromStockList(stok, row));
    const std::optional<double> miktar = onaylananMiktar(d);
    if (!miktar)
        return;
    // Only the quantity comes from the dialog; the price and the rates are the row's.
    SepeteSatirEkle(stok, row, *miktar);
}

void TStokSekmesi::StokSepeteEkleTemsilci(int row)
{
    const StockItem satir = StockItem::fromStockList(stok, row);
    TstokayarintiAdmin d(context().settings().saticiWebKoku, satir.stokno, context().window());
    StokResmiAl(satir.stokno, d.Image1);
    fillStockDialog(d, satir);
    // The representative may give another price and other rates.
    d.birimfiyat->setReadOnly(false);
    for (TutarKutusu *kutu : {d.edindirim1, d.edindirim2, d.edindirim3, d.edindirim4})
        kutu->setReadOnly(false);
    d.GridPanel2->setVisible(true);
    const std::optional<double> miktar = onaylananMiktar(d);
    if (!miktar)
        return;
    // A representative's line carries what was typed.
    context().cart().add(satir, *miktar, d.birimfiyat->value(), d.oranlar());
}

void TStokSekmesi::SepeteSatirEkle(const MemTable &tablo, int row, double miktar)
{
    const StockItem satir = StockItem::fromStockList(tablo, row);
    context().cart().add(satir, miktar, satir.fiyat, satir.oranlar);
}

bool TStokSekmesi::StokResmiAl(qint32 stokno, PictureBox *resim)
{
    bool yuklendi = false;
    const RemoteOutcome sonuc = callRemote(context().connection(), context().session(), 1, [&](RemoteCall &call) {
        qint64 boy = 0;
        QIODevice *akis = call.proxy().ResimVer5(stokno, boy);
        if (const std::optional<QByteArray> bytes = readAnnouncedStream(akis, boy)) {
            QImage picture;
            if (!picture.loadFromData(*bytes, "JPEG"))
                throw VexorError(u"EJPEG"_s, u"Resim çözülemedi (JPEG değil ya da bozuk)"_s);
            if (resim)
                resim->setPicture(QPixmap::fromImage(picture));
            yuklendi = true;
        }
    });
    QString hata;
    try {
        sonuc.rethrow();
    } catch (const VexorError &e) {
        hata = e.className() + u": "_s + e.message();
    } catch (const std::exception &e) {
        hata = u"Exception: "_s + QString::fromUtf8(e.what());
    }
    if (!hata.isEmpty())
        DuzMesajGoster(hata, MessageError);
    return yuklendi;
}

} // namespace vexor
