#include "belgedosyasi.h"

#include "server/streamrule.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

namespace vexor {

void openWithDesktop(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

bool storeStreamedDocument(const QString &path, QIODevice *stream, qint64 announced)
{
    const std::optional<QByteArray> bytes = readAnnouncedStream(stream, announced);
    if (!bytes)
        return false;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(*bytes) != bytes->size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace vexor
