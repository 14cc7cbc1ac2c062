/*
 * The quick order dialog turns the typed or loaded list into lines, looks up each distinct code on
 * up to four worker threads, and fills each line with its exact matches. Lines with several
 * matches get their stock picked through the combo box, and the valid lines are then sent to the
 * cart by one worker that merges lines naming the same stock. Each run shares its state with its
 * workers through a LookupJob or AddJob held in m_lookup or m_add, and busy() is true while either
 * is set. Completions compare their job with the current one, so a cancelled or replaced run's
 * results are ignored. Lines become valid only after lookUp, so addToCart has nothing to send
 * before a lookup.
 */
#include "quickorderwindow.h"

#include "cartservice.h"
#include "tabcontext.h"

#include "common/formats.h"
#include "common/mesaj.h"
#include "common/turkish.h"
#include "dialogs/ordering/stockitem.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/baglantiac.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <map>

namespace vexor {

using namespace Qt::StringLiterals;

namespace {

// Lookups in flight at once, each on a connection clone of its own.
constexpr int kLookupWorkers = 4;

// Columns of the preview grid, in the order of the fields quickOrderPreview fills; the KOD footer
// counts rows and the TUTAR footer sums the line totals.
GridColumns previewColumns()
{
    GridColumns c = {
        {.field = u"SATIR"_s, .caption = u"Satır"_s, .weight = 1},
        {.field = u"KOD"_s, .caption = u"Kod"_s, .weight = 2, .footer = Summary::RowCount},
        {.field = u"MIKTAR"_s, .caption = u"Miktar"_s, .weight = 1},
        {.field = u"DURUM"_s, .caption = u"Durum"_s, .weight = 1, .kind = CellKind::Status},
        {.field = u"BARKOD"_s, .caption = u"Barkod"_s, .weight = 2},
        {.field = u"ADI"_s, .caption = u"Açıklama"_s, .weight = 3, .wordWrap = true},
        {.field = u"NETFIYAT"_s, .caption = u"Net Fiyatı"_s, .weight = 2},
        {.field = u"KDVDAHIL"_s, .caption = u"KDV Dahil Fiyat"_s, .weight = 2},
        {.field = u"TUTAR"_s, .caption = u"Tutar"_s, .weight = 2, .footer = Summary::Sum},
        {.field = u"SONUC"_s, .caption = u"Sonuç"_s, .weight = 2},
    };
    return c;
}

// Builds one combo item: the non-empty BARKOD, ADI, MARKA and MODEL values of `row`, joined by " -
// ". Fields the table lacks are skipped, so a row with none of them gives an empty item.
QString choiceText(const MemTable &found, int row)
{
    QStringList parts;
    for (const QStringView field : {u"BARKOD", u"ADI", u"MARKA", u"MODEL"}) {
        const int c = found.fieldIndex(field);
        if (c >= 0 && !found.asString(row, c).isEmpty())
            parts << found.asString(row, c);
    }
    return parts.join(u" - "_s);
}

} // namespace

// Shared through shared_ptr by the UI thread and every worker of one lookup, so it outlives the
// window when workers are still running.
struct QuickOrderWindow::LookupJob
{
    QStringList texts;                 // the search text of each distinct code
    QStringList keys;                  // and its key
    std::vector<MemTable> results;     // the exact matches of each; a slot per code, one writer
    std::vector<int> slotOfLine;       // per line of the list: its code's slot, -1 none
    // Claim counter: each worker takes its next code index with an atomic post-increment, so each
    // code is searched exactly once.
    std::atomic<int> next{0};
    // Codes finished; the progress timer reads it.
    std::atomic<int> done{0};
    // Checked before each search; a search already sent still completes.
    std::atomic<bool> stop{false};
    int running = 0;                   // workers whose completion has not come (UI thread)
    RemoteOutcome failure;             // the first failing worker's (UI thread)
};

struct QuickOrderWindow::AddJob
{
    // One cart line per stock: lines of the list that name the same stock go in together.
    struct Item
    {
        StockItem stock;
        double quantity = 0;
        // Indexes into m_lines of the list lines merged into this item, so addEnded can mark each
        // of them.
        QList<int> lines;
    };
    std::vector<Item> items;
    std::vector<char> added;           // per item, written by the worker
    std::atomic<int> done{0};
    std::atomic<bool> stop{false};
    // Starts at 1 so that addEnded can tell a user's cancel (still 1) from a refusal by the
    // server.
    qint32 refusedAnswer = 1;          // the answer that was not 1, when one stopped the run
};

QuickOrderWindow::QuickOrderWindow(TabContext &context, QWidget *parent)
    : QDialog(parent)
    , m_context(context)
{
    setObjectName(u"QuickOrderWindow"_s);
    setWindowTitle(u"Hızlı Sipariş"_s);
    build();
    // A switch of account drops the lines, because their prices and stock states belong to the old
    // account.
    connect(&context, &TabContext::accountChanged, this, &QuickOrderWindow::accountChanged);
}

QuickOrderWindow::~QuickOrderWindow()
{
    // Workers still running finish their current call and stop; nothing comes back here.
    if (m_lookup)
        m_lookup->stop = true;
    if (m_add)
        m_add->stop = true;
}

// Looks only at direct children of `parent`, so each parent has at most one quick order window and
// reopening shows the existing one with its lines; `parent` is dereferenced, so it must not be
// null.
QuickOrderWindow *QuickOrderWindow::open(TabContext &context, QWidget *parent)
{
    auto *window = parent->findChild<QuickOrderWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window)
        window = new QuickOrderWindow(context, parent);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void QuickOrderWindow::build()
{
    resize(1100, 700);
    auto *layout = new QVBoxLayout(this);

    auto *hint = new QLabel(u"Her satıra bir stok kodu ve miktarı yazın ya da Excel'den iki sütunu kopyalayıp "
                            u"yapıştırın (ayraç: sekme, noktalı virgül, virgül veya boşluk)."_s,
                            this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    liste = new QPlainTextEdit(this);
    liste->setObjectName(u"liste"_s);
    liste->setPlaceholderText(u"Kod;Miktar"_s);
    liste->setMaximumHeight(160);
    layout->addWidget(liste);

    auto *buttons = new QHBoxLayout;
    dosyaAc = new QPushButton(u"Dosya Aç..."_s, this);
    dosyaAc->setObjectName(u"dosyaAc"_s);
    stoklariBul = new QPushButton(u"Stokları Bul"_s, this);
    stoklariBul->setObjectName(u"stoklariBul"_s);
    ilerleme = new QProgressBar(this);
    ilerleme->setObjectName(u"ilerleme"_s);
    ilerleme->setVisible(false);
    iptal = new QPushButton(u"İptal"_s, this);
    iptal->setObjectName(u"iptal"_s);
    iptal->setVisible(false);
    buttons->addWidget(dosyaAc);
    buttons->addWidget(stoklariBul);
    buttons->addWidget(ilerleme, 1);
    buttons->addWidget(iptal);
    buttons->addStretch();
    layout->addLayout(buttons);

    onizleme = new GridView(previewColumns(), this);
    onizleme->setObjectName(u"onizleme"_s);
    onizleme->setFooterVisible(true);
    onizleme->setWidthRule(GridView::screenWidthRule());
    layout->addWidget(onizleme, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(u"Stok seçimi:"_s, this));
    stokSecimi = new QComboBox(this);
    stokSecimi->setObjectName(u"stokSecimi"_s);
    stokSecimi->setEnabled(false);
    stokSecimi->setMinimumWidth(360);
    bottom->addWidget(stokSecimi);
    toplamlar = new QLabel(this);
    toplamlar->setObjectName(u"toplamlar"_s);
    bottom->addWidget(toplamlar, 1, Qt::AlignRight);
    sepeteEkle = new QPushButton(u"Sepete Ekle"_s, this);
    sepeteEkle->setObjectName(u"sepeteEkle"_s);
    sepeteEkle->setEnabled(false);
    bottom->addWidget(sepeteEkle);
    layout->addLayout(bottom);

    // Progress is polled every 100 ms from the job's atomic `done` counter instead of being
    // signalled by the workers.
    m_progressTimer = new QTimer(this);
    m_progressTimer->setInterval(100);
    connect(m_progressTimer, &QTimer::timeout, this, [this] {
        if (m_lookup)
            ilerleme->setValue(m_lookup->done);
        else if (m_add)
            ilerleme->setValue(m_add->done);
    });

    connect(dosyaAc, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, u"Dosya Aç"_s, QString(),
                                                          u"Liste (*.csv *.tsv *.txt);;Tüm dosyalar (*)"_s);
        if (!path.isEmpty())
            loadFile(path);
    });
    connect(stoklariBul, &QPushButton::clicked, this, &QuickOrderWindow::lookUp);
    connect(iptal, &QPushButton::clicked, this, &QuickOrderWindow::cancel);
    connect(sepeteEkle, &QPushButton::clicked, this, &QuickOrderWindow::addToCart);
    connect(onizleme, &GridView::currentRowChanged, this, &QuickOrderWindow::showChoices);
    connect(onizleme, &GridView::rowDoubleClicked, this, [this](int row) {
        showChoices(row);
        if (stokSecimi->isEnabled())
            stokSecimi->showPopup();
    });
    // Item 0 is the "Stok seçiniz" placeholder, so item k picks row k-1 of the matches; the line
    // index comes from the property showChoices set.
    connect(stokSecimi, &QComboBox::activated, this, [this](int item) {
        const int index = stokSecimi->property("line").toInt();
        if (item > 0)
            choose(index, item - 1);
    });
    // Starts with an empty preview and zero totals, which also leaves Sepete Ekle disabled.
    showLines(false);
}

