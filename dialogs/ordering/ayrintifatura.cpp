/*
 * Builds the invoice detail window on TBelgePenceresi. The constructor adds a box of header value
 * labels and a box of totals to ustAlan. After the caller has loaded `fatura` and `alt`, EnIyile
 * fills the grid, the totals and the header from them, then sizes the window.
 */
#include "ayrintifatura.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>

namespace vexor {

using namespace Qt::StringLiterals;

Tayrinti_fatura::Tayrinti_fatura(QWidget *owner)
    : TBelgePenceresi(u"Evrak Ayrıntısı"_s, faturaKolonlari(), owner)
{
    // Header box on the left and totals box on the right, with a stretch between them that pushes
    // them apart.
    auto *satir = new QHBoxLayout;
    auto *bilgiler = new QGroupBox(u"Evrak Bilgileri"_s, this);
    auto *form = new QFormLayout(bilgiler);
    _evrakcinsi = degerEtiketi(form, u"Evrak Cinsi:"_s, u"_evrakcinsi"_s);
    _saticiadi = degerEtiketi(form, u"Temsilci:"_s, u"_saticiadi"_s);
    _tarih = degerEtiketi(form, u"Tarih:"_s, u"_tarih"_s);
    _evrakno = degerEtiketi(form, u"Evrak No:"_s, u"_evrakno"_s);
    _vadegun = degerEtiketi(form, u"Vade (Gün):"_s, u"_vadegun"_s);
    for (QLabel *l : {_evrakcinsi, _saticiadi, _tarih, _evrakno, _vadegun})
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    satir->addWidget(bilgiler);
    satir->addStretch(1);
    auto *toplamlar = new QGroupBox(this);
    toplamSatirlariKur(new QFormLayout(toplamlar), aratoplaml, indiriml, nettutarl, vergil, geneltoplaml);
    satir->addWidget(toplamlar);
    ustAlan->addLayout(satir);

    // Kapat and Button2 are the base window's close and Excel buttons under this class's names; no
    // new buttons are made.
    Kapat = kapatTusu;
    Button2 = excelTusu;
    // Whenever the rule applies, every column is fitted to its content.
    grid()->setWidthRule([](GridView &g) { g.bestFit(); });
}

void Tayrinti_fatura::EnIyile()
{
    // The format comes before the fit, so the widths hold the amounts as they are shown.
    FloatAlanBicimle(fatura);
    grid()->setTable(&fatura);
    grid()->bestFit();

    // The totals come from the `alt` row as issued; nothing is recomputed from the lines.
    const ToplamYazilari t = faturaToplamYazilari(alt);
    aratoplaml->setText(t.toplam);
    indiriml->setText(t.indirim);
    nettutarl->setText(t.net);
    vergil->setText(t.vergi);
    geneltoplaml->setText(t.genel);

    // The header fields come from the first line only. An inactive table, a missing column or an
    // empty table leaves that label empty.
    auto ilkSatir = [this](QStringView alan) {
        const int c = fatura.isActive() ? fatura.fieldIndex(alan) : -1;
        return c >= 0 && fatura.rowCount() > 0 ? fatura.displayText(0, c) : QString();
    };
    _tarih->setText(ilkSatir(u"STOKHAR_HAREKETTARIHI"));
    _evrakcinsi->setText(ilkSatir(u"STOKHAR_HAREKETTIPI2"));
    _saticiadi->setText(ilkSatir(u"SATICIADI"));
    _evrakno->setText(ilkSatir(u"EVRAKNO"));
    _vadegun->setText(ilkSatir(u"STOKHAR_VADE"));

    yerlestir(40, -1, 80, 150);
}

} // namespace vexor
