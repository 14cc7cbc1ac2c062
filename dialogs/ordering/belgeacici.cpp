/*
 * Opens the detail windows for an order, an invoice and a collection. Each Hazirla function
 * creates the window, fills its tables over the connection and lets the window lay itself out. The
 * matching Goster function runs it modally and frees it when the unique_ptr goes out of scope.
 * Table loads go through tabloAl, so a failed load leaves the table empty, and when the server is
 * unreachable the window's next call is skipped.
 */
#include "belgeacici.h"

#include "ayrintifatura.h"
#include "ayrintisiparis.h"
#include "ayrintitahsilat.h"

#include "proxim.h"
#include "server/baglantiu.h"
#include "server/remotecall.h"
#include "server/tablecodec.h"

#include <QPushButton>

#include <functional>

namespace vexor {

namespace {

// One table result into `tablo`, float display format applied. Whatever fails leaves the
// table as it was (empty for a new window); a raised error goes to the general error report.
// Whether the server could be reached: a window's next load is skipped when it could not, so
// that opening the window says so once.
bool tabloAl(Connection &bagc, const TSonucBilgisi &sbilgi, MemTable &tablo,
             const std::function<TableReader *(TServerMethods1Client &proxy)> &cagri)
{
    // The result is built in a local table and moved in only on success, so a partly copied result
    // never reaches the window.
    MemTable yeni;
    const RemoteOutcome sonuc = callRemote(bagc, sbilgi, 1, [&](RemoteCall &call) {
        if (TableReader *satirlar = cagri(call.proxy()))
            copyReaderToTable(*satirlar, yeni);
    });
    if (!sonuc.ok()) {
        sonuc.report();
        // Any failure other than an unreachable server still returns true, so the next load is
        // tried.
        return !sonuc.serverUnreachable();
    }
    FloatAlanBicimle(yeni);
    tablo = std::move(yeni);
    return true;
}

} // namespace

std::unique_ptr<Tayrinti_siparis> SiparisAyrintisiHazirla(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi,
                                                          qint32 idno)
{
    auto pencere = std::make_unique<Tayrinti_siparis>(owner);
    const qint32 carino = sbilgi.CARINO();
    // The footer is asked for only when the server was reachable; the window is laid out either
    // way.
    if (tabloAl(bagc, sbilgi, pencere->sepet, [&](TServerMethods1Client &p) { return p.SiparisAyrintisi2(carino, idno); })) {
        const RemoteOutcome dip = callRemote(bagc, sbilgi, 1, [&](RemoteCall &call) {
            if (const TSiparisDipAyrinti *kayit = call.proxy().SiparisAytintisiDip(0, idno))
                pencere->asagi->Kopyala(*kayit);
        });
        dip.report();
    }
    pencere->SepetHesapla();
    return pencere;
}

void SiparisAyrintisiGoster(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi, qint32 idno)
{
    // The temporary window is freed as soon as exec returns.
    SiparisAyrintisiHazirla(owner, bagc, sbilgi, idno)->exec();
}

std::unique_ptr<Tayrinti_fatura> FaturaAyrintisiHazirla(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi,
                                                        qint32 idno)
{
    auto pencere = std::make_unique<Tayrinti_fatura>(owner);
    const qint32 carino = sbilgi.CARINO();
    // The totals row is loaded only when the server was reachable for the lines.
    if (tabloAl(bagc, sbilgi, pencere->fatura, [&](TServerMethods1Client &p) { return p.FaturaGetir(carino, idno); }))
        tabloAl(bagc, sbilgi, pencere->alt, [&](TServerMethods1Client &p) { return p.FaturaAltGetir(idno); });
    pencere->EnIyile();
    return pencere;
}

void FaturaAyrintisiGoster(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi, qint32 idno)
{
    FaturaAyrintisiHazirla(owner, bagc, sbilgi, idno)->exec();
}

std::unique_ptr<Tayrinti_tahsilat> TahsilatAyrintisiHazirla(QWidget *owner, Connection &bagc,
                                                            const TSonucBilgisi &sbilgi, qint32 idno)
{
    auto pencere = std::make_unique<Tayrinti_tahsilat>(owner);
    MemTable tah;
    qint32 sirano = 0;
    // The lines and the payment number come in one call, so both are kept, or on failure neither
    // is: the table stays empty and sirano is reset to 0.
    const RemoteOutcome sonuc = callRemote(bagc, sbilgi, 1, [&](RemoteCall &call) {
        if (TableReader *satirlar = call.proxy().Tahsilat(idno))
            copyReaderToTable(*satirlar, tah);
        sirano = call.proxy().SanalposSiranoVer(idno);
    });
    if (sonuc.ok()) {
        pencere->TAH = std::move(tah);
    } else {
        sonuc.report();
        sirano = 0;
    }
    pencere->EnIyile();
    // PDF Al is offered only for a positive payment number; 0 from a failed call keeps it hidden.
    pencere->belgeyaz->setVisible(sirano > 0);
    // The window keeps a plain pointer to the connection, so the connection must outlive the
    // window.
    pencere->con = &bagc;
    pencere->sirano = sirano;
    return pencere;
}

void TahsilatAyrintisiGoster(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi, qint32 idno)
{
    TahsilatAyrintisiHazirla(owner, bagc, sbilgi, idno)->exec();
}

} // namespace vexor