void QuickOrderWindow::pasteClipboard()
{
    const QString text = QGuiApplication::clipboard()->text();
    // Checks busy() first because the box is read-only during a run; a clipboard holding only
    // whitespace is ignored.
    if (busy() || text.trimmed().isEmpty())
        return;
    liste->setPlainText(text);
    lookUp();
}

bool QuickOrderWindow::loadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MesajGoster(u"Dosya okunamadı: "_s + path, MessageError, kButtonsOk, ButtonOk);
        return false;
    }
    // The decoded text replaces the whole box before the lookup starts.
    liste->setPlainText(decodeListFile(file.readAll()));
    lookUp();
    return true;
}

// Disables everything that could change the lines or start another run. `maximum` is the number of
// distinct codes for a lookup, or the number of merged stock items for an add. Sepete Ekle comes
// back through showLines in endBusy.
void QuickOrderWindow::setBusy(int maximum)
{
    stoklariBul->setEnabled(false);
    dosyaAc->setEnabled(false);
    sepeteEkle->setEnabled(false);
    liste->setReadOnly(true);
    stokSecimi->setEnabled(false);
    ilerleme->setRange(0, maximum);
    ilerleme->setValue(0);
    ilerleme->setVisible(true);
    iptal->setVisible(true);
    iptal->setEnabled(true);
    m_progressTimer->start();
}

