/*
 * Builds the account-selection dialog around one in-memory table, CARILER, which a grid shows and
 * which every list action replaces through listeyiDoldur. Search, "all accounts" and the status
 * buttons each fill a fresh table from a remote call and swap it in. Each change of focused row
 * refreshes the details box from that row. Sec writes the chosen account into the caller's session
 * record and closes. The row menu asks for dates with Ttarihsec, downloads a server-made PDF into
 * the documents folder, and hands it to belgeAcici. It can also open the balances window through
 * bakiyePenceresi with a copy of the session record.
 */
#include "seccari.h"

#include "bakiyesiparisler.h"

#include "common/formats.h"
#include "common/sysinfo.h"
#include "dialogs/login/tarihsec.h"
#include "platform/grid/gridview.h"
#include "platform/processexit.h"
#include "platform/uppercase.h"
#include "platform/vexorstyle.h"
#include "server/baglantiu.h"
#include "server/remotecall.h"
#include "server/tablecodec.h"
#include "proxim.h"

#include <QDateEdit>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

const GridColumns &cariKolonlari()
{
    // Headed by their field names. Fields the server adds beyond these stay hidden and are
    // never offered.
    static const GridColumns kolonlar = [] {
        GridColumns k;
        for (const char *f : {"CARIKOD", "CARIADI", "SATICISI", "TLBAKIYE", "DURUM", "SEPET", "ALINDI", "ONAYLANDI", "GORULDU",
                              "HAZIRLANDI", "PARCALIHAZIRLANDI"})
            k.push_back({.field = QString::fromLatin1(f)});
        // The first shown column, CARIKOD, carries the row count in the footer.
        k.front().footer = Summary::RowCount;
        for (const char *f : {"CARINO", "OZELKOD", "KOD1", "KOD2", "KOD3", "KOD4", "KOD5", "TEL1", "TEL2", "ILCE", "IL", "GSM",
                              "YETKILI", "INDIRIM", "VADE", "VADEKONTROLGUN", "VADEKONTROLAY", "VERGIDAIRESI", "VERGINO",
                              "ADRES1", "ADRES2", "ANAGRUP", "ALTGRUP", "FAX1", "FAX2", "EMAIL"})
            k.push_back({.field = QString::fromLatin1(f), .shown = false});
        return k;
    }();
    return kolonlar;
}

// Asks for one date or two with the date-pick dialog; false when it was cancelled.
bool tarihSor(QWidget *owner, bool ikiTarih, QDate &tarih1, QDate &tarih2)
{
    Ttarihsec secim(owner);
    if (!ikiTarih) {
        secim.Label2->hide();
        secim.DateTimePicker2->hide();
    }
    // Any result other than 1 counts as cancelled, and then the dates passed in are left as they
    // were.
    if (secim.exec() != 1)
        return false;
    tarih1 = secim.DateTimePicker1->date();
    // With a single date, tarih2 is a copy of tarih1, so callers can always read both.
    tarih2 = ikiTarih ? secim.DateTimePicker2->date() : tarih1;
    return true;
}

} // namespace

void bakiyeleriGoster(QWidget *owner, Connection &bag, TSonucBilgisi &bilgi)
{
    // The window lives on the stack only as long as exec runs, so bag and bilgi need to outlive
    // this call alone.
    Tbakiyesiparisler pencere(owner);
    pencere.bagim = &bag;
    pencere.bilgi = &bilgi;
    bakiyeKolonKurallari(pencere, bilgi.MusteriTipi(), BakiyeCagirani::CariSecimi);
    pencere.BakiyeAlalim();
    pencere.setWindowState(Qt::WindowMaximized);
    pencere.exec();
}

