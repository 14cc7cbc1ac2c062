/*
 * Builds the common document window from top to bottom: a header area, the grid, a bottom area and
 * the button row. The buttons run their handlers through raporlayarak. Loading goes from
 * tabloYukle into tabloyuDegistir, which hands the replaced table to the grid. SiparisDipAlani
 * builds the totals and notes groups into a bottom area and is then filled by toplamlariYaz and
 * dipYaz.
 */
#include "belgepenceresi.h"

#include "common/errorreport.h"
#include "server/baglantiu.h"
#include "server/remotecall.h"
#include "server/tablecodec.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace vexor {

using namespace Qt::StringLiterals;

void raporlayarak(const std::function<void()> &islem)
{
    try {
        // Any exception, of whatever type, is caught here and handed on as std::current_exception,
        // so none leaves the handler.
        islem();
    } catch (...) {
        reportUnhandledException(std::current_exception());
    }
}

TBelgePenceresi::TBelgePenceresi(const QString &baslik, const GridColumns &kolonlar, QWidget *owner)
    : QDialog(owner)
{
    setWindowTitle(baslik);
    // The layout is installed on the dialog at once, so the widgets added to it belong to the
    // dialog.
    auto *layout = new QVBoxLayout(this);
    // Added while still empty, so the areas keep their place above the grid whatever a derived
    // window puts in them later.
    ustAlan = new QVBoxLayout;
    layout->addLayout(ustAlan);

    m_grid = new GridView(kolonlar, this);
    m_grid->setObjectName(u"cxGrid1"_s);
    m_grid->setIncrementalSearchEnabled(true);
    m_grid->setFooterVisible(true);
    m_grid->setHeaderFiltersEnabled(true);
    m_grid->setCustomisationEnabled(true);
    m_grid->setRowHeight(40);
    m_grid->setHeaderHeight(40);
    // Stretch factor 1 gives the grid all the spare height.
    layout->addWidget(m_grid, 1);

    altAlan = new QVBoxLayout;
    layout->addLayout(altAlan);

    tusSirasi = new QHBoxLayout;
    // The leading stretch pushes the buttons to the right edge.
    tusSirasi->addStretch(1);
    excelTusu = new QPushButton(u"Excel Kaydet"_s, this);
    kapatTusu = new QPushButton(u"Kapat"_s, this);
    for (QPushButton *t : {excelTusu, kapatTusu}) {
        // Turning auto-default off keeps Enter in the window from pressing "Excel Kaydet" or
        // "Kapat".
        t->setAutoDefault(false);
        t->setMinimumWidth(120);
        tusSirasi->addWidget(t);
    }
    layout->addLayout(tusSirasi);

    connect(kapatTusu, &QPushButton::clicked, this, &QDialog::close);
    // The export runs through raporlayarak, so an exception from it reaches the general error
    // report.
    connect(excelTusu, &QPushButton::clicked, this, [this] { raporlayarak([this] { excelKaydet(); }); });
}

void TBelgePenceresi::excelKaydet()
{
    m_grid->excelKaydet();
}

bool TBelgePenceresi::tabloYukle(Connection &baglanti, const TSonucBilgisi &bilgi, MemTable &tablo,
                                 const std::function<TableReader *(RemoteCall &call)> &cagri)
{
    MemTable yeni;
    // Rows are copied into `yeni` inside the call. If `cagri` returns null and the call succeeds,
    // the still empty `yeni` replaces `tablo`.
    const RemoteOutcome sonuc = callRemote(baglanti, bilgi, 1, [&](RemoteCall &call) {
        if (TableReader *satirlar = cagri(call))
            copyReaderToTable(*satirlar, yeni);
    });
    if (!sonuc.ok()) {
        sonuc.report();
        return false;
    }
    tabloyuDegistir(tablo, std::move(yeni));
    return true;
}

void TBelgePenceresi::tabloyuDegistir(MemTable &tablo, MemTable yeni)
{
    m_grid->beginUpdate();
    // The grid lets go of the old table before `tablo` is overwritten, and is then given its
    // address again. `tablo` must therefore outlive the grid's use of it.
    m_grid->detach();
    FloatAlanBicimle(yeni);
    tablo = std::move(yeni);
    m_grid->setTable(&tablo);
    m_grid->endUpdate();
}

void TBelgePenceresi::yerlestir(int sol, int ust, int genislikPayi, int yukseklikPayi)
{
    const QScreen *s = screen();
    // A window that is not on a screen yet keeps its geometry.
    if (!s)
        return;
    setGeometry(pencereAlani(s->geometry(), geometry(), sol, ust, genislikPayi, yukseklikPayi));
}