// Callers clear m_lookup or m_add before this, so busy() is already false when showLines decides
// whether Sepete Ekle is enabled.
void QuickOrderWindow::endBusy()
{
    m_progressTimer->stop();
    ilerleme->setVisible(false);
    iptal->setVisible(false);
    stoklariBul->setEnabled(true);
    dosyaAc->setEnabled(true);
    liste->setReadOnly(false);
    showLines(true);
}

void QuickOrderWindow::lookUp()
{
    if (busy())
        return;
    // m_lines is rebuilt from scratch, so earlier matches, choices and added flags are discarded.
    const QList<OrderLine> typed = parseOrderList(liste->toPlainText());
    m_lines.clear();
    m_addFailed = false;
    auto job = std::make_shared<LookupJob>();
    // Deduplicates codes by key: "1k0-698 151a" and "1K0698151A" share one slot and one
    // StokAraGetir.
    std::map<QString, int> slotOfKey;
    for (const OrderLine &line : typed) {
        QuickOrderLine l;
        l.typed = line;
        m_lines << l;
        // A line without a valid quantity is not looked up: it cannot be added anyway.
        const QString key = codeKey(line.code);
        if (!line.quantity || key.isEmpty() || slotOfKey.count(key))
            continue;
        slotOfKey.emplace(key, int(job->keys.size()));
        job->keys << key;
        // The server is searched with the folded code as typed; the key is used only to filter
        // that result to exact matches.
        job->texts << foldTurkish(line.code);
    }
    job->results.resize(size_t(job->keys.size()));
    for (QuickOrderLine &l : m_lines) {
        const auto slot = slotOfKey.find(codeKey(l.typed.code));
        job->slotOfLine.push_back(l.typed.quantity && slot != slotOfKey.end() ? slot->second : -1);
        // The line gets an empty one-field table, so it reads as looked up with nothing found
        // rather than not yet looked up.
        if (l.typed.quantity && slot == slotOfKey.end()) {
            // No letters or digits: nothing can match.
            l.found.setFields({{u"STOK_STOKNO"_s, FieldType::Int32, {}}});
        }
    }
    // Nothing to search (an empty list, or every line invalid or without a key): the preview is
    // shown at once without a busy state, and workEnded is still emitted.
    if (job->keys.isEmpty()) {
        showLines(false);
        emit workEnded();
        return;
    }

    m_lookup = job;
    setBusy(int(job->keys.size()));
    const LoadGuard::Ticket ticket = m_guard.newLoad();
    // One worker per code up to four: for example, 2 codes give 2 workers, and 10 codes give 4
    // workers that share the codes through `next`.
    const int workers = std::min<int>(kLookupWorkers, int(job->keys.size()));
    job->running = workers;
    for (int w = 0; w < workers; ++w) {
        loadInBackground(
            this, ticket, m_context.connection(), m_context.session(),
            [job](RemoteCall &call) -> int {
                // With four workers, they first claim indexes 0 to 3; whichever finishes first
                // takes 4, and so on until the index passes the last code or stop is set.
                for (int i = job->next++; i < job->keys.size() && !job->stop; i = job->next++) {
                    const MemTable found = call.proxy().StokAraGetir(job->texts[i], call.bilgi());
                    // Slot i is written only by the worker that claimed i, so no lock is needed;
                    // the UI reads the slots only after every worker has reported.
                    job->results[size_t(i)] = rowsOf(found, exactMatches(found, job->keys[i]));
                    ++job->done;
                }
                return 0;
            },
            [this, job](const RemoteOutcome &outcome, int) {
                // A completion for a job that is no longer current (cancelled, account changed) is
                // ignored.
                if (job != m_lookup)
                    return;
                // Only the first failure is kept, and it stops the other workers. lookupEnded runs
                // when the last worker reports, so it never reads a slot still being written.
                if (!outcome.ok() && job->failure.ok()) {
                    job->failure = outcome;
                    job->stop = true;
                }
                if (--job->running == 0)
                    lookupEnded(job->failure);
            });
    }
}