Tseccari::Tseccari(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(u"seccari"_s);
    setWindowTitle(u"Cari Seçimi"_s);

    auto *ust = new QHBoxLayout;
    auto *resim = new QLabel(this);
    resim->setPixmap(vexorIcon(u"cari"_s).pixmap(32, 32));
    ust->addWidget(resim);
    // The pointer is taken by reference so the lambda assigns the member itself. Each button is
    // added to the top row in call order, left of the search box.
    auto tus = [this, ust](QToolButton *&b, const char *ad, const QString &ipucu, const char *simge) {
        b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(ad));
        b->setToolTip(ipucu);
        b->setIcon(vexorIcon(QString::fromLatin1(simge)));
        b->setIconSize(QSize(32, 32));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setMinimumWidth(72);
        ust->addWidget(b);
    };
    tus(sBitBtn2, "sBitBtn2", u"Tüm Carileri Listeler"_s, "cari");
    tus(sepettus, "sepettus", u"Sipariş sepetinde \nstok olan carileri listeler."_s, "sepet");
    tus(alinditus, "alinditus", u"Yeni Alınan \nSiparişleri Listeler"_s, "yeni");
    tus(onaylanditus, "onaylanditus", u"Onaylanan Siparişler"_s, "onceki");
    tus(goruldutus, "goruldutus", u"Görülen Siparişler"_s, "ara");
    tus(parcalihazirlandi, "parcalihazirlandi", u"Eksik Hazırlanan siparişler"_s, "bakiye");
    tus(hazirlanditus, "hazirlanditus", u"Hazırlanan Siparişler"_s, "stok");
    tus(sevktus, "sevktus", u"Sevk Edilen Siparişler"_s, "kampanya");
    // The "seen" button shows 0 until TusSonuclari writes the real counts.
    goruldutus->setText(u"0"_s);
    NEdit1 = new QLineEdit(this);
    NEdit1->setObjectName(u"NEdit1"_s);
    forceUpperCase(NEdit1);
    // The filter lets eventFilter turn Enter in this box into a search.
    NEdit1->installEventFilter(this);
    ust->addWidget(NEdit1, 1);

    cxGrid1DBTableView1 = new GridView(cariKolonlari(), this);
    cxGrid1DBTableView1->setObjectName(u"cxGrid1DBTableView1"_s);
    cxGrid1DBTableView1->setFooterVisible(true);
    // The grid points at the member table from the start; listeyiDoldur detaches and re-attaches
    // it on every reload.
    cxGrid1DBTableView1->setTable(&CARILER);

    cariBilgileri = new QGroupBox(u"Cari Bilgileri"_s, this);
    cariBilgileri->setObjectName(u"cariBilgileri"_s);
    auto *form = new QFormLayout(cariBilgileri);
    auto deger = [this](QLabel *&l, const char *ad) {
        l = new QLabel(cariBilgileri);
        l->setObjectName(QString::fromLatin1(ad));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        l->setWordWrap(true);
        return l;
    };
    form->addRow(u"CariKod:"_s, deger(carikod, "carikod"));
    form->addRow(u"Cari Adı:"_s, deger(cariadi, "cariadi"));
    form->addRow(u"Yetkili:"_s, deger(yetkili, "yetkili"));
    form->addRow(u"Özel Kod:"_s, deger(ozelkod, "ozelkod"));
    form->addRow(u"Ana Grup:"_s, deger(anagrup, "anagrup"));
    form->addRow(u"Alt Grup:"_s, deger(altgrup, "altgrup"));
    form->addRow(u"Adres:"_s, deger(adres1, "adres1"));
    form->addRow(QString(), deger(adres2, "adres2"));
    form->addRow(QString(), deger(ilce, "ilce"));
    form->addRow(u"Vergi D.:"_s, deger(vergi, "vergi"));
    form->addRow(u"Telefon:"_s, deger(telefon1, "telefon1"));
    form->addRow(QString(), deger(telefon2, "telefon2"));
    form->addRow(u"Fax:"_s, deger(fax1, "fax1"));
    form->addRow(QString(), deger(fax2, "fax2"));
    form->addRow(u"Gsm:"_s, deger(gsm, "gsm"));
    form->addRow(u"E-mail:"_s, deger(email, "email"));
    form->addRow(u"İndirim %:"_s, deger(indirim, "indirim"));
    form->addRow(u"Vade (Gün):"_s, deger(vade, "vade"));
    form->addRow(u"Bakiye:"_s, deger(bakiye, "bakiye"));
    bakiye->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Kept hidden until a valid row is focused; cariBilgileriniYaz shows or hides it.
    cariBilgileri->hide();

    auto *ayirici = new QSplitter(Qt::Horizontal, this);
    ayirici->addWidget(cxGrid1DBTableView1);
    ayirici->addWidget(cariBilgileri);
    // The grid takes three parts of the width and the details box one part.
    ayirici->setStretchFactor(0, 3);
    ayirici->setStretchFactor(1, 1);

    Button1 = new QPushButton(u"Seç"_s, this);
    Button1->setObjectName(u"Button1"_s);
    Button1->setAutoDefault(false);
    Button2 = new QPushButton(u"Vazgeç"_s, this);
    Button2->setObjectName(u"Button2"_s);
    Button2->setAutoDefault(false);
    auto *alt = new QHBoxLayout;
    alt->addWidget(Button1);
    alt->addStretch(1);
    alt->addWidget(Button2);

    auto *ana = new QVBoxLayout(this);
    // The window takes its size from the work area (showEvent), whatever its parts would like.
    ana->setSizeConstraint(QLayout::SetNoConstraint);
    ana->addLayout(ust);
    ana->addWidget(ayirici, 1);
    ana->addLayout(alt);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    cariOzetiGoster = PopupMenu1->addAction(u"Cari Özeti Göster"_s);
    PopupMenu1->addSeparator();
    bakiyeleriniGoster = PopupMenu1->addAction(u"Bakiyelerini Göster"_s);
    PopupMenu1->addSeparator();
    alisSatisTablosu = PopupMenu1->addAction(u"Cari Alış Satış Tablosu (Satıcılı)"_s);
    topluAlacakVadeleri = PopupMenu1->addAction(u"Cari Toplu Alacak Vadeleri"_s);
    cxGrid1DBTableView1->setRowMenu(PopupMenu1);
    // The balances item is checked each time the menu opens, so clearing bakiyePenceresi after
    // construction still disables it.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] { bakiyeleriniGoster->setEnabled(bool(bakiyePenceresi)); });
    for (QAction *a : {cariOzetiGoster, bakiyeleriniGoster, alisSatisTablosu, topluAlacakVadeleri})
        connect(a, &QAction::triggered, this, [this, a] { raporMenusu(a); });

    connect(sBitBtn2, &QToolButton::clicked, this, &Tseccari::TumCarileriListele);
    const std::pair<QToolButton *, int> durumlar[] = {{sepettus, 1},          {alinditus, 2},     {onaylanditus, 3},
                                                      {goruldutus, 4},        {parcalihazirlandi, 5}, {hazirlanditus, 6},
                                                      {sevktus, 7}};
    for (const auto &[b, n] : durumlar)
        connect(b, &QToolButton::clicked, this, [this, n = n] { DurumListele(n); });
    connect(cxGrid1DBTableView1, &GridView::currentRowChanged, this, &Tseccari::cariBilgileriniYaz);
    // The row index sent by the signal is ignored; Sec reads the grid's current row itself.
    connect(cxGrid1DBTableView1, &GridView::rowDoubleClicked, this, [this] { Sec(); });
    connect(Button1, &QPushButton::clicked, this, &Tseccari::Sec);
    connect(Button2, &QPushButton::clicked, this, &Tseccari::Button2Click);
    NEdit1->setFocus();
}

