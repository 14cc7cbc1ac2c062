#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace vexor {

class TutarKutusu;

// "Fiyat Değiştir": a balance line's new unit price and discount rate. Every key released in
// either box shows the net price and the VAT-inclusive price (fiyatHesabi, "#,###,##00.00");
// until then both labels read "Net Fiyat:". "Değiştir" gives 1, "Vazgeç" 2.
class Tfiyatdegistir : public QDialog
{
    Q_OBJECT

public:
    explicit Tfiyatdegistir(QWidget *owner = nullptr);

    TutarKutusu *_fiyat = nullptr;    // "Fiyat:"
    TutarKutusu *_iskonto = nullptr;  // "İndirim Oranı %:", at most 100
    QLabel *LBLNET = nullptr;         // "Net Fiyat:"
    QLabel *LABELKDV = nullptr;       // "KDV Dahil Fiyat:"
    QPushButton *Degistir = nullptr;  // "Değiştir"
    QPushButton *Vazgec = nullptr;    // "Vazgeç"

    void Hesapla();

    // Escape and the close box give 2, like "Vazgeç".
    void reject() override { done(2); }
};

} // namespace vexor