void QuickOrderWindow::lookupEnded(const RemoteOutcome &outcome)
{
    // Moving the job out makes busy() false before endBusy redraws.
    const std::shared_ptr<LookupJob> job = std::move(m_lookup);
    if (outcome.ok()) {
        for (int i = 0; i < m_lines.size(); ++i) {
            const int slot = job->slotOfLine[size_t(i)];
            if (slot < 0)
                continue;
            QuickOrderLine &l = m_lines[i];
            l.found = job->results[size_t(slot)];
            // A line with exactly one match orders it at once; with zero or several matches it
            // stays invalid until choose picks a row.
            l.chosen = l.found.rowCount() == 1 ? 0 : -1;
        }
    } else {
        // Half a lookup is no preview: the lines stay unlooked-up and can be looked up again.
        m_lines.clear();
        MesajGoster(kBaglantiKurulamiyor, MessageError, kButtonsOk, ButtonOk);
    }
    endBusy();
    emit workEnded();
}

void QuickOrderWindow::choose(int index, int row)
{
    // Ignored while a run is busy, for an index out of range, for a line already added or for a
    // row outside its matches.
    if (busy() || index < 0 || index >= m_lines.size())
        return;
    QuickOrderLine &line = m_lines[index];
    if (line.added || row < 0 || row >= line.found.rowCount())
        return;
    line.chosen = row;
    showLines(true);
}

