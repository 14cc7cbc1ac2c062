#pragma once

#include "belgepenceresi.h"

#include <memory>

namespace vexor {

class TSiparisDipAyrinti;

// "Sipariş Ayrıntısı": the lines of one previous order with its totals, status, delivery,
// cargo and the two notes. The caller fills `sepet` (float display format applied) and
// `asagi`, calls SepetHesapla, shows the window modally and frees it.
class Tayrinti_siparis : public TBelgePenceresi, public SiparisDipAlani
{
    Q_OBJECT

public:
    explicit Tayrinti_siparis(QWidget *owner = nullptr);
    ~Tayrinti_siparis() override;

    MemTable sepet;
    // The order's footer record; lives as long as the window.
    const std::unique_ptr<TSiparisDipAyrinti> asagi;

    QPushButton *Button1 = nullptr;  // "Kapat"
    QPushButton *Button2 = nullptr;  // "Excel Kaydet"

    // Shows `sepet`, writes the totals (siparisToplamlari), the footer texts and notes from
    // `asagi` (with the seller's note), and sizes the window.
    void SepetHesapla();
};

} // namespace vexor
