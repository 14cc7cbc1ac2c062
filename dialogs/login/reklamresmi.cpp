/*
 * Turns hexadecimal picture text into a QImage. The text is decoded to bytes, read from an
 * in-memory buffer by QImageReader (shrunk while decoding when asked), and any failure is raised
 * as a VexorError named EResimHatasi.
 */
#include "reklamresmi.h"

#include "server/errors.h"
#include "server/mobilstokunit.h"

#include <QBuffer>
#include <QImageReader>

namespace vexor {

using namespace Qt::StringLiterals;

QImage resimMetniniCoz(const QString &hex, const QString &konu, QSize sigdir)
{
    QByteArray bytes;
    try {
        bytes = HexAkisaCevir(hex);
    } catch (const ProtocolError &) {
        throw VexorError(u"EResimHatasi"_s,
                         konu + u" resmi okunamadı: sunucudan gelen resim bilgisi onaltılık (hex) biçimde değil."_s);
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize boy = reader.size();
    // Scaling only shrinks. For example, 4000x2000 into 1920x1080 keeps its aspect ratio and is
    // decoded at 1920x960, while an 800x600 picture is read at its own size.
    if (sigdir.isValid() && boy.isValid() && (boy.width() > sigdir.width() || boy.height() > sigdir.height()))
        reader.setScaledSize(boy.scaled(sigdir, Qt::KeepAspectRatio));
    QImage resim = reader.read();
    if (resim.isNull()) {
        throw VexorError(u"EResimHatasi"_s,
                         konu + u" resmi gösterilemiyor: sunucudan gelen bilgi bir resim değil ya da bozuk."_s);
    }
    return resim;
}

} // namespace vexor
