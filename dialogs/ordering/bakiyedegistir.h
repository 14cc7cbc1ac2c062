#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QSpinBox;

namespace vexor {

// "Bakiye Değiştir": the focused balance line's identity and quantities, and the new balance
// in `adet` (1..1000, starts at 1, focused). "Değiştir" gives 1, "Vazgeç" 2; Enter in `adet`
// confirms when the value is above 0.
class Tbakiyedegistir : public QDialog
{
    Q_OBJECT

public:
    explicit Tbakiyedegistir(QWidget *owner = nullptr);

    QLabel *barkod = nullptr;         // "Barkod:"
    QLabel *adi = nullptr;            // "Açıklama:"
    QLabel *finishkod = nullptr;      // "Finish Kod:"
    QLabel *marka = nullptr;          // "Marka:"
    QLabel *model = nullptr;          // "Model:"
    QLabel *alinansiparis = nullptr;  // "Alınan sipariş:"
    QLabel *teslimedilen = nullptr;   // "Teslim Edilen:"
    QLabel *elimizde = nullptr;       // "Elimizde:"
    QLabel *eskibakiye = nullptr;     // "Eski bakiye:"
    QSpinBox *adet = nullptr;         // "Yeni bakiye:"
    QPushButton *Degistir = nullptr;  // "Değiştir"
    QPushButton *Vazgec = nullptr;    // "Vazgeç"

    // Shows or hides `elimizde` with its caption.
    void elimizdeGoster(bool goster);

    // Escape and the close box give 2, like "Vazgeç".
    void reject() override { done(2); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLabel *m_elimizdeBasligi = nullptr;
};

} // namespace vexor
