#pragma once

#include "kullanicitipi.h"

#include "common/memtable.h"
#include "platform/grid/columns.h"
#include "server/remotecall.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

namespace vexor {

class GridView;
class TabContext;
class TServerMethods1Client;
class TSonucBilgisi;

// What every tab that shows one declared grid shares: the page, the grid built from its
// declaration, the user-kind column rules applied once, and the tab-load pattern in one place:
//
//   busy indicator on, grid disabled and detached -> a worker with its own connection and a
//   copy of the session record fetches the rows -> on the UI thread: the rows replace the
//   table, the grid is attached and enabled again, the width rule runs, the badge
//   "<rows>=<title>" is written; a load that failed keeps the old rows and shows the
//   connection message once.
//
// A completion that comes after a newer load or after a change of account changes nothing but
// giving the grid back; one that comes after the tab is gone does nothing at all.
class GridTab : public QObject
{
    Q_OBJECT

public:
    GridView *grid() const { return m_grid; }
    QWidget *page() const { return m_page; }
    TabContext &context() const { return m_context; }
    // A load is running (the grid is detached).
    bool loading() const { return m_loading; }

    // How a load ended: its rows are shown, it failed (the connection message was shown), or
    // it was dropped as out of date.
    enum class LoadOutcome { Loaded, Failed, Dropped };

    struct Load
    {
        // On the worker: the rows, fetched through a proxy on an open connection of the
        // load's own, with the session record copied when the load started. What it raises
        // is a failed load.
        std::function<MemTable(TServerMethods1Client &proxy, const TSonucBilgisi &session)> fetch;
        // On the UI thread, before the rows of a current load replace the table (the grid is
        // still detached): work on the rows that belongs on the UI thread. Optional.
        std::function<void(MemTable &rows)> arrived;
        // The table the rows replace.
        MemTable *table = nullptr;
        // The badge's title; empty: no badge.
        QString title;
        // Shown while the worker runs.
        QWidget *busy = nullptr;
        // The caller waits for the completion (in an event loop that takes no user input),
        // for callers that read the rows right after. Otherwise load() returns at once.
        bool wait = false;
        // On the UI thread, with the grid still detached, when the load failed and is current:
        // what the tab does instead of keeping its rows.
        std::function<void()> failed;
        // On the UI thread after the grid is back (for every load, also a dropped one).
        std::function<void(LoadOutcome)> done;
        // A field that names a row (a line number): the focused row, and its column, stay
        // focused across the load when a row with the same value comes back. Empty: the grid
        // starts afresh.
        QString keepFocusBy;
    };
    // Runs the tab-load pattern (see the class comment).
    void load(Load job);

signals:
    // A load's completion has run (rows shown, failure reported, or dropped as out of date).
    void loadFinished();

protected:
    // `rules`: the grid whose user-kind column rules apply, if any.
    GridTab(TabContext &context, QWidget *page, GridColumns columns, std::optional<KuralGridi> rules);

    // Applies the user-kind column rules to the declaration. The kind of user is known only
    // after the log-in, which comes after the tab is built, and never changes afterwards; so
    // this runs before each use and does its work once per set of rules.
    void applyColumnRules();
    // Fields the rules keep hidden (width rules must not show them).
    const QStringList &hiddenByRules() const { return m_hiddenByRules; }
    // Empties `table` (its columns stay) and shows it empty; while a load runs the grid stays
    // detached and the load's end attaches it again.
    void emptyRows(MemTable &table);

private:
    TabContext &m_context;
    QWidget *m_page;
    GridView *m_grid;
    GridColumns m_columns;
    std::optional<KuralGridi> m_rulesGrid;
    std::optional<QList<KolonKurali>> m_appliedRules;
    QStringList m_hiddenByRules;
    // Tags loads: only the newest one's rows are shown, and none after a change of account.
    LoadGuard m_guard;
    // The grid is detached for loads; how many of them have not ended yet.
    bool m_loading = false;
    int m_running = 0;

    // The focused row's key and column when the grid was detached (Load::keepFocusBy).
    struct KeptFocus
    {
        QString keyField;
        QString key;
        QString field;
    };
    std::optional<KeptFocus> m_keptFocus;

    void finish(const Load &job, MemTable *rows, LoadOutcome outcome);
    void keepFocus(const Load &job);
    void restoreFocus();
};

} // namespace vexor
