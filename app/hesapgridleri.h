#pragma once

#include "platform/grid/columns.h"

namespace vexor {

// The previous-orders grid ("Önceki Siparişler") in display order. Fixed columns (offered =
// false) never appear in the column customisation.
const GridColumns &oncekiKolonlari();

// The account statement grid ("Cari Ekstre") in display order.
const GridColumns &ekstreKolonlari();

// Width of the two note columns of the previous orders after the fit to contents.
inline constexpr int kNotKolonuGenisligi = 200;

} // namespace vexor
