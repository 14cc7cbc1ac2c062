#pragma once

// How the main window opens the document windows from its account tabs: each function creates
// the window, loads it on `bagc` (the connection message when it cannot be opened; the window
// is still shown then, with empty tables), prepares it as the window's own operation says and
// shows it modally. The *Hazirla functions stop before showing, for callers that show the
// window their own way.

#include <QtGlobal>

#include <memory>

class QWidget;

namespace vexor {

class Connection;
class TSonucBilgisi;
class Tayrinti_fatura;
class Tayrinti_siparis;
class Tayrinti_tahsilat;

// "Siparişi İncele": the lines of order `idno` of the session's account and its footer record.
std::unique_ptr<Tayrinti_siparis> SiparisAyrintisiHazirla(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi,
                                                          qint32 idno);
void SiparisAyrintisiGoster(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi, qint32 idno);

// "Hareket İncele" on an invoice: the lines of invoice `idno` and its totals as issued.
std::unique_ptr<Tayrinti_fatura> FaturaAyrintisiHazirla(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi,
                                                        qint32 idno);
void FaturaAyrintisiGoster(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi, qint32 idno);

// "Hareket İncele" on a collection: its pieces, and "PDF Al" when a web payment is behind it.
std::unique_ptr<Tayrinti_tahsilat> TahsilatAyrintisiHazirla(QWidget *owner, Connection &bagc,
                                                            const TSonucBilgisi &sbilgi, qint32 idno);
void TahsilatAyrintisiGoster(QWidget *owner, Connection &bagc, const TSonucBilgisi &sbilgi, qint32 idno);

} // namespace vexor
