/*
 * Base for tabs that show one declared grid. The constructor builds the grid and ties a change of
 * account to m_guard. load() starts a background fetch tagged by m_guard, and its completion comes
 * back to finish() on the UI thread. m_loading marks the grid as detached and m_running counts
 * loads not yet ended: the first load detaches the grid, and finish() attaches it again when a
 * current load ends or the last dropped one does. keepFocus() saves the focused row before
 * detaching and restoreFocus() looks for it afterwards.
 */
#include "gridtab.h"

#include "kolonkurali.h"
#include "tabcontext.h"

#include "common/formats.h"
#include "common/mesaj.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/baglantiac.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLayout>
#include <QPointer>

#include <memory>
#include <utility>

namespace vexor {

GridTab::GridTab(TabContext &context, QWidget *page, GridColumns columns, std::optional<KuralGridi> rules)
    : QObject(page)
    , m_context(context)
    , m_page(page)
    , m_grid(new GridView(columns, page))
    , m_columns(std::move(columns))
    , m_rulesGrid(rules)
{
    m_grid->setHeaderHeight(40);
    m_grid->setFooterVisible(true);
    // Rows of another account must not appear: what runs now is out of date.
    connect(&context, &TabContext::accountChanged, this, [this] { m_guard.invalidate(); });
}

void GridTab::applyColumnRules()
{
    if (!m_rulesGrid)
        return;
    const QList<KolonKurali> rules = m_context.rules().kolonlari(*m_rulesGrid);
    // The columns are rebuilt only when the rules differ from the last set applied.
    if (m_appliedRules && *m_appliedRules == rules)
        return;
    m_appliedRules = rules;
    // Cleared before filling, so a field the new rules show again leaves the hidden list.
    m_hiddenByRules.clear();
    for (const KolonKurali &k : rules) {
        if (!k.goster)
            m_hiddenByRules << k.alan;
    }
    m_grid->setColumns(kolonKurallariniUygula(m_columns, rules));
}

void GridTab::emptyRows(MemTable &table)
{
    // An inactive table is left as it is; an active one gets its own field list again, which keeps
    // the columns and drops the rows.
    if (table.isActive()) {
        std::vector<FieldDef> fields;
        fields.reserve(size_t(table.fieldCount()));
        for (int c = 0; c < table.fieldCount(); ++c)
            fields.push_back(table.field(c));
        table.setFields(std::move(fields));
    }
    // While a load runs the grid stays detached; finish() attaches the load's table later.
    if (!m_loading)
        m_grid->setTable(&table);
}

void GridTab::load(Load job)
{
    applyColumnRules();
    // Only the first of overlapping loads saves the focus, shows the busy indicator and detaches
    // the grid.
    if (!m_loading) {
        keepFocus(job);
        m_loading = true;
        if (job.busy)
            job.busy->setVisible(true);
        m_grid->setEnabled(false);
        m_grid->detach();
        m_grid->beginUpdate();
    }
    ++m_running;

    // Shared with both completions so the wait loop below sees the end; the QPointer ends the wait
    // if the tab is destroyed meanwhile.
    auto finished = std::make_shared<bool>(false);
    QPointer<GridTab> self(this);
    auto fetch = job.fetch;
    loadInBackground(
        this, m_guard.newLoad(), m_context.connection(), m_context.session(),
        [fetch](RemoteCall &call) -> MemTable {
            MemTable rows = fetch(call.proxy(), call.session());
            FloatAlanBicimle(rows);
            return rows;
        },
        [this, job, finished](const RemoteOutcome &outcome, MemTable &rows) {
            *finished = true;
            // A failed load passes no rows, so its table keeps what it had.
            finish(job, outcome.ok() ? &rows : nullptr, outcome.ok() ? LoadOutcome::Loaded : LoadOutcome::Failed);
        },
        [this, job, finished] {
            *finished = true;
            finish(job, nullptr, LoadOutcome::Dropped);
        });

    if (job.wait) {
        // Like the connection opener on the UI thread: windows keep painting, the user waits.
        while (!*finished && self)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

void GridTab::keepFocus(const Load &job)
{
    m_keptFocus.reset();
    const MemTable *shown = m_grid->table();
    const int row = m_grid->currentRow();
    // Example: with keepFocusBy "SIRANO" and the focus on a row whose SIRANO is "7", the key "7"
    // and the current column are kept.
    if (job.keepFocusBy.isEmpty() || !shown || row < 0 || row >= shown->rowCount())
        return;
    const int key = shown->fieldIndex(job.keepFocusBy);
    if (key < 0)
        return;
    m_keptFocus = KeptFocus{job.keepFocusBy, shown->asString(row, key), m_grid->currentField()};
}

void GridTab::restoreFocus()
{
    if (!m_keptFocus)
        return;
    // Taken out before the search, so a later load that keeps no focus cannot reuse it.
    const KeptFocus kept = *std::exchange(m_keptFocus, std::nullopt);
    const MemTable *shown = m_grid->table();
    const int key = shown ? shown->fieldIndex(kept.keyField) : -1;
    // When no row has the key, the focus stays where the new table left it.
    for (int r = 0; key >= 0 && r < shown->rowCount(); ++r) {
        if (shown->asString(r, key) == kept.key) {
            if (m_grid->setCurrentRow(r) && !kept.field.isEmpty())
                m_grid->setCurrentField(kept.field);
            return;
        }
    }
}

void GridTab::finish(const Load &job, MemTable *rows, LoadOutcome outcome)
{
    --m_running;
    // arrived() works on the rows before they are moved into the table, so what it writes is what
    // the grid shows.
    if (rows) {
        if (job.arrived)
            job.arrived(*rows);
        *job.table = std::move(*rows);
    }
    else if (outcome == LoadOutcome::Failed && job.failed)
        job.failed();
    // A dropped load gives the grid back only when no other is running: the newest one shows
    // its rows when it ends.
    if (m_loading && (outcome != LoadOutcome::Dropped || m_running == 0)) {
        // Example: loads A and B overlap; A is dropped while m_running is still 1, so the grid
        // stays detached, and B's end attaches it. A current load that failed also attaches it,
        // showing the old rows.
        m_loading = false;
        m_grid->setTable(job.table);
        // Enabled before the update ends, so that a resize that came meanwhile is caught up.
        m_grid->setEnabled(true);
        m_grid->endUpdate();
        restoreFocus();
        if (job.busy)
            job.busy->setVisible(false);
    }
    // The width rule and the badge come only with rows that arrived: 12 rows with title T write
    // "12=T".
    if (outcome == LoadOutcome::Loaded) {
        m_grid->applyWidthRule();
        if (!job.title.isEmpty())
            m_context.writeBadge(m_page, QString::number(job.table->rowCount()) + u'=' + job.title);
    } else if (outcome == LoadOutcome::Failed) {
        // A failed load shows the connection message once.
        MesajGoster(kBaglantiKurulamiyor, MessageError, kButtonsOk, ButtonOk);
    }
    if (job.done)
        job.done(outcome);
    // Emitted after the load's own done(), for every outcome.
    emit loadFinished();
}

} // namespace vexor
