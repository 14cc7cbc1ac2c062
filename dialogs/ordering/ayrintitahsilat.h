#pragma once

#include "belgepenceresi.h"

namespace vexor {

class Connection;

// "Evrak Ayrıntı": the pieces of one collection, and "PDF Al" for the receipt of the web
// payment behind it. The caller fills `TAH`, calls EnIyile, shows `belgeyaz` when there is a
// web payment, sets `con` and `sirano`, shows the window modally and frees it.
class Tayrinti_tahsilat : public TBelgePenceresi
{
    Q_OBJECT

public:
    explicit Tayrinti_tahsilat(QWidget *owner = nullptr);

    MemTable TAH;
    Connection *con = nullptr;  // the connection "PDF Al" uses; not owned
    qint32 sirano = 0;          // the web payment behind the collection; 0 when none

    QPushButton *Kapat = nullptr;
    QPushButton *Button2 = nullptr;   // "Excel Kaydet"
    QPushButton *belgeyaz = nullptr;  // "PDF Al", hidden unless the caller shows it

    // Shows `TAH` with the float display format.
    void EnIyile();

    // "PDF Al": the receipt of payment `sirano` into the documents folder as
    // "sanalposodeme<N>.pdf", replacing an earlier one, then opened with the desktop's
    // handler for PDF files. The file appears only complete: when the server sends no bytes,
    // fewer or more than it announced, or fails, there is no file and nothing is opened.
    // A connection that cannot be opened goes to the general error report.
    void belgeyazClick();

    // The path the receipt is written to.
    QString makbuzYolu() const;
};

} // namespace vexor
