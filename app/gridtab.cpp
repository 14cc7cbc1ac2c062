#include "gridtab.h"

#include "kolonkurali.h"
#include "tabcontext.h"

#include "common/async.h"
#include "common/formats.h"
#include "common/mesaj.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/baglantiac.h"
#include "server/connection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QLayout>
#include <QPointer>

#include <memory>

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
}

void GridTab::applyColumnRules()
{
    if (!m_rulesGrid)
        return;
    const QList<KolonKurali> rules = m_context.rules().kolonlari(*m_rulesGrid);
    if (m_appliedRules && *m_appliedRules == rules)
        return;
    m_appliedRules = rules;
    m_hiddenByRules.clear();
    for (const KolonKurali &k : rules) {
        if (!k.goster)
            m_hiddenByRules << k.alan;
    }
    m_grid->setColumns(kolonKurallariniUygula(m_columns, rules));
}

void GridTab::load(Load job)
{
    applyColumnRules();
    const quint64 generation = ++m_loadGeneration;
    const quint64 account = m_context.accountGeneration();
    ++m_running;
    if (job.busy)
        job.busy->setVisible(true);
    m_grid->setEnabled(false);
    m_grid->detach();
    m_grid->beginUpdate();

    // What the worker fills; the completion reads it on the UI thread.
    struct Outcome
    {
        MemTable rows;
        bool ok = false;
    };
    auto outcome = std::make_shared<Outcome>();
    auto finished = std::make_shared<bool>(false);
    QPointer<GridTab> self(this);
    const auto complete = [self, generation, account, outcome, finished, job]() mutable {
        *finished = true;
        if (!self)
            return;
        GridTab &tab = *self;
        --tab.m_running;
        const bool current = generation == tab.m_loadGeneration && account == tab.m_context.accountGeneration();
        if (current && outcome->ok)
            *job.table = std::move(outcome->rows);
        else if (current && job.failed)
            job.failed();
        // While a newer load runs the grid stays detached; its completion gives it back.
        const bool last = tab.m_running == 0;
        if (last) {
            tab.m_grid->setTable(job.table);
            // Enabled before the update ends, so that a resize that came meanwhile is caught up.
            tab.m_grid->setEnabled(true);
        }
        tab.m_grid->endUpdate();
        if (last && job.busy)
            job.busy->setVisible(false);
        LoadOutcome result = LoadOutcome::Dropped;
        if (current && outcome->ok) {
            result = LoadOutcome::Loaded;
            tab.m_grid->applyWidthRule();
            if (!job.title.isEmpty())
                tab.m_context.writeBadge(tab.m_page, QString::number(job.table->rowCount()) + u'=' + job.title);
        } else if (current) {
            result = LoadOutcome::Failed;
            MesajGoster(kBaglantiKurulamiyor, MessageError, kButtonsOk, ButtonOk);
        }
        if (job.done)
            job.done(result);
        emit tab.loadFinished();
    };
    std::shared_ptr<Connection> connection = m_context.connection().clone();
    auto session = std::make_shared<TSonucBilgisi>();
    session->Kopyala(m_context.session());
    auto fetch = job.fetch;
    Async([connection, session, fetch, outcome] {
        if (!BaglantiAc(*connection, 0))
            return;
        try {
            TServerMethods1Client proxy(connection.get());
            outcome->rows = fetch(proxy, *session);
            FloatAlanBicimle(outcome->rows);
            outcome->ok = true;
        } catch (...) {
            outcome->ok = false;
        }
        connection->close();
    })->Await(complete);

    if (job.wait) {
        // Like the connection opener on the UI thread: windows keep painting, the user waits.
        while (!*finished)
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
}

} // namespace vexor
