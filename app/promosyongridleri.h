#pragma once

#include "platform/grid/columns.h"

#include <QString>

namespace vexor {

// The columns of the "Yeni Stoklar" grid, in display order (weights, shown, offered).
const GridColumns &yeniStokKolonlari();
// The columns of the "Kampanyalı Stoklar" grid.
const GridColumns &kampanyaKolonlari();
// The columns of the "Duyurular" grid: the picture, then its title and search text (hidden).
const GridColumns &duyuruKolonlari();

// Height of an announcement row and width of its picture column.
inline constexpr int kDuyuruSatirYuksekligi = 405;
inline constexpr int kDuyuruResimGenisligi = 605;

// Where an announcement's or an advertisement's `arama` leads.
enum class AramaHedefi {
    Hicbiri,   // blank after trimming: nothing happens
    Kampanya,  // "#KAMPANYA#": the campaign tab
    Yeni,      // "#YENİ#": the new-stocks tab
    Arama,     // any other text: searched in "Stok Listesi"
};
// The tags are compared as the text stands (untrimmed); only the blank test trims.
AramaHedefi aramaHedefi(const QString &arama);

} // namespace vexor
