/*
 * Sets up the order-lines window. TumSiparisleriGoster gives it the session record, the stock
 * number and a cloned connection, then applies the column rules for the user's customer type. It
 * loads the lines with Getir, and only when that succeeds does it place the window and run it
 * modally. Getir passes tabloYukle a call that asks TumSiparislerVer for the account number and
 * the stock number.
 */
#include "tumsiparisler.h"

#include "proxim.h"
#include "server/baglantiu.h"
#include "server/connection.h"
#include "server/tablecodec.h"
#include "server/remotecall.h"

#include <QPushButton>

namespace vexor {

using namespace Qt::StringLiterals;

Ttumsiparisler::Ttumsiparisler(QWidget *owner)
    : TBelgePenceresi(u"Sipariş Hareketleri"_s, tumSiparisKolonlari(), owner)
{
    // The base window's close and Excel buttons are also exposed under the names callers use.
    Button1 = kapatTusu;
    Button2 = excelTusu;
    // The lines share the grid's width by their weights.
    grid()->setWidthRule(GridView::weightsRule());
}

Ttumsiparisler::~Ttumsiparisler() = default;

bool Ttumsiparisler::Getir()
{
    // Without a session record or a connection, nothing is loaded and false tells the caller to
    // show nothing.
    if (!bagim || !bilgi)
        return false;
    const qint32 carino = bilgi->CARINO();
    return tabloYukle(*bagim, *bilgi, bakiyesepet,
                      [&](RemoteCall &call) { return call.proxy().TumSiparislerVer(carino, stokno); });
}

void Ttumsiparisler::Goster()
{
    yerlestir(50, 50, 100, 150);
}

void tumSiparisKolonKurallari(Ttumsiparisler &pencere, int musteriTipi)
{
    GridView *g = pencere.grid();
    // Types 1 and 2 see ELDEKI and may choose it. Type 3 loses DURUM both from view and from the
    // offer. Any other type keeps the columns as declared.
    if (musteriTipi == 1 || musteriTipi == 2) {
        g->setColumnShown(u"ELDEKI", true);
        g->setColumnOffered(u"ELDEKI", true);
    }
    if (musteriTipi == 3) {
        g->setColumnShown(u"DURUM", false);
        g->setColumnOffered(u"DURUM", false);
    }
}

void TumSiparisleriGoster(QWidget *owner, const Connection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno)
{
    Ttumsiparisler pencere(owner);
    pencere.bilgi = &sbilgi;
    pencere.stokno = stokno;
    // The window works on its own clone, so the caller's connection is not opened or closed by the
    // load.
    pencere.bagim = bagc.clone();
    tumSiparisKolonKurallari(pencere, sbilgi.MusteriTipi());
    if (!pencere.Getir())
        return;
    pencere.Goster();
    pencere.exec();
}

} // namespace vexor