Tseccari::~Tseccari() = default;

void Tseccari::showEvent(QShowEvent *event)
{
    // The work area less 50 pixels on every side.
    const QRect alan = (screen() ? screen() : QGuiApplication::primaryScreen())->availableGeometry();
    // For example, a work area of 1920×1040 at (0,0) gives a window at (50,50) of 1820×940.
    setGeometry(alan.x() + 50, alan.y() + 50, alan.width() - 100, alan.height() - 100);
    QDialog::showEvent(event);
    // Focus is set again after the base showEvent, so the search box has it once the window
    // appears.
    NEdit1->setFocus();
}

bool Tseccari::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == NEdit1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            CariAra();
            // Returning true consumes the key, so the Enter press goes no further than the search.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Tseccari::SepetSayisiYaz()
{
    qint32 sayi = 0;
    callRemoteOnce(*bag, *bilgim, [&](RemoteCall &call) { sayi = call.proxy().SepetSayisi(call.bilgi()); });
    // Any count below 1 leaves the button without text; for example 0 gives an empty label and 3
    // gives "3".
    sepettus->setText(sayi < 1 ? QString() : QString::number(sayi));
}

void Tseccari::TusSonuclari()
{
    TTusSonuclari sonuc;
    callRemoteOnce(*bag, *bilgim, [&](RemoteCall &call) {
        // The proxy owns what it returns: copied before it goes.
        if (const TTusSonuclari *r = call.proxy().TusSonuclariVer(call.bilgi()))
            sonuc.Kopyala(*r);
    });
    // When the proxy returns nothing, the counts come from a default-constructed TTusSonuclari.
    alinditus->setText(QString::number(sonuc.Alindi()));
    onaylanditus->setText(QString::number(sonuc.Onaylandi()));
    goruldutus->setText(QString::number(sonuc.Goruldu()));
    parcalihazirlandi->setText(QString::number(sonuc.ParcaliHazirlandi()));
    hazirlanditus->setText(QString::number(sonuc.Hazirlandi()));
    sevktus->setText(QString::number(sonuc.SevkEdildi()));
}

