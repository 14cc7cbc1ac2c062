#pragma once

#include "belgehesap.h"
#include "belgekolonlari.h"

#include "common/memtable.h"
#include "platform/grid/gridview.h"

#include <QDialog>

#include <functional>

class QBoxLayout;
class QFormLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace vexor {

class Connection;
class RemoteCall;
class TableReader;
class TSiparisDipAyrinti;
class TSonucBilgisi;

// Runs a window's event handler; an exception that leaves it goes to the general error report
// (a menu item or button triggered by code has no event loop around it that would catch it).
void raporlayarak(const std::function<void()> &islem);

// What every document window is, and the balances window too: a caption, an optional area of
// header labels above the grid, the declared lines grid (read-only, incremental search, footer,
// header filters, column customisation, rows and header 40 pixels high), an area under it for
// totals and notes, and a row of buttons with "Excel Kaydet" and "Kapat" at its right end.
// Windows derive from it and add their own labels, public fields and preparation operations.
class TBelgePenceresi : public QDialog
{
    Q_OBJECT

public:
    GridView *grid() const { return m_grid; }

    // "Excel Kaydet": the grid as a spreadsheet, through the grid's export.
    void excelKaydet();

protected:
    TBelgePenceresi(const QString &baslik, const GridColumns &kolonlar, QWidget *owner);

    // The guarded load: one operation on `baglanti` (the connection message when it cannot be
    // opened) whose `cagri` returns a table result; its rows go into a fresh table. Only when
    // everything arrived does that table, with the float display format, replace `tablo` and
    // show in the grid; otherwise `tablo` and the grid stay as they were and a raised error goes
    // to the general error report. True when the rows were replaced.
    bool tabloYukle(Connection &baglanti, const TSonucBilgisi &bilgi, MemTable &tablo,
                    const std::function<TableReader *(RemoteCall &call)> &cagri);
    // Replaces `tablo` with `yeni` (float display format applied) and shows it, the grid being
    // detached while the table changes.
    void tabloyuDegistir(MemTable &tablo, MemTable yeni);

    // Puts the window on its screen (see pencereAlani).
    void yerlestir(int sol, int ust, int genislikPayi, int yukseklikPayi);

    QVBoxLayout *ustAlan = nullptr;   // above the grid
    QVBoxLayout *altAlan = nullptr;   // between the grid and the buttons
    QHBoxLayout *tusSirasi = nullptr; // the buttons; "Excel Kaydet" and "Kapat" are its last
    QPushButton *kapatTusu = nullptr;
    QPushButton *excelTusu = nullptr;

private:
    GridView *m_grid = nullptr;
};

// A value label beside its caption in a form, right-aligned, showing plain text.
QLabel *degerEtiketi(QFormLayout *form, const QString &baslik, const QString &ad);

// The bottom area of the order and balances windows: group "Tutar" with the five totals,
// group "Sipariş Bilgileri" with the order's texts, and the two notes side by side.
struct SiparisDipAlani
{
    QLabel *aratoplaml = nullptr;   // "Toplam:"
    QLabel *indiriml = nullptr;     // "İndirim Toplam:"
    QLabel *nettutarl = nullptr;    // "Ara Toplam:"
    QLabel *vergil = nullptr;       // "Vergi:"
    QLabel *geneltoplaml = nullptr; // "Genel Toplam:"
    QLabel *_sipdurun = nullptr;    // "Sipariş Durumu:"
    QLabel *_teslimcinsi = nullptr; // "Teslim Cinsi:"
    QLabel *_kargocinsi = nullptr;  // "Kargo Cinsi:"
    QLabel *_kargo = nullptr;       // "Kargo:"
    QLabel *_veren = nullptr;       // "Veren:"
    QPlainTextEdit *_sizin = nullptr; // "Mesajınız:"
    QPlainTextEdit *_bizim = nullptr; // "Siparişi Alanın Notu:"

    // Builds the area into `alan`.
    void kur(QBoxLayout *alan, QWidget *parent);
    void toplamlariYaz(const ToplamYazilari &t);
    // The seven texts of an order's footer record; with `saticiNotuyla` the seller's note is
    // added to the taker's note (alaninNotu).
    void dipYaz(const TSiparisDipAyrinti &dip, bool saticiNotuyla);
};

// The five totals labels in a form, top to bottom, as the document windows show them.
void toplamSatirlariKur(QFormLayout *form, QLabel *&aratoplaml, QLabel *&indiriml, QLabel *&nettutarl,
                        QLabel *&vergil, QLabel *&geneltoplaml);

} // namespace vexor
