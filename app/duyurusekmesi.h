#pragma once

#include "common/memtable.h"
#include "server/remotecall.h"

#include <QObject>
#include <QString>

#include <functional>

class QWidget;

namespace vexor {

class RemoteCall;
class RowGrid;
class TabContext;

// The "Duyurular" tab: the announcement pictures, one 405-pixel row each, reloaded on every
// showing. A double click follows the row's `arama` (a tag for a tab, or a stock search).
//
// Idle -> loading (busy indicator, grid disabled and locked; a worker fetches the
// announcements and decodes their pictures) -> idle. Nothing but the finished rows reaches
// the UI thread, so even a very large picture does not hold the window up.
class TDuyuruSekmesi : public QObject
{
    Q_OBJECT

public:
    TDuyuruSekmesi(TabContext &context, QWidget *page, QWidget *busy);

    RowGrid *cxGridduyuruBandedDuyuru = nullptr;

    // What a chosen announcement's `arama` leads to (the main window's own rule); empty: nothing.
    std::function<void(const QString &arama)> aramaSecildi;

    // Loads the announcements in the background.
    void sTabSheetduyuruShow();
    // Double click on the focused row: its `arama`, unless blank, goes to aramaSecildi.
    void cxGridduyuruBandedDuyuruDblClick();
    bool loading() const { return m_running > 0; }

    // The work of a load, on a worker: AcilisEkranlarVer2, one row per announcement in order
    // (`duyuru` the picture fitted to its cell, `arama`, `baslik`) into `rows`, which starts
    // empty. A picture that cannot be decoded raises (Turkish message).
    static MemTable DuyurularAl(RemoteCall &call, MemTable rows);
    // The picture text of an announcement as the bytes the grid shows: decoded and fitted into
    // the picture cell on the calling thread.
    static QByteArray duyuruResmi(const QString &hex);

signals:
    // A load's completion has run (rows shown, failure reported, or dropped).
    void yuklendi();

private:
    void bitti();

    TabContext &m_context;
    QWidget *m_page;
    QWidget *m_busy;
    LoadGuard m_guard;
    int m_running = 0;
};

} // namespace vexor