void Tseccari::listeyiDoldur(const std::function<void(MemTable &)> &getir)
{
    // A new list replaces the old one only once it has arrived whole; a failure leaves the
    // list as it was.
    MemTable yeni;
    // If getir throws, yeni is dropped here and CARILER and the grid stay as they were.
    getir(yeni);
    FloatAlanBicimle(yeni);
    cxGrid1DBTableView1->beginUpdate();
    // Detaching first keeps the grid from reading CARILER while it is being moved into.
    cxGrid1DBTableView1->detach();
    CARILER = std::move(yeni);
    cxGrid1DBTableView1->setTable(&CARILER);
    cxGrid1DBTableView1->endUpdate();
    cxGrid1DBTableView1->bestFit();
    if (CARILER.rowCount() > 0) {
        // The first row in the grid's shown order gets the focus, which need not be table row 0.
        const std::vector<int> satirlar = cxGrid1DBTableView1->shownTableRows();
        if (!satirlar.empty())
            cxGrid1DBTableView1->setCurrentRow(satirlar.front());
    }
    // Run even for an empty list: the current row is then out of range and the details box hides.
    cariBilgileriniYaz(cxGrid1DBTableView1->currentRow());
}

void Tseccari::CariAra()
{
    // Dotless ı becomes i before trimming; for example " kırmızı " is sent as "kirmizi". An empty
    // text is what TumCarileriListele relies on.
    const QString aranan = NEdit1->text().replace(u'ı', u'i').trimmed();
    // The lambdas capture by reference; both run before listeyiDoldur returns.
    listeyiDoldur([&](MemTable &yeni) {
        callRemoteOnce(*bag, *bilgim, [&](RemoteCall &call) {
            if (TableReader *r = call.proxy().CariAra(call.bilgi(), aranan))
                copyReaderToTable(*r, yeni);
        });
    });
    // The text is left selected, so the next typing replaces the previous search.
    NEdit1->selectAll();
    NEdit1->setFocus();
}

