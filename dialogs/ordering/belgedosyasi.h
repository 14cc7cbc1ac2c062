#pragma once

#include <QString>

#include <functional>

class QIODevice;

namespace vexor {

// Shows a finished document (a report or receipt PDF) to the user. Windows that download one
// hold an opener of this kind, so that tests can look at the file instead of a viewer.
using DocumentOpener = std::function<void(const QString &path)>;

// The desktop's handler for the file's kind ("open" of the shell).
void openWithDesktop(const QString &path);

// Stores a document the server sent as a stream beside its announced length at `path`, but
// only when the whole of it arrived (the stream rule of readAnnouncedStream), and then through
// dosyayaTamYaz (a temporary file renamed into place once complete), so a reader never meets
// half a file. The folder is created when missing. True when the file was written.
bool storeStreamedDocument(const QString &path, QIODevice *stream, qint64 announced);

} // namespace vexor