void QuickOrderWindow::showChoices(int index)
{
    // The combo is emptied and disabled first, so it stays that way for lines with fewer than two
    // matches, for added lines and during a run.
    stokSecimi->clear();
    stokSecimi->setEnabled(false);
    if (busy() || index < 0 || index >= m_lines.size())
        return;
    const QuickOrderLine &line = m_lines[index];
    if (line.added || line.found.rowCount() < 2)
        return;
    stokSecimi->setProperty("line", index);
    stokSecimi->addItem(u"Stok seçiniz"_s);
    for (int r = 0; r < line.found.rowCount(); ++r)
        stokSecimi->addItem(choiceText(line.found, r));
    // chosen is -1 until a pick, which shows the placeholder; row r is item r+1.
    stokSecimi->setCurrentIndex(line.chosen + 1);
    stokSecimi->setEnabled(true);
}

void QuickOrderWindow::showLines(bool keepFocus)
{
    const int focused = onizleme->currentRow();
    m_preview = quickOrderPreview(m_lines, m_addFailed);
    onizleme->setTable(&m_preview);
    // The previous grid row is kept only if it still exists in the new table.
    if (keepFocus && focused >= 0 && focused < m_preview.rowCount())
        onizleme->setCurrentRow(focused);

    const QuickOrderTotals t = quickOrderTotals(m_lines);
    const QLocale locale;
    toplamlar->setText(u"Geçerli satır: %1    Net Toplam: %2    KDV: %3    Genel Toplam: %4"_s.arg(t.lines)
                           .arg(formatNumber(t.net, kTutarBicimi, locale), formatNumber(t.vat, kTutarBicimi, locale),
                                formatNumber(t.total, kTutarBicimi, locale)));
    // Sepete Ekle needs an idle window and at least one valid line not yet added.
    bool pending = false;
    for (const QuickOrderLine &l : m_lines)
        pending = pending || (l.valid() && !l.added);
    sepeteEkle->setEnabled(!busy() && pending);
    showChoices(onizleme->currentRow());
}

void QuickOrderWindow::addToCart()
{
    if (busy())
        return;
    auto job = std::make_shared<AddJob>();
    std::map<qint32, size_t> byStock;
    for (int i = 0; i < m_lines.size(); ++i) {
        const QuickOrderLine &l = m_lines[i];
        if (!l.valid() || l.added)
            continue;
        const StockItem stock = StockItem::fromStockList(l.found, l.chosen);
        const auto [at, fresh] = byStock.emplace(stock.stokno, job->items.size());
        if (fresh)
            job->items.push_back({stock, 0.0, {}});
        job->items[at->second].quantity += *l.typed.quantity;
        job->items[at->second].lines << i;
    }
    // With nothing to send, it returns without a busy state and without workEnded.
    if (job->items.empty())
        return;
    job->added.assign(job->items.size(), 0);

    m_add = job;
    m_addFailed = false;
    setBusy(int(job->items.size()));
    loadInBackground(
        this, m_guard.newLoad(), m_context.connection(), m_context.session(),
        [job](RemoteCall &call) -> int {
            // The cart as the server holds it now, not as a reload showed it: a stock already in
            // it (also one a run cut short may have added without our knowing) has its line set
            // to the quantity typed, as the stock list changes a line, so a second run never
            // doubles a quantity.
            const MemTable cart = call.proxy().SepetVer2(call.session().CARINO());
            std::map<qint32, int> lineOf;
            // If the cart has no STOKNO field the map stays empty, and every item is sent as a new
            // add; for a stock in several rows, emplace keeps the first.
            const int stockColumn = cart.fieldIndex(u"STOKNO");
            for (int r = 0; stockColumn >= 0 && r < cart.rowCount(); ++r)
                lineOf.emplace(qint32(cart.asInt(r, stockColumn)), r);
            for (size_t i = 0; i < job->items.size() && !job->stop; ++i) {
                const AddJob::Item &item = job->items[i];
                qint32 answer = 0;
                const auto line = lineOf.find(item.stock.stokno);
                if (line != lineOf.end()) {
                    const StockItem cartLine = StockItem::fromCartLine(cart, line->second);
                    // The existing cart line is set to the merged quantity at the price it already
                    // has in the cart.
                    answer = CartService::sendLineChange(call, cartLine, item.quantity, cartLine.fiyat);
                } else {
                    answer = CartService::sendAdd(call, item.stock, item.quantity, item.stock.fiyat, item.stock.oranlar);
                }
                // Any answer other than 1 stops the run; the items before it stay marked as added.
                if (answer != 1) {
                    job->refusedAnswer = answer;
                    break;
                }
                job->added[i] = 1;
                ++job->done;
            }
            return 0;
        },
        [this, job](const RemoteOutcome &outcome, int) {
            if (job == m_add)
                addEnded(outcome);
        },
        [this, job] {
            if (job == m_add) {
                m_add.reset();
                endBusy();
                emit workEnded();
            }
        });
}

