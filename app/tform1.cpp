/*
 * Builds the main window's frame and hands its parts to the tab classes. The constructor first
 * lays out the bands from top to bottom: header, upper banner strip, search bar, tab row, status
 * legend and bottom band. Only then can it create the TabContext over the tab row and search box,
 * and give each tab class its page and busy indicator, because these pointers are null until the
 * frame exists. Captions are written and read through the tab context, which finds a tab by its
 * page widget.
 */
#include "tform1.h"

#include "bakiyesekmesi.h"
#include "ekstresekmesi.h"
#include "oncekisekmesi.h"
#include "duyurusekmesi.h"
#include "promosyonsekmeleri.h"
#include "quickorderwindow.h"
#include "sepetsekmesi.h"
#include "stoksekmesi.h"
#include "tabcontext.h"

#include "dialogs/login/webtarayici.h"
#include "dialogs/ordering/tumsiparisler.h"
#include "platform/gifresim.h"
#include "platform/grid/gridicons.h"
#include "platform/marquee.h"
#include "platform/uppercase.h"
#include "platform/vexorstyle.h"

#include <QAction>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vexor {

namespace {

// Fixed pixel heights of the frame's bands; only the tab row takes the height left over. The
// bottom band grows past kAltBantYuksekligi when altBannerYukle adds a picture's height: a
// 30-pixel banner makes it 70.
constexpr int kBaslikYuksekligi = 100;
constexpr int kAramaCubuguYuksekligi = 35;
constexpr int kLejantYuksekligi = 27;
constexpr int kAltBantYuksekligi = 40;

// A right-aligned caption for one header row. It is tagged with the dynamic property
// baslikEtiketi, which style sheets can match.
QLabel *baslikEtiketi(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("baslikEtiketi", true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A 20-by-20 busy animation for one loading tab, scaled proportionally and centred. It starts
// hidden, and its object name tells the six indicators apart.
TGifResim *mesgulGostergesi(QWidget *parent, const QString &name)
{
    auto *gif = new TGifResim(parent);
    gif->setObjectName(name);
    gif->loadFile(smallBusyAnimationPath());
    gif->setFixedSize(20, 20);
    gif->setStretch(true);
    gif->setProportional(true);
    gif->setCenter(true);
    gif->setVisible(false);
    return gif;
}

} // namespace

TForm1::TForm1(const KurulumAyarlari &ayarlar, QWidget *parent)
    : QMainWindow(parent)
    , m_ayarlar(ayarlar)
    , m_adresler(ayarlar)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Vexor Otomotiv B2B Programı"));
    QFont f(QStringLiteral("Tahoma"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    resize(1350, 710);
    // Must run first: the TabContext and every tab class below are given widgets that cerceveyiKur
    // creates, such as sPageControl1, araedit and the tab pages.
    cerceveyiKur();
    m_sekmeBaglami = new TabContext(bagc, sbilgi, m_ayarlar, sPageControl1, this);
    m_sekmeBaglami->setSearchBox(araedit);
    // Forwards the account change to the context, whose accountChanged signal reaches every tab
    // connected to it.
    connect(this, &TForm1::cariDegisti, m_sekmeBaglami, &TabContext::accountHasChanged);
    // The stock tab drives the search bar: the box, the search and clear buttons and the stock
    // busy indicator are handed to it together.
    stokSekmesi = new TStokSekmesi(*m_sekmeBaglami, sstoklistesi, SearchBar{araedit, SpeedButton2, SpeedButton1, gifstokara});
    // Lets the stock tab open TumSiparisleriGoster for a stock number, over the window's
    // connection and session, without knowing the window.
    stokSekmesi->tumSiparisleriGoster = [this](qint32 stokno) { TumSiparisleriGoster(this, bagc, sbilgi, stokno); };
    sepetSekmesi = new TSepetSekmesi(*m_sekmeBaglami, ssepet);
    temsilciPencereleriniKur();
    oncekiSekmesi = new TOncekiSekmesi(*m_sekmeBaglami, sonceki, gifoncekiler);
    ekstreSekmesi = new TEkstreSekmesi(*m_sekmeBaglami, sccariekstre, gifekstre);
    bakiyeSekmesi = new TBakiyeSekmesi(*m_sekmeBaglami, sTabbakiyeler);
    yenilerSekmesi = new TYeniStoklarSekmesi(*m_sekmeBaglami, syeniler, *stokSekmesi, gifyeniler);
    kampanyaSekmesi = new TKampanyaliSekmesi(*m_sekmeBaglami, skampanyali, *stokSekmesi, gifkampanyali);
    duyuruSekmesi = new TDuyuruSekmesi(*m_sekmeBaglami, sTabSheetduyuru, gifduyuru);
    // A chosen announcement is followed the same way an advertisement is, through aramaIzle.
    duyuruSekmesi->aramaSecildi = [this](const QString &arama) { aramaIzle(arama); };
    connect(hizliSiparis, &QToolButton::clicked, this, [this] { QuickOrderWindow::open(*m_sekmeBaglami, this); });
    // With Qt::WidgetShortcut the key works only while the search box has focus; it opens the
    // quick order window and calls its pasteClipboard.
    auto *hizliSiparisKisayolu = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+V")), araedit, nullptr, nullptr, Qt::WidgetShortcut);
    connect(hizliSiparisKisayolu, &QShortcut::activated, this,
            [this] { QuickOrderWindow::open(*m_sekmeBaglami, this)->pasteClipboard(); });
}

TForm1::~TForm1() = default;

// Stacks the bands with no margins or gaps. Only the tab row gets a stretch factor, so resizing
// the window changes the tab height alone.
void TForm1::cerceveyiKur()
{
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    layout->addWidget(baslikPaneliniKur());

    RxGIFAnimator2 = new TGifResim(central);
    RxGIFAnimator2->setObjectName(QStringLiteral("RxGIFAnimator2"));
    RxGIFAnimator2->setStretch(true);
    RxGIFAnimator2->setProportional(false);
    // Zero height keeps the empty strip out of sight. ustBannerYukle sets it to the picture's
    // height, and BannerREsimAlUst sets it back to 0 when the server has no banner.
    RxGIFAnimator2->setFixedHeight(0);
    layout->addWidget(RxGIFAnimator2);

    layout->addWidget(aramaCubugunuKur());
    layout->addWidget(sekmeleriKur(), 1);
    layout->addWidget(lejantiKur());
    layout->addWidget(altBandiKur());
    setCentralWidget(central);
    // The search box takes focus at start, so the first keys typed go into it.
    araedit->setFocus();
}

QWidget *TForm1::baslikPaneliniKur()
{
    // Created without a parent; adding it to the layout in cerceveyiKur reparents it.
    baslikPaneli = new QFrame;
    baslikPaneli->setObjectName(QStringLiteral("baslikPaneli"));
    baslikPaneli->setFixedHeight(kBaslikYuksekligi);
    auto *row = new QHBoxLayout(baslikPaneli);
    row->setContentsMargins(6, 3, 6, 3);
    row->setSpacing(10);

    logo = new QLabel(baslikPaneli);
    logo->setObjectName(QStringLiteral("logo"));
    logo->setFixedWidth(283);
    // 90 pixels high: the header's 100 less 10, which clears the row's 3-pixel top and bottom
    // margins.
    logo->setPixmap(vexorLogo(QSize(283, kBaslikYuksekligi - 10)));
    logo->setAlignment(Qt::AlignCenter);
    row->addWidget(logo);

    auto *labels = new QGridLayout;
    labels->setHorizontalSpacing(4);
    labels->setVerticalSpacing(2);
    kullanicilbl = new QLabel(baslikPaneli);
    kullanicilbl->setObjectName(QStringLiteral("kullanicilbl"));
    cariadilbl = new QLabel(baslikPaneli);
    cariadilbl->setObjectName(QStringLiteral("cariadilbl"));
    saticilbl = new QLabel(baslikPaneli);
    saticilbl->setObjectName(QStringLiteral("saticilbl"));
    saticilbl->setWordWrap(true);
    // What the server sends is shown as it is, never as markup. A long account name is cut
    // rather than widening the window: the window must fit screens of 1152 pixels and less.
    for (QLabel *l : {kullanicilbl, cariadilbl, saticilbl}) {
        l->setTextFormat(Qt::PlainText);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    labels->addWidget(baslikEtiketi(QStringLiteral("Kullanıcı: "), baslikPaneli), 0, 0);
    labels->addWidget(kullanicilbl, 0, 1);
    labels->addWidget(baslikEtiketi(QStringLiteral("Firma: "), baslikPaneli), 1, 0);
    labels->addWidget(cariadilbl, 1, 1);
    labels->addWidget(baslikEtiketi(QStringLiteral("Temsilci: "), baslikPaneli), 2, 0);
    labels->addWidget(saticilbl, 2, 1);
    labels->setColumnStretch(1, 1);
    row->addLayout(labels, 1);

    GifResim1 = new TGifResim(baslikPaneli);
    GifResim1->setObjectName(QStringLiteral("GifResim1"));
    GifResim1->setFixedSize(468, 90);
    GifResim1->setStretch(true);
    GifResim1->setProportional(true);
    GifResim1->setCenter(true);
    // A placeholder until BannerREsimAl loads the server's banner; it stays when the download
    // fails or is empty.
    GifResim1->loadFile(bannerPlaceholderPath());
    GifResim1->setAnimate(true);
    row->addWidget(GifResim1);

    Genelmenu = new QMenu(this);
    Genelmenu->setObjectName(QStringLiteral("Genelmenu"));
    M1 = Genelmenu->addAction(vexorIcon(QStringLiteral("mail")), QStringLiteral("Mail Gönder"));
    Genelmenu->addSeparator();
    N4 = Genelmenu->addAction(vexorIcon(QStringLiteral("sifre")), QStringLiteral("Şifre Değiştirme İsteği"));
    Genelmenu->addSeparator();
    webSitesi = Genelmenu->addAction(vexorIcon(QStringLiteral("web")), QString());
    Genelmenu->addSeparator();
    G1 = Genelmenu->addAction(vexorIcon(QStringLiteral("cikis")), QStringLiteral("Çıkış"));
    Genelmenu->addSeparator();
    R1 = Genelmenu->addAction(vexorIcon(QStringLiteral("rapor")), QStringLiteral("Raporlar"));
    R1->setVisible(false);
    connect(M1, &QAction::triggered, this, &TForm1::M1Click);
    connect(N4, &QAction::triggered, this, &TForm1::N4Click);
    connect(webSitesi, &QAction::triggered, this, &TForm1::webSitesiClick);
    // Çıkış closes the window, so it passes through closeEvent just like the title-bar close.
    connect(G1, &QAction::triggered, this, &QWidget::close);

    genelMenuTusu = new QToolButton(baslikPaneli);
    genelMenuTusu->setObjectName(QStringLiteral("genelMenuTusu"));
    genelMenuTusu->setFixedSize(84, 94);
    genelMenuTusu->setIcon(vexorIcon(QStringLiteral("menu")));
    genelMenuTusu->setIconSize(QSize(48, 48));
    genelMenuTusu->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Only the arrow opens the menu; pressing the face does nothing.
    genelMenuTusu->setPopupMode(QToolButton::MenuButtonPopup);
    genelMenuTusu->setMenu(Genelmenu);
    row->addWidget(genelMenuTusu);
    return baslikPaneli;
}

QWidget *TForm1::aramaCubugunuKur()
{
    auto *bar = new QFrame;
    bar->setObjectName(QStringLiteral("aramaCubugu"));
    bar->setFixedHeight(kAramaCubuguYuksekligi);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 2, 6, 2);
    row->setSpacing(6);

    araedit = new QLineEdit(bar);
    araedit->setObjectName(QStringLiteral("araedit"));
    araedit->setFixedWidth(340);
    QFont big = araedit->font();
    big.setPixelSize(20);
    araedit->setFont(big);
    forceUpperCase(araedit);
    row->addWidget(araedit);

    SpeedButton2 = new QToolButton(bar);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setIcon(vexorIcon(QStringLiteral("ara")));
    SpeedButton2->setIconSize(QSize(24, 24));
    SpeedButton2->setToolTip(QStringLiteral("Ara"));
    SpeedButton2->setAutoRaise(true);
    row->addWidget(SpeedButton2);

    SpeedButton1 = new QToolButton(bar);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setIcon(vexorIcon(QStringLiteral("temizle")));
    SpeedButton1->setIconSize(QSize(24, 24));
    SpeedButton1->setToolTip(QStringLiteral("Temizle"));
    SpeedButton1->setAutoRaise(true);
    row->addWidget(SpeedButton1);

    hizliSiparis = new QToolButton(bar);
    hizliSiparis->setObjectName(QStringLiteral("hizliSiparis"));
    hizliSiparis->setText(QStringLiteral("Hızlı Sipariş"));
    hizliSiparis->setToolTip(QStringLiteral("Hızlı Sipariş (Ctrl+Shift+V)"));
    row->addWidget(hizliSiparis);

    musteritus = new QPushButton(vexorIcon(QStringLiteral("cari")), QStringLiteral("Başka Cari Seç"), bar);
    musteritus->setObjectName(QStringLiteral("musteritus"));
    musteritus->setVisible(false);
    connect(musteritus, &QPushButton::clicked, this, &TForm1::CariDegistir);
    row->addWidget(musteritus);

    // One busy indicator per loading tab, placed before the stretch so they sit right after the
    // buttons. Each is handed to its own tab in the constructor.
    gifstokara = mesgulGostergesi(bar, QStringLiteral("gifstokara"));
    gifyeniler = mesgulGostergesi(bar, QStringLiteral("gifyeniler"));
    gifkampanyali = mesgulGostergesi(bar, QStringLiteral("gifkampanyali"));
    gifduyuru = mesgulGostergesi(bar, QStringLiteral("gifduyuru"));
    gifoncekiler = mesgulGostergesi(bar, QStringLiteral("gifoncekiler"));
    gifekstre = mesgulGostergesi(bar, QStringLiteral("gifekstre"));
    for (TGifResim *gif : {gifstokara, gifyeniler, gifkampanyali, gifduyuru, gifoncekiler, gifekstre})
        row->addWidget(gif);
    row->addStretch(1);
    return bar;
}

QWidget *TForm1::sekmeleriKur()
{
    sPageControl1 = new QTabWidget;
    sPageControl1->setObjectName(QStringLiteral("sPageControl1"));
    sPageControl1->setIconSize(QSize(32, 32));
    sPageControl1->setDocumentMode(false);
    sPageControl1->setUsesScrollButtons(true);

    struct Sekme
    {
        // Where the created page is stored, so the loop fills the named member fields.
        QWidget **page;
        const char *name;
        const char16_t *caption;
        const char *icon;
    };
    // Array order is tab order. The captions of the counted tabs are later replaced by
    // sayaclariYaz with "<count>=<title>" forms.
    const Sekme sekmeler[] = {
        {&sstoklistesi, "sstoklistesi", u"Stok Listesi", "stok"},
        {&ssepet, "ssepet", u"Sepet", "sepet"},
        {&sonceki, "sonceki", u"Önceki Siparişler", "onceki"},
        {&sccariekstre, "sccariekstre", u"Cari Ekstre", "ekstre"},
        {&syeniler, "syeniler", u"Yeni Stoklar", "yeni"},
        {&skampanyali, "skampanyali", u"Kampanyalı Stoklar", "kampanya"},
        {&sTabSheetduyuru, "sTabSheetduyuru", u"Duyurular", "duyuru"},
        {&sTabbakiyeler, "sTabbakiyeler", u"Bakiyeler", "bakiye"},
        {&ss, "ss", u"Sanal Pos", "sanalpos"},
    };
    for (const Sekme &s : sekmeler) {
        auto *page = new QWidget;
        page->setObjectName(QString::fromLatin1(s.name));
        // Every page gets a vertical layout with no margins; ss->layout() below relies on it.
        auto *pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        *s.page = page;
        // fromUtf16 reads the u"" literal as it is, keeping letters such as Ö and ı.
        sPageControl1->addTab(page, vexorIcon(QString::fromLatin1(s.icon)), QString::fromUtf16(s.caption));
    }

    // The payment tab holds a browser and stays hidden; nothing shows it.
    sitem = new TWebTarayici(ss);
    sitem->setObjectName(QStringLiteral("sitem"));
    ss->layout()->addWidget(sitem);
    sPageControl1->setTabVisible(sPageControl1->indexOf(ss), false);
    sPageControl1->setCurrentWidget(sstoklistesi);
    return sPageControl1;
}

QWidget *TForm1::lejantiKur()
{
    durumLejanti = new QFrame;
    durumLejanti->setObjectName(QStringLiteral("durumLejanti"));
    durumLejanti->setFixedHeight(kLejantYuksekligi);
    auto *row = new QHBoxLayout(durumLejanti);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(2);
    row->addWidget(new QLabel(QStringLiteral("Durum Açıklaması:    "), durumLejanti));

    // The legend explains the grids' status icons, in this order, with these blanks.
    struct Durum
    {
        int kod;
        const char16_t *yazi;
    };
    // Code 5 comes before 4, and 0 comes last. statusIcon maps a code to an optional grid icon; a
    // code without one keeps an empty 24-by-24 label, so the texts stay aligned.
    constexpr Durum durumlar[] = {
        {1, u" Stok mevcut  "},      {2, u" Telefon Açınız  "}, {3, u" Yolda  "},
        {5, u" Tedarik Sürecinde "}, {4, u" Özel Sipariş  "},   {0, u" Yok  "},
    };
    for (const Durum &d : durumlar) {
        auto *icon = new QLabel(durumLejanti);
        if (const std::optional<GridIcon> gridIcon = statusIcon(d.kod))
            icon->setPixmap(gridPixmap(*gridIcon, 24, devicePixelRatioF()));
        icon->setFixedSize(24, 24);
        row->addWidget(icon);
        row->addWidget(new QLabel(QString::fromUtf16(d.yazi), durumLejanti));
    }
    row->addStretch(1);
    return durumLejanti;
}

QWidget *TForm1::altBandiKur()
{
    Panel5 = new QFrame;
    Panel5->setObjectName(QStringLiteral("Panel5"));
    Panel5->setFixedHeight(kAltBantYuksekligi);
    auto *column = new QVBoxLayout(Panel5);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The picture band scrolls above the news line once a lower banner arrives.
    RealTimeMarquee1 = new Marquee(Panel5);
    RealTimeMarquee1->setObjectName(QStringLiteral("RealTimeMarquee1"));
    // Zero height and hidden until altBannerYukle loads a lower banner. That then sets this to the
    // picture's height and the band to that height plus 40.
    RealTimeMarquee1->setFixedHeight(0);
    RealTimeMarquee1->setVisible(false);
    column->addWidget(RealTimeMarquee1);

    kayanyazi = new Marquee(Panel5);
    kayanyazi->setObjectName(QStringLiteral("kayanyazi"));
    // The news line fills the band's 40 pixels; KayanYaziAl clears it and restarts it with the
    // server's text.
    kayanyazi->setFixedHeight(kAltBantYuksekligi);
    kayanyazi->setItemSpacing(5);
    column->addWidget(kayanyazi);
    return Panel5;
}

void TForm1::sekmeBasligiYaz(QWidget *sekme, const QString &baslik)
{
    // The tab context finds the tab by its page; a page not in the tab row is left as it is. For
    // example, "3=Sepet" shows 3 as a badge on the Sepet tab.
    m_sekmeBaglami->writeBadge(sekme, baslik);
}

QString TForm1::sekmeBasligi(QWidget *sekme) const
{
    // A page that is not in the tab row gives an empty caption.
    return m_sekmeBaglami->badge(sekme);
}

} // namespace vexor