void Tseccari::TumCarileriListele()
{
    NEdit1->clear();
    CariAra();
}

void Tseccari::DurumListele(int n)
{
    listeyiDoldur([&](MemTable &yeni) {
        callRemoteOnce(*bag, *bilgim, [&](RemoteCall &call) {
            if (TableReader *r = call.proxy().CariSepetVer(call.bilgi(), n))
                copyReaderToTable(*r, yeni);
        });
    });
    // Only the cart list (1) sends focus back to the search box.
    if (n == 1) {
        NEdit1->selectAll();
        NEdit1->setFocus();
    }
}

QString Tseccari::seciliDeger(int row, const char *field) const
{
    const int c = CARILER.fieldIndex(QString::fromLatin1(field));
    // An empty string covers three cases alike: no row, a field the table lacks, and a null cell.
    if (row < 0 || c < 0 || CARILER.isNull(row, c))
        return {};
    return CARILER.asString(row, c);
}

void Tseccari::cariBilgileriniYaz(int row)
{
    // A negative row (no focus) or one past the end hides the box instead of showing stale values.
    if (row < 0 || row >= CARILER.rowCount()) {
        cariBilgileri->hide();
        return;
    }
    auto d = [this, row](const char *field) { return seciliDeger(row, field); };
    carikod->setText(d("CARIKOD"));
    cariadi->setText(d("CARIADI"));
    yetkili->setText(d("YETKILI"));
    ozelkod->setText(d("OZELKOD"));
    anagrup->setText(d("ANAGRUP"));
    altgrup->setText(d("ALTGRUP"));
    adres1->setText(d("ADRES1"));
    adres2->setText(d("ADRES2"));
    // The separator is always written, so a row with neither district nor city shows "/".
    ilce->setText(d("ILCE") + u'/' + d("IL"));
    vergi->setText(d("VERGIDAIRESI") + u'/' + d("VERGINO"));
    telefon1->setText(d("TEL1"));
    telefon2->setText(d("TEL2"));
    fax1->setText(d("FAX1"));
    fax2->setText(d("FAX2"));
    gsm->setText(d("GSM"));
    email->setText(d("EMAIL"));
    const int b = CARILER.fieldIndex(u"TLBAKIYE");
    // Without a TLBAKIYE column the balance reads as 0, followed by the DURUM text.
    const double tutar = b >= 0 ? CARILER.asDouble(row, b) : 0.0;
    bakiye->setText(formatNumber(tutar, kTutarBicimi) + u' ' + d("DURUM"));
    vade->setText(d("VADE"));
    indirim->setText(d("INDIRIM"));
    cariBilgileri->show();
}

int Tseccari::seciliCarino() const
{
    const int row = cxGrid1DBTableView1->currentRow();
    const int c = CARILER.fieldIndex(u"CARINO");
    if (row < 0 || c < 0)
        return 0;
    const qint64 carino = CARILER.asInt(row, c);
    // Only values from 1 to the 32-bit maximum pass. For example 0, −5 and 3000000000 all give 0,
    // which Sec and the reports treat as no account.
    return carino > 0 && carino <= std::numeric_limits<qint32>::max() ? int(carino) : 0;
}

void Tseccari::Sec()
{
    const int carino = seciliCarino();
    if (carino <= 0)
        return;
    const int row = cxGrid1DBTableView1->currentRow();
    // The caller's own session record is changed in place before the dialog closes with 1.
    bilgim->setCARINO(carino);
    bilgim->setcarikod(seciliDeger(row, "CARIKOD"));
    bilgim->setCariAdi(seciliDeger(row, "CARIADI"));
    done(1);
}

void Tseccari::reject()
{
    done(2);
}

void Tseccari::Button2Click()
{
    endProcess(0);
    // Reached only when the process did not end (an embedding test): nothing was picked.
    done(2);
}