// Counts are per list line, not per item: a sent item made of lines {2, 5} counts as 2 added
// lines.
void QuickOrderWindow::addEnded(const RemoteOutcome &outcome)
{
    const std::shared_ptr<AddJob> job = std::move(m_add);
    int addedLines = 0;
    int notAdded = 0;
    for (size_t i = 0; i < job->items.size(); ++i) {
        for (const int index : job->items[i].lines) {
            if (job->added[i]) {
                m_lines[index].added = true;
                ++addedLines;
            } else {
                ++notAdded;
            }
        }
    }
    // A stop with a successful call and no refusal is the user's cancel, so the unsent lines are
    // not reported as a failure.
    const bool cancelled = job->stop && outcome.ok() && job->refusedAnswer == 1;
    // When set, the valid lines that were not sent show "Eklenmedi" in the preview.
    m_addFailed = notAdded > 0 && !cancelled;
    endBusy();
    // Once, whatever happened: lines may have gone in before a failure.
    if (job->done > 0)
        m_context.cart().reload();
    if (m_addFailed)
        reportAddFailure(outcome, addedLines, notAdded);
    emit workEnded();
}

// Picks the reason for the message. With no connection, or a failure whose message is empty, it
// uses the standard connection text; another failure uses the server's message; a successful call
// means the server answered something other than 1.
void QuickOrderWindow::reportAddFailure(const RemoteOutcome &outcome, int addedLines, int notAdded)
{
    QString reason;
    if (outcome.failure == RemoteFailure::NoConnection)
        reason = kBaglantiKurulamiyor;
    else if (!outcome.ok())
        reason = outcome.message().isEmpty() ? kBaglantiKurulamiyor : outcome.message();
    else
        reason = u"Sunucu satırı kabul etmedi."_s;
    MesajGoster(u"Sepete ekleme yarıda kaldı: %1 satır eklendi, %2 satır eklenmedi.\n%3\n"
                u"Eklenmeyen satırlar listede \"Eklenmedi\" olarak görünür; \"Sepete Ekle\" yalnız onları gönderir."_s
                    .arg(addedLines)
                    .arg(notAdded)
                    .arg(reason),
                MessageError, kButtonsOk, ButtonOk);
}

// A lookup ends at once; an add waits for its worker to finish the line it is sending.
void QuickOrderWindow::cancel()
{
    if (m_lookup) {
        // The lines stay as typed; nothing half looked up is shown.
        m_lookup->stop = true;
        m_lookup.reset();
        // Completions still to come compare their job with m_lookup, which is now null, and are
        // ignored.
        m_guard.invalidate();
        m_lines.clear();
        endBusy();
        emit workEnded();
    } else if (m_add) {
        // The worker stops after the line it is sending; its completion marks what went in.
        m_add->stop = true;
        // The run stays busy until addEnded; disabling İptal makes a second click do nothing.
        iptal->setEnabled(false);
    }
}

void QuickOrderWindow::accountChanged()
{
    // Prices and stock states were the old account's.
    if (m_lookup)
        m_lookup->stop = true;
    if (m_add)
        m_add->stop = true;
    // An add is dropped even mid-run. Its completion no longer matches m_add, so addEnded does not
    // run for it and the cart is not reloaded here.
    m_lookup.reset();
    m_add.reset();
    m_guard.invalidate();
    m_lines.clear();
    m_addFailed = false;
    endBusy();
    emit workEnded();
}

} // namespace vexor
