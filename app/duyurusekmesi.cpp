/*
 * Builds the announcement grid on the page and refills it in the background each time the tab is
 * shown. DuyurularAl() runs on a worker: it reads AcilisEkranlarVer2 and turns each picture into
 * grid bytes through duyuruResmi(). The completion puts the rows into the grid on the UI thread.
 * m_running counts loads in flight, so the busy indicator and the grid lock begin with the first
 * and end with the last. A double click hands the row's `arama` to aramaSecildi.
 */
#include "duyurusekmesi.h"

#include "promosyongridleri.h"
#include "tabcontext.h"

#include "common/mesaj.h"
#include "dialogs/login/reklamresmi.h"
#include "platform/grid/rowgrid.h"
#include "proxim.h"
#include "server/baglantiac.h"
#include "server/mobilstokunit.h"

#include <QBuffer>
#include <QLayout>

namespace vexor {

using namespace Qt::StringLiterals;

TDuyuruSekmesi::TDuyuruSekmesi(TabContext &context, QWidget *page, QWidget *busy)
    : QObject(page)
    , m_context(context)
    , m_page(page)
    , m_busy(busy)
{
    cxGridduyuruBandedDuyuru = new RowGrid(duyuruKolonlari(), page);
    cxGridduyuruBandedDuyuru->setObjectName(u"cxGridduyuruBandedDuyuru"_s);
    cxGridduyuruBandedDuyuru->setRowHeight(kDuyuruSatirYuksekligi);
    page->layout()->addWidget(cxGridduyuruBandedDuyuru);
    connect(cxGridduyuruBandedDuyuru, &GridView::rowDoubleClicked, this, [this] { cxGridduyuruBandedDuyuruDblClick(); });
    connect(&context, &TabContext::pageShown, this, [this](QWidget *shown) {
        if (shown == m_page)
            sTabSheetduyuruShow();
    });
}

QByteArray TDuyuruSekmesi::duyuruResmi(const QString &hex)
{
    // Decoding and fitting happen on the calling thread, which for a load is the worker.
    const QImage resim = resimMetniniCoz(hex, u"Duyuru"_s, QSize(kDuyuruResimGenisligi, kDuyuruSatirYuksekligi));
    // An uncompressed picture of the cell's size: the grid decodes it in no time.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    resim.save(&buffer, "BMP");
    return bytes;
}

MemTable TDuyuruSekmesi::DuyurularAl(RemoteCall &call, MemTable rows)
{
    // The proxy owns the record: everything is read from it before the call ends.
    TAcilisEkranlariki *ekranlar = call.proxy().AcilisEkranlarVer2();
    // A null record adds nothing: `rows` goes back as it came, empty.
    if (!ekranlar)
        return rows;
    const int duyuru = rows.fieldIndex(u"duyuru");
    const int arama = rows.fieldIndex(u"arama");
    const int baslik = rows.fieldIndex(u"baslik");
    // Null entries are skipped; the other rows keep the server's order.
    for (const std::unique_ptr<TAcilisEkran> &e : ekranlar->Ekranlar()) {
        if (!e)
            continue;
        const int row = rows.appendRow();
        // An announcement with no picture text gets a row with an empty `duyuru` cell instead of a
        // decode error.
        if (!e->Resim().isEmpty())
            rows.setValue(row, duyuru, duyuruResmi(e->Resim()));
        rows.setValue(row, arama, e->Arama());
        rows.setValue(row, baslik, e->Baslik());
    }
    return rows;
}

void TDuyuruSekmesi::sTabSheetduyuruShow()
{
    RowGrid *grid = cxGridduyuruBandedDuyuru;
    // Only the first of overlapping loads locks the grid: two quick showings take m_running to 1
    // and then 2, and bitti() gives the grid back only when the count is back at 0.
    if (m_running++ == 0) {
        m_busy->setVisible(true);
        grid->setEnabled(false);
        grid->beginUpdate();
    }
    // The empty row template is captured by value, so the worker fills a copy of its own.
    loadInBackground(
        this, m_guard.newLoad(), m_context.connection(), m_context.session(),
        [rows = grid->emptyRows()](RemoteCall &call) -> MemTable { return DuyurularAl(call, rows); },
        [this, grid](const RemoteOutcome &outcome, MemTable &rows) {
            if (outcome.ok())
                grid->setRows(std::move(rows));
            else if (outcome.failure == RemoteFailure::Raised)
                grid->clearRows();  // the work had emptied the list before it failed
            // The count goes down before any message box, so the grid is unlocked while the
            // message shows.
            bitti();
            // Only a connection that could not be opened gets the message box; other failures go
            // through report().
            if (outcome.failure == RemoteFailure::NoConnection)
                MesajGoster(kBaglantiKurulamiyor, MessageError, kButtonsOk, ButtonOk);
            // A picture that could not be decoded, or a failing call: the general error report.
            outcome.report();
            emit yuklendi();
        },
        [this] {
            // A dropped load shows nothing; it only lowers the count and signals its end.
            bitti();
            emit yuklendi();
        });
}

void TDuyuruSekmesi::bitti()
{
    // The grid comes back when the last load running has ended; the newest shows its rows.
    if (--m_running > 0)
        return;
    cxGridduyuruBandedDuyuru->setEnabled(true);
    cxGridduyuruBandedDuyuru->endUpdate();
    m_busy->setVisible(false);
}

void TDuyuruSekmesi::cxGridduyuruBandedDuyuruDblClick()
{
    const int row = cxGridduyuruBandedDuyuru->currentRow();
    // Ignored while any load runs.
    if (loading() || row < 0)
        return;
    const QString arama = cxGridduyuruBandedDuyuru->value(row, u"arama").toString();
    // A blank or whitespace-only `arama`, or no handler set, does nothing.
    if (arama.trimmed().isEmpty() || !aramaSecildi)
        return;
    aramaSecildi(arama);
}

} // namespace vexor
