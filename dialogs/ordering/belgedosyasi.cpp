/*
 * Opens finished documents with the desktop's handler and writes documents the server streams to
 * disk. A file is written only when readAnnouncedStream yields the whole stream, and then through
 * dosyayaTamYaz.
 */
#include "belgedosyasi.h"

#include "belgehesap.h"

#include "server/streamrule.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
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
    return dosyayaTamYaz(path, *bytes);
}

} // namespace vexor
