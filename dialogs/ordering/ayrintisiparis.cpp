/*
 * Builds the order detail window. The constructor sets up the shared footer area and weight-based
 * column widths; SepetHesapla then shows `sepet`, its computed totals and the footer from `asagi`.
 */
#include "ayrintisiparis.h"

#include "server/baglantiu.h"

#include <QVBoxLayout>

namespace vexor {

using namespace Qt::StringLiterals;

Tayrinti_siparis::Tayrinti_siparis(QWidget *owner)
    : TBelgePenceresi(u"Sipariş Ayrıntısı"_s, siparisAyrintiKolonlari(), owner)
    , asagi(std::make_unique<TSiparisDipAyrinti>())
{
    kur(altAlan, this);
    Button1 = kapatTusu;
    Button2 = excelTusu;
    // The order's columns always share the grid's width by their weights.
    grid()->setWidthRule(GridView::weightsRule());
}

Tayrinti_siparis::~Tayrinti_siparis() = default;

void Tayrinti_siparis::SepetHesapla()
{
    grid()->beginUpdate();
    grid()->setTable(&sepet);
    // The totals are computed from the table just handed to the grid.
    const SiparisToplamlari toplam = siparisToplamlari(sepet);
    grid()->endUpdate();
    toplamlariYaz(siparisToplamYazilari(toplam));
    dipYaz(*asagi, true);
    yerlestir(50, -1, 100, 150);
}

} // namespace vexor