QString Tseccari::raporDosyasi(int raporno, int carino)
{
    // The number is the sum: report 6 for account 100 and report 7 for account 99 share a file.
    return BelgelerKlasoruVer() + u"/rapor"_s + QString::number(qint64(raporno) + carino) + u".pdf"_s;
}

void Tseccari::raporMenusu(QAction *item)
{
    const int row = cxGrid1DBTableView1->currentRow();
    // The balances item is handled first and needs no dates.
    if (item == bakiyeleriniGoster) {
        BakiyeleriniGoster();
        return;
    }
    QDate t1, t2;
    // The bulk receivables report needs one date but no selected account.
    if (item == topluAlacakVadeleri) {
        if (tarihSor(this, false, t1, t2))
            TopluAlacakVadeleriAl(t1);
        return;
    }
    // The two per-account reports need a focused row whose CARINO is above 0. The date dialog is
    // not opened otherwise.
    if (row < 0 || seciliCarino() <= 0)
        return;
    const bool ikiTarih = item == alisSatisTablosu;
    if (!tarihSor(this, ikiTarih, t1, t2))
        return;
    if (ikiTarih)
        AlisSatisTablosuAl(t1, t2);
    else
        CariOzetiAl(t1);
}

void Tseccari::CariOzetiAl(QDate tarih)
{
    const int carino = seciliCarino();
    if (carino > 0)
        RaporIndir(6, carino, seciliDeger(cxGrid1DBTableView1->currentRow(), "SATICISI"), tarih, tarih);
}

void Tseccari::AlisSatisTablosuAl(QDate tarih1, QDate tarih2)
{
    const int carino = seciliCarino();
    if (carino > 0)
        RaporIndir(7, carino, seciliDeger(cxGrid1DBTableView1->currentRow(), "SATICISI"), tarih1, tarih2);
}

void Tseccari::TopluAlacakVadeleriAl(QDate tarih)
{
    // Account 0 gives the file "rapor6.pdf". The name sent is the user's own for kind 1 and "."
    // for any other kind.
    RaporIndir(6, 0, bilgim->MusteriTipi() == 1 ? bilgim->ADI() : u"."_s, tarih, tarih);
}

void Tseccari::RaporIndir(int raporno, int carino, const QString &saticiadi, QDate tarih1, QDate tarih2)
{
    const QString dosya = raporDosyasi(raporno, carino);
    // An old report of that name must not be shown as if it were the new one.
    QFile::remove(dosya);
    const qint32 idno = bilgim->Sirano();
    // A connection that cannot be opened raises to the caller; what fails after that is silent.
    callRemoteOnce(*bag, *bilgim, [&](RemoteCall &call) {
        try {
            qint64 size = 0;
            QIODevice *akis = call.proxy().RaporGetir(raporno, raporno, idno, carino, saticiadi, dateToDayNumber(tarih1),
                                                      dateToDayNumber(tarih2), size);
            // A reported size of 0 writes no file, so the existence check below finds nothing and
            // no viewer opens.
            if (size != 0)
                storeStreamedDocument(dosya, akis, size);
        } catch (...) {
            // A report that did not arrive whole is simply not there.
        }
    });
    // The viewer opens only when a file of that name exists now (the old one was removed above)
    // and an opener is set.
    if (QFileInfo::exists(dosya) && belgeAcici)
        belgeAcici(dosya);
}

void Tseccari::BakiyeleriniGoster()
{
    const int row = cxGrid1DBTableView1->currentRow();
    const int c = CARILER.fieldIndex(u"CARINO");
    if (row < 0 || c < 0 || !bakiyePenceresi)
        return;
    // The copy carries the focused CARINO, so bilgim keeps its own account; the copy exists only
    // until the callback returns.
    TSonucBilgisi kopya;
    kopya.Kopyala(*bilgim);
    kopya.setCARINO(qint32(CARILER.asInt(row, c)));
    bakiyePenceresi(this, *bag, kopya);
}

} // namespace vexor