QLabel *degerEtiketi(QFormLayout *form, const QString &baslik, const QString &ad)
{
    auto *l = new QLabel(form->parentWidget());
    l->setObjectName(ad);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setMinimumWidth(120);
    form->addRow(baslik, l);
    return l;
}

void toplamSatirlariKur(QFormLayout *form, QLabel *&aratoplaml, QLabel *&indiriml, QLabel *&nettutarl, QLabel *&vergil,
                        QLabel *&geneltoplaml)
{
    aratoplaml = degerEtiketi(form, u"Toplam:"_s, u"aratoplaml"_s);
    indiriml = degerEtiketi(form, u"İndirim Toplam:"_s, u"indiriml"_s);
    nettutarl = degerEtiketi(form, u"Ara Toplam:"_s, u"nettutarl"_s);
    vergil = degerEtiketi(form, u"Vergi:"_s, u"vergil"_s);
    geneltoplaml = degerEtiketi(form, u"Genel Toplam:"_s, u"geneltoplaml"_s);
    // Only the grand total is bold, through a copy of its own font.
    QFont kalin = geneltoplaml->font();
    kalin.setBold(true);
    geneltoplaml->setFont(kalin);
}

void SiparisDipAlani::kur(QBoxLayout *alan, QWidget *parent)
{
    auto *satir = new QHBoxLayout;
    auto *tutar = new QGroupBox(u"Tutar"_s, parent);
    auto *tutarFormu = new QFormLayout(tutar);
    toplamSatirlariKur(tutarFormu, aratoplaml, indiriml, nettutarl, vergil, geneltoplaml);
    satir->addWidget(tutar);

    auto *bilgiler = new QGroupBox(u"Sipariş Bilgileri"_s, parent);
    auto *bilgiFormu = new QFormLayout(bilgiler);
    _sipdurun = degerEtiketi(bilgiFormu, u"Sipariş Durumu:"_s, u"_sipdurun"_s);
    _teslimcinsi = degerEtiketi(bilgiFormu, u"Teslim Cinsi:"_s, u"_teslimcinsi"_s);
    _kargocinsi = degerEtiketi(bilgiFormu, u"Kargo Cinsi:"_s, u"_kargocinsi"_s);
    _kargo = degerEtiketi(bilgiFormu, u"Kargo:"_s, u"_kargo"_s);
    _veren = degerEtiketi(bilgiFormu, u"Veren:"_s, u"_veren"_s);
    // Unlike the right-aligned amounts, these text labels are left-aligned.
    for (QLabel *l : {_sipdurun, _teslimcinsi, _kargocinsi, _kargo, _veren})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    satir->addWidget(bilgiler);

    auto notKutusu = [&](const QString &baslik, const QString &ad) {
        auto *kutu = new QGroupBox(baslik, parent);
        auto *l = new QVBoxLayout(kutu);
        auto *memo = new QPlainTextEdit(kutu);
        memo->setObjectName(ad);
        memo->setReadOnly(true);
        l->addWidget(memo);
        // Each note box gets stretch 1, so the two notes share the width left by the two groups.
        satir->addWidget(kutu, 1);
        return memo;
    };
    _sizin = notKutusu(u"Mesajınız:"_s, u"_sizin"_s);
    _bizim = notKutusu(u"Siparişi Alanın Notu:"_s, u"_bizim"_s);
    // The row goes into `alan` only after all four boxes are in it.
    alan->addLayout(satir);
}

void SiparisDipAlani::toplamlariYaz(const ToplamYazilari &t)
{
    aratoplaml->setText(t.toplam);
    indiriml->setText(t.indirim);
    nettutarl->setText(t.net);
    vergil->setText(t.vergi);
    geneltoplaml->setText(t.genel);
}

void SiparisDipAlani::dipYaz(const TSiparisDipAyrinti &dip, bool saticiNotuyla)
{
    _sipdurun->setText(dip.Durumu());
    _teslimcinsi->setText(dip.TeslimCinsi());
    _kargocinsi->setText(dip.KargoCinsi());
    _kargo->setText(dip.Kargo());
    _veren->setText(dip.Veren());
    _sizin->setPlainText(dip.SizinMesaj());
    // Without `saticiNotuyla` only BizimMesaj is shown, and the seller's note is left out.
    _bizim->setPlainText(saticiNotuyla ? alaninNotu(dip.BizimMesaj(), dip.SaticiNotu()) : dip.BizimMesaj());
}

} // namespace vexor
