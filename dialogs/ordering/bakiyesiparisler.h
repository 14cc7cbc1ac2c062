#pragma once

#include "belgepenceresi.h"

#include <memory>

class QAction;
class QMenu;

namespace vexor {

class Connection;
class TSiparisDipAyrinti;
class TSonucBilgisi;

// "Bakiye Siparişler": the open balances of one account with their totals and, for the focused
// line, the details of its order; from the context menu a balance is given up, changed, or
// (when the caller shows "Fiyat Değiştir") repriced. Every change is one remote call, after
// which the list is loaded again. Everything runs on the UI thread.
//
// The caller sets `bagim` and `bilgi`, the columns and the menu for its kind of user, calls
// BakiyeAlalim, and either shows the window modally (after Goster, maybe) or embeds it with
// sekmeyeYerlestir.
class Tbakiyesiparisler : public TBelgePenceresi, public SiparisDipAlani
{
    Q_OBJECT

public:
    explicit Tbakiyesiparisler(QWidget *owner = nullptr);
    ~Tbakiyesiparisler() override;

    Connection *bagim = nullptr;           // not owned
    const TSonucBilgisi *bilgi = nullptr;  // `CARINO` names the account; not owned
    const std::unique_ptr<TSiparisDipAyrinti> asagi;
    MemTable bakiyesepet;

    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"
    QMenu *PopupMenu1 = nullptr;
    QAction *B1 = nullptr;  // "Bakiyeyi Sil"
    QAction *B2 = nullptr;  // "Bakiye Değiştir"
    QAction *F1 = nullptr;  // "Fiyat Değiştir", hidden unless the caller shows it
    QWidget *durumLejanti = nullptr;

    // Loads the balances of `bilgi`'s account with BakiyelerVer2 on `bagim` (the guarded load),
    // then writes the totals and the order texts of `asagi`. False when nothing was loaded: the
    // connection message or the general error report has said why, and the list is unchanged.
    bool BakiyeAlalim();
    // Left 50, the screen's width less 100 and height less 150.
    void Goster();
    // Embeds the window in a tab page: no border, "Kapat" hidden, filling the page and
    // following its size; shown without modality.
    void sekmeyeYerlestir(QWidget *sekme);

    // The order details of a balance row (`SiparisAytintisiDip` of its `IDNO`) into `asagi` and
    // the seven texts.
    void SiparisDetayiAl(int row);
    // The width rule for a screen that wide: proportional above 1152 pixels, best fit otherwise.
    void kolonGenislikleri(int ekranGenisligi);

    // The context menu's commands on the focused row (nothing without one).
    void B1Click();
    void B2Click();
    void F1Click();

    // Which kind of user decides what "Elimizde" shows in "Bakiye Değiştir" (hidden for 0).
    int musteriTipi() const;
};

// Who opens the balances window: the main window as a modal window or in its "Bakiyeler" tab,
// or the customer selection of a representative.
enum class BakiyeCagirani { AnaPencere, Sekme, CariSecimi };

// Column and menu rules of the balances window as its callers apply them (shown columns are
// offered in the customisation, hidden ones withdrawn).
void bakiyeKolonKurallari(Tbakiyesiparisler &pencere, int musteriTipi, BakiyeCagirani cagirani);

} // namespace vexor
