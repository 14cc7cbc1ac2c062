#pragma once

#include "belgepenceresi.h"

#include <memory>

namespace vexor {

class Connection;
class TSonucBilgisi;

// "Sipariş Hareketleri": every order line of the account, or of one stock. The caller sets
// `bilgi`, `stokno` and `bagim`, decides on `ELDEKI` and `DURUM`, calls Getir and Goster, shows
// the window modally and frees it.
class Ttumsiparisler : public TBelgePenceresi
{
    Q_OBJECT

public:
    explicit Ttumsiparisler(QWidget *owner = nullptr);
    ~Ttumsiparisler() override;

    MemTable bakiyesepet;
    const TSonucBilgisi *bilgi = nullptr;  // the caller's session record, not copied
    qint32 stokno = 0;                      // 0: every stock
    std::unique_ptr<Connection> bagim;      // a clone of the shared connection, the window's own

    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"

    // Opens `bagim`, loads `bakiyesepet` with TumSiparislerVer for the account of `bilgi` and
    // `stokno`, closes `bagim` (the guarded load). False when nothing was loaded: the connection
    // message or the general error report has said why.
    bool Getir();
    // Left 50, top 50, the screen's width less 100 and height less 150.
    void Goster();
};

// The all-orders window as the main window opens it ("Tüm Siparişler" with stock 0,
// "Siparişleri Göster" with the stock's number): a clone of `bagc`, the session record, the
// columns of the kind of user (`ELDEKI` for 1 and 2, no `DURUM` for 3), loaded, placed and
// shown modally. A failing load shows nothing more than why it failed.
void TumSiparisleriGoster(QWidget *owner, const Connection &bagc, const TSonucBilgisi &sbilgi, qint32 stokno);

// The column rules of the all-orders window for a kind of user.
void tumSiparisKolonKurallari(Ttumsiparisler &pencere, int musteriTipi);

} // namespace vexor
