#pragma once

#include "belgepenceresi.h"

namespace vexor {

// "Evrak Ayrıntısı": the lines and totals of one invoice. The caller fills `fatura` (the
// lines) and `alt` (one row of totals as issued), calls EnIyile, shows it modally, frees it.
class Tayrinti_fatura : public TBelgePenceresi
{
    Q_OBJECT

public:
    explicit Tayrinti_fatura(QWidget *owner = nullptr);

    MemTable fatura;
    MemTable alt;

    // "Evrak Bilgileri"
    QLabel *_evrakcinsi = nullptr;  // "Evrak Cinsi:"
    QLabel *_saticiadi = nullptr;   // "Temsilci:"
    QLabel *_tarih = nullptr;       // "Tarih:"
    QLabel *_evrakno = nullptr;     // "Evrak No:"
    QLabel *_vadegun = nullptr;     // "Vade (Gün):"
    // Totals as issued.
    QLabel *aratoplaml = nullptr;   // "Toplam:"
    QLabel *indiriml = nullptr;     // "İndirim Toplam:"
    QLabel *nettutarl = nullptr;    // "Ara Toplam:"
    QLabel *vergil = nullptr;       // "Vergi:"
    QLabel *geneltoplaml = nullptr; // "Genel Toplam:"

    QPushButton *Kapat = nullptr;
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"

    // Shows `fatura` with the float display format and every column fitted to its content,
    // then the totals from `alt`, the header labels from the first line and the window's size.
    void EnIyile();
};

} // namespace vexor
