#pragma once

#include <QImage>
#include <QSize>
#include <QString>

namespace vexor {

// A picture the server sends as hexadecimal text (announcements, opening advertisements),
// decoded into an image; for worker threads (no widgets). `konu` names it in the error
// ("Duyuru", "Reklam"). With `sigdir` valid, a larger picture is decoded straight to the size
// that fits into it (proportions kept), so a huge picture never costs more than a screenful.
//
// Text that is not hexadecimal, and bytes that are no picture, raise VexorError with a
// Turkish message for the general error report.
QImage resimMetniniCoz(const QString &hex, const QString &konu, QSize sigdir = {});

} // namespace vexor
