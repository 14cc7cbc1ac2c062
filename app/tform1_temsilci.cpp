// The windows of the sales representatives: the customer selection (log-in and "Başka Cari
// Seç") and the reports of the general menu.
#include "tform1.h"

#include "dialogs/ordering/raporform.h"
#include "dialogs/ordering/seccari.h"

#include <QAction>

namespace vexor {

void TForm1::temsilciPencereleriniKur()
{
    cariSecimi = [this](QWidget *owner, Connection &bag, TSonucBilgisi &bilgim) {
        Tseccari secim(owner);
        secim.bag = &bag;
        secim.bilgim = &bilgim;
        // A failure of either count reaches the caller, and the window is not shown.
        secim.SepetSayisiYaz();
        secim.TusSonuclari();
        return secim.exec();
    };
    connect(R1, &QAction::triggered, this, &TForm1::R1Click);
}

void TForm1::R1Click()
{
    // The item is visible to the representative kinds only; the check keeps it that way.
    if (!m_tipKurallari.raporlar)
        return;
    Traporform rapor(this);
    rapor.bag = bagc.clone();
    rapor.sbilgi = &sbilgi;
    rapor.exec();
}

} // namespace vexor
