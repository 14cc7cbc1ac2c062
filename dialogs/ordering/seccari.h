#pragma once

#include "belgedosyasi.h"

#include "common/memtable.h"

#include <QDate>
#include <QDialog>

#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace vexor {

class Connection;
class GridView;
class TSonucBilgisi;

// Opens the order balances of one account ("Bakiyelerini Göster"): maximised and modal over
// `owner`, on `bag`, for `bilgi`, a copy of the session record that names the account.
using BakiyePenceresi = std::function<void(QWidget *owner, Connection &bag, TSonucBilgisi &bilgi)>;

// The balances window Tbakiyesiparisler as the customer selection opens it: its column rules
// for the kind of user, the balances loaded, maximised and modal.
void bakiyeleriGoster(QWidget *owner, Connection &bag, TSonucBilgisi &bilgi);

// "Cari Seçimi": a sales representative (kinds 1 and 2) finds the account to work for, by
// search text or by order status, sees its details, opens its balances and downloads three
// server-made reports. Picking an account writes CARINO, carikod and CariAdi into `bilgim`
// itself and closes with 1; closing by the frame gives 2 and changes nothing; "Vazgeç" ends
// the program.
//
// Everything runs on the UI thread: each remote call opens `bag` once (no retries), and a
// failure reaches the caller (the general error report), leaving the list as it was.
class Tseccari : public QDialog
{
    Q_OBJECT

public:
    explicit Tseccari(QWidget *owner = nullptr);
    ~Tseccari() override;

    // Set by the caller before the preparation calls; the record is the caller's own.
    Connection *bag = nullptr;
    TSonucBilgisi *bilgim = nullptr;
    // Shows a downloaded report.
    DocumentOpener belgeAcici = openWithDesktop;
    // "Bakiyelerini Göster"; the item is disabled while this is empty.
    BakiyePenceresi bakiyePenceresi = bakiyeleriGoster;

    // Preparation, before showing: the cart button's count (empty below 1) and the counts of
    // the order-status buttons. Failures raise.
    void SepetSayisiYaz();
    void TusSonuclari();

    // The account search with the text of NEdit1 (Enter in NEdit1).
    void CariAra();
    // "Tüm Carileri Listeler": the search with an empty text.
    void TumCarileriListele();
    // The list of a status button: 1 cart, 2 received, 3 approved, 4 seen, 5 prepared in part,
    // 6 prepared, 7 shipped.
    void DurumListele(int n);
    // "Seç" and the double click: picks the focused account when its CARINO is above 0.
    void Sec();

    // The reports of the context menu, after the dates were chosen.
    void CariOzetiAl(QDate tarih);
    void AlisSatisTablosuAl(QDate tarih1, QDate tarih2);
    void TopluAlacakVadeleriAl(QDate tarih);
    // "Bakiyelerini Göster" for the focused row.
    void BakiyeleriniGoster();

    // The file a report goes to: the documents folder + "/rapor" + (raporno + carino) + ".pdf".
    static QString raporDosyasi(int raporno, int carino);

    // Closing by the frame (or Escape): 2, nothing picked.
    void reject() override;

    MemTable CARILER;

    QToolButton *sBitBtn2 = nullptr;           // "Tüm Carileri Listeler"
    QToolButton *sepettus = nullptr;
    QToolButton *alinditus = nullptr;
    QToolButton *onaylanditus = nullptr;
    QToolButton *goruldutus = nullptr;
    QToolButton *parcalihazirlandi = nullptr;
    QToolButton *hazirlanditus = nullptr;
    QToolButton *sevktus = nullptr;
    QLineEdit *NEdit1 = nullptr;
    GridView *cxGrid1DBTableView1 = nullptr;
    QGroupBox *cariBilgileri = nullptr;        // "Cari Bilgileri"
    QLabel *carikod = nullptr;
    QLabel *cariadi = nullptr;
    QLabel *yetkili = nullptr;
    QLabel *ozelkod = nullptr;
    QLabel *anagrup = nullptr;
    QLabel *altgrup = nullptr;
    QLabel *adres1 = nullptr;
    QLabel *adres2 = nullptr;
    QLabel *ilce = nullptr;
    QLabel *vergi = nullptr;
    QLabel *telefon1 = nullptr;
    QLabel *telefon2 = nullptr;
    QLabel *fax1 = nullptr;
    QLabel *fax2 = nullptr;
    QLabel *gsm = nullptr;
    QLabel *email = nullptr;
    QLabel *indirim = nullptr;
    QLabel *vade = nullptr;
    QLabel *bakiye = nullptr;
    QPushButton *Button1 = nullptr;            // "Seç"
    QPushButton *Button2 = nullptr;            // "Vazgeç"
    QMenu *PopupMenu1 = nullptr;
    QAction *cariOzetiGoster = nullptr;        // "Cari Özeti Göster"
    QAction *bakiyeleriniGoster = nullptr;     // "Bakiyelerini Göster"
    QAction *alisSatisTablosu = nullptr;       // "Cari Alış Satış Tablosu (Satıcılı)"
    QAction *topluAlacakVadeleri = nullptr;    // "Cari Toplu Alacak Vadeleri"

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Button2Click();
    void listeyiDoldur(const std::function<void(MemTable &)> &getir);
    void cariBilgileriniYaz(int row);
    // The focused row's CARINO when it is above 0, else 0.
    int seciliCarino() const;
    QString seciliDeger(int row, const char *field) const;
    void raporMenusu(QAction *item);
    void RaporIndir(int raporno, int carino, const QString &saticiadi, QDate tarih1, QDate tarih2);
};

} // namespace vexor
