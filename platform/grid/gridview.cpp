/*
 * A grid widget built from a source model over a MemTable, a proxy that filters and sorts, and an
 * optional grouping model. The tree view shows the proxy or the grouping model, with a row
 * indicator, a footer of column summaries and a mirrored horizontal scroll bar. Table rows are the
 * identity that survives resets: the focused table row and column, and expanded groups by their
 * value text, are saved before a view-model reset and restored after it. beginUpdate and endUpdate
 * nest; while locked, footer recomputation and the width rule are only marked due, and they run
 * once at the last endUpdate. Width rules size columns by weight or by measured content, and
 * search, sorting, header filters, column customisation and Excel export all work on the rows as
 * shown.
 */
#include "gridview.h"

#include "common/mesaj.h"
#include "platform/grid/gridparts.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridproxy.h"
#include "platform/grid/groupmodel.h"
#include "platform/grid/widthrule.h"
#include "platform/grid/xlsxexport.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMenu>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

namespace vexor {

namespace {

// Best fit measures at most this many rows per column (the likely widest ones).
constexpr int kBestFitRows = 32;
// The width of status, yes/no and picture-flag icons when best fit measures a column.
constexpr int kIconSize = 24;

} // namespace

GridView::GridView(QWidget *parent) : QFrame(parent)
{
    build();
}

GridView::GridView(GridColumns columns, QWidget *parent) : QFrame(parent)
{
    // Columns are set after build so that the header already exists to take their section widths.
    build();
    setColumns(std::move(columns));
}

GridView::~GridView() = default;

void GridView::build()
{
    setFrameShape(QFrame::NoFrame);
    m_model = new GridModel(this);
    // The chain runs source model, then proxy, then groups. Grouping reads the proxy, so groups
    // show only filtered rows, in sorted order.
    m_proxy = new GridProxy(this);
    m_proxy->setSourceModel(m_model);
    m_groups = new GroupModel(this);
    m_groups->setSourceModel(m_proxy);

    m_tree = new GridTree(this);
    m_header = new GridHeader(this);
    m_tree->setHeader(m_header);
    // The view makes headers clickable only when it sorts by itself; the grid sorts instead.
    m_header->setSectionsClickable(true);
    m_delegate = new GridDelegate(this);
    m_tree->setItemDelegate(m_delegate);
    m_indicator = new GridIndicator(this);
    m_footer = new GridFooter(this);
    m_footerCorner = new QWidget(this);
    // The corner fills the cell where the indicator and footer columns meet. It is painted in the
    // footer colour that setColours puts in its palette.
    m_footerCorner->setAutoFillBackground(true);
    m_hscroll = new QScrollBar(Qt::Horizontal, this);
    // The bar stays hidden until the inner bar's range handler finds something to scroll.
    m_hscroll->hide();

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_indicator, 0, 0);
    layout->addWidget(m_tree, 0, 1);
    layout->addWidget(m_footerCorner, 1, 0);
    layout->addWidget(m_footer, 1, 1);
    layout->addWidget(m_hscroll, 2, 0, 1, 2);

    // The footer sits between the rows and the horizontal scroll bar, so the view's own bar
    // is kept hidden and mirrored by one under the footer.
    QScrollBar *inner = m_tree->horizontalScrollBar();
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_hscroll->setRange(min, max);
        m_hscroll->setPageStep(inner->pageStep());
        m_hscroll->setSingleStep(inner->singleStep());
        // The bar shows only when there is something to scroll: a range of 0 to 0 hides it.
        m_hscroll->setVisible(max > min);
    });
    connect(inner, &QScrollBar::valueChanged, m_hscroll, &QScrollBar::setValue);
    connect(m_hscroll, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    connect(m_header, &QHeaderView::sectionClicked, this, &GridView::headerClicked);
    // The footer repaints on every section resize, so each summary stays under its column.
    connect(m_header, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
    connect(m_header, &QWidget::customContextMenuRequested, this, &GridView::showHeaderMenu);
    connect(m_proxy, &GridProxy::filtersChanged, this, &GridView::filtersChanged);
    connect(m_proxy, &GridProxy::filtersChanged, m_header->viewport(), qOverload<>(&QWidget::update));
    // Footer sums are recomputed on a reset, a data change or a layout change (sorting or
    // filtering), all seen through the proxy.
    connect(m_proxy, &QAbstractItemModel::modelReset, this, &GridView::recomputeFooter);
    connect(m_proxy, &QAbstractItemModel::dataChanged, this, &GridView::recomputeFooter);
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, &GridView::recomputeFooter);

    setColours(m_colours);
    // The tree has no model yet at this point, so useViewModel always installs one here.
    useViewModel();
}

void GridView::useViewModel()
{
    // The grouping model is used only while a group column is set; otherwise the proxy is shown
    // directly.
    QAbstractItemModel *wanted = m_groups->groupColumn() >= 0 ? static_cast<QAbstractItemModel *>(m_groups)
                                                              : static_cast<QAbstractItemModel *>(m_proxy);
    // If the wanted model is already shown, the connections and the saved state are left as they
    // are.
    if (m_tree->model() == wanted)
        return;
    // The focused row stays focused when the rows are grouped or ungrouped.
    const int focused = currentRow();
    const QModelIndex current = m_tree->currentIndex();
    // Connections to the old view model are dropped, so its resets no longer drive this grid.
    for (const QMetaObject::Connection &c : m_viewConnections)
        disconnect(c);
    m_viewConnections.clear();
    m_tree->setModel(wanted);
    // Connected after the header's own handlers: sections exist again when the state is applied.
    m_viewConnections = {
        connect(wanted, &QAbstractItemModel::modelAboutToBeReset, this, &GridView::viewModelAboutToReset),
        connect(wanted, &QAbstractItemModel::modelReset, this, &GridView::viewModelReset),
        connect(wanted, &QAbstractItemModel::layoutChanged, m_indicator, qOverload<>(&QWidget::update)),
    };
    const bool grouped = wanted == m_groups;
    m_tree->setRootIsDecorated(grouped);
    m_tree->setIndentation(grouped ? 16 : 0);
    // Group expansion does not carry across a switch. The saved row and column are applied by
    // calling viewModelReset directly.
    m_expandedGroups.clear();
    m_restoreRow = focused;
    m_restoreColumn = current.isValid() ? current.column() : -1;
    viewModelReset();
}

void GridView::setColumns(GridColumns columns)
{
    m_model->setColumns(std::move(columns));
    // Each declared column takes its declared width; a width of 0 or less takes the header's
    // default section size.
    for (int c = 0; c < m_model->declaredColumnCount(); ++c) {
        const int width = m_model->column(c).width;
        m_header->resizeSection(c, width > 0 ? width : m_header->defaultSectionSize());
    }
    applyColumnState();
    widthRuleDue();
}

const GridColumns &GridView::columns() const
{
    return m_model->columns();
}

int GridView::columnIndex(QStringView field) const
{
    return m_model->columnOf(field);
}

void GridView::setTable(const MemTable *table)
{
    // The flag marks the resets caused by a new table, so viewModelReset moves to the first row
    // instead of restoring the old one.
    m_attaching = true;
    m_model->setTable(table);
    m_attaching = false;
}

const MemTable *GridView::table() const
{
    return m_model->table();
}

void GridView::refresh()
{
    // The footer follows through the proxy's signals.
    m_model->refresh();
    m_tree->viewport()->update();
}

void GridView::beginUpdate()
{
    // Only the outermost call turns painting off. After two begins and one end, painting is still
    // off.
    if (m_updateLock++ == 0)
        setUpdatesEnabled(false);
}

void GridView::endUpdate()
{
    // An endUpdate without a matching begin is ignored, so the counter never goes below 0.
    if (m_updateLock == 0)
        return;
    if (--m_updateLock > 0)
        return;
    // Deferred footer and width work runs before painting comes back, so the first paint shows the
    // final state.
    if (m_footerDirty)
        recomputeFooter();
    if (m_widthRuleDue)
        widthRuleDue();
    setUpdatesEnabled(true);
    update();
}

void GridView::viewModelAboutToReset()
{
    // The table row is saved rather than the view row, because the view row changes under sorting
    // and grouping.
    m_restoreRow = currentRow();
    const QModelIndex current = m_tree->currentIndex();
    m_restoreColumn = current.isValid() ? current.column() : -1;
    m_expandedGroups.clear();
    // Expanded groups are remembered by their value text, since a group's index can change after
    // the reset.
    if (m_tree->model() == m_groups) {
        for (int g = 0; g < m_groups->groupCount(); ++g) {
            if (m_tree->isExpanded(m_groups->headerIndex(g)))
                m_expandedGroups.append(m_groups->groupValueText(g));
        }
    }
    // A reset ends any incremental search, because the rows it matched may be gone.
    clearSearch();
}

void GridView::viewModelReset()
{
    applyColumnState();
    if (m_tree->model() == m_groups) {
        for (int g = 0; g < m_groups->groupCount(); ++g) {
            // Every group row is reset to span all columns, then re-expanded if its value text was
            // expanded before the reset.
            m_tree->setFirstColumnSpanned(2 * g, QModelIndex(), true);
            if (m_expandedGroups.contains(m_groups->groupValueText(g)))
                m_tree->expand(m_groups->headerIndex(g));
        }
    }
    // A new table starts at its first row; a filtered, sorted or regrouped one keeps its row.
    int column = m_restoreColumn;
    // If the saved column no longer exists or is hidden, focus falls back to the first visible
    // column.
    if (column < 0 || column >= m_model->columnCount() || !m_model->column(column).shown)
        column = firstVisibleColumn();
    // The row is kept only when the reset did not come from a new table and focusRow finds the row
    // in the new model. A row that was filtered out is not kept.
    const bool kept = !m_attaching && m_restoreRow >= 0 && focusRow(m_restoreRow, column);
    QAbstractItemModel *model = m_tree->model();
    // Otherwise focus goes to the first row, but only if there is a row and the column exists in
    // the shown model.
    if (!kept && model->rowCount() > 0 && column < model->columnCount())
        m_tree->setCurrentIndex(model->index(0, column));
    m_restoreRow = -1;
    m_indicator->update();
}

void GridView::applyColumnState()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_tree->setColumnHidden(c, !m_model->column(c).shown);
    m_footer->update();
}

void GridView::recomputeFooter()
{
    // While the update lock is held, the footer is only marked dirty; the last endUpdate
    // recomputes it.
    if (isUpdateLocked()) {
        m_footerDirty = true;
        return;
    }
    m_footerDirty = false;
    // One summary per column, all reset before summing, so a column no longer summarised keeps no
    // stale value.
    m_footerValues.assign(size_t(m_model->columnCount()), SummaryValue());
    if (const MemTable *table = m_model->liveTable()) {
        // Only rows that pass the proxy's filters are summed, so the footer matches the filtered
        // view.
        const std::vector<int> &rows = m_proxy->tableRows();
        for (int c = 0; c < m_model->columnCount(); ++c) {
            const Summary kind = m_model->column(c).footer;
            if (kind != Summary::None)
                m_footerValues[size_t(c)] = summarise(*table, m_model->fieldOf(c), kind, rows);
        }
    }
    m_footer->update();
}

QString GridView::footerText(int column) const
{
    // A footer left dirty by a lock is recomputed on first read; while the lock is still held, the
    // old values are returned.
    if (m_footerDirty && !isUpdateLocked())
        const_cast<GridView *>(this)->recomputeFooter();
    if (column < 0 || size_t(column) >= m_footerValues.size())
        return QString();
    const Summary kind = m_model->column(column).footer;
    if (kind == Summary::None)
        return QString();
    const MemTable *table = m_model->liveTable();
    const int f = m_model->fieldOf(column);
    // Without a table or a field, the value is formatted as Int32.
    const FieldType type = table && f >= 0 ? table->field(f).type : FieldType::Int32;
    return summaryText(kind, m_footerValues[size_t(column)], type, m_model->numberFormat(column));
}

QString GridView::footerText(QStringView field) const
{
    return footerText(columnIndex(field));
}

SummaryValue GridView::footerValue(QStringView field) const
{
    if (m_footerDirty && !isUpdateLocked())
        const_cast<GridView *>(this)->recomputeFooter();
    const int column = columnIndex(field);
    if (column < 0 || size_t(column) >= m_footerValues.size())
        return SummaryValue();
    return m_footerValues[size_t(column)];
}

void GridView::setColumnShown(QStringView field, bool shown)
{
    const int column = columnIndex(field);
    if (column < 0)
        return;
    m_model->setColumnShown(column, shown);
    // Both the model's flag and the tree column are set. The model flag drives measuring, export
    // and footer layout; the tree column drives display.
    m_tree->setColumnHidden(column, !shown);
    m_footer->update();
    // Showing or hiding a column changes how the width is shared, so the width rule runs again.
    widthRuleDue();
}

bool GridView::isColumnShown(QStringView field) const
{
    const int column = columnIndex(field);
    return column >= 0 && m_model->column(column).shown;
}

void GridView::setColumnOffered(QStringView field, bool offered)
{
    const int column = columnIndex(field);
    if (column >= 0)
        m_model->setColumnOffered(column, offered);
}

void GridView::setColumnWidth(QStringView field, int width)
{
    const int column = columnIndex(field);
    // Negative widths are clamped to 0.
    if (column >= 0)
        m_header->resizeSection(column, qMax(0, width));
}

int GridView::columnWidth(QStringView field) const
{
    const int column = columnIndex(field);
    return column < 0 ? 0 : m_header->sectionSize(column);
}

std::vector<CustomisationEntry> GridView::customisationEntries() const
{
    return vexor::customisationEntries(m_model->columns());
}

QMenu *GridView::createCustomisationMenu(QWidget *parent)
{
    auto *menu = new QMenu(parent);
    for (const CustomisationEntry &entry : customisationEntries()) {
        QAction *action = menu->addAction(entry.caption);
        action->setCheckable(true);
        action->setChecked(entry.shown);
        const QString field = m_model->column(entry.column).field;
        // The action captures the field name rather than the column index, and toggling goes
        // through setColumnShown with its width rerun.
        connect(action, &QAction::toggled, this, [this, field](bool on) { setColumnShown(field, on); });
    }
    return menu;
}

void GridView::showHeaderMenu(const QPoint &pos)
{
    // No menu appears when customisation is off or no column can be offered.
    if (!m_customisation || customisationEntries().empty())
        return;
    QMenu *menu = createCustomisationMenu(this);
    // The popup deletes itself when closed, so repeated right clicks do not pile up menus.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(m_header->mapToGlobal(pos));
}

void GridView::setRowHeight(int height)
{
    // The height is at least 1 pixel. doItemsLayout relays out the rows so the new height takes
    // effect at once.
    m_rowHeight = qMax(1, height);
    m_tree->doItemsLayout();
    m_indicator->update();
}

void GridView::setHeaderHeight(int height)
{
    m_header->setHeight(height);
}

int GridView::headerHeight() const
{
    return m_header->sizeHint().height();
}

void GridView::setHeaderVisible(bool visible)
{
    m_tree->setHeaderHidden(!visible);
}

void GridView::setIndicatorVisible(bool visible)
{
    m_indicator->setVisible(visible);
    // The corner shows only when both the indicator and the footer do, because it fills the cell
    // where they meet.
    m_footerCorner->setVisible(visible && m_footer->isVisibleTo(this));
}

void GridView::setFooterVisible(bool visible)
{
    m_footer->setVisible(visible);
    m_footerCorner->setVisible(visible && m_indicator->isVisibleTo(this));
}

bool GridView::isFooterVisible() const
{
    return m_footer->isVisibleTo(this);
}

void GridView::setColours(const GridColours &colours)
{
    m_colours = colours;
    QPalette palette = m_tree->palette();
    // Even rows use Base and odd rows use AlternateBase, so the tree's alternating rows take the
    // grid's two row colours.
    palette.setColor(QPalette::Base, colours.rowEven);
    palette.setColor(QPalette::AlternateBase, colours.rowOdd);
    palette.setColor(QPalette::Highlight, colours.selection);
    palette.setColor(QPalette::HighlightedText, colours.selectionText);
    palette.setColor(QPalette::Text, colours.text);
    m_tree->setPalette(palette);
    QPalette corner = m_footerCorner->palette();
    corner.setColor(QPalette::Window, colours.footer);
    m_footerCorner->setPalette(corner);
    update();
}

void GridView::setPixelScrolling(bool pixels)
{
    m_tree->setVerticalScrollMode(pixels ? QAbstractItemView::ScrollPerPixel : QAbstractItemView::ScrollPerItem);
}

void GridView::setSortingEnabled(bool enabled)
{
    m_proxy->setSortingEnabled(enabled);
    m_header->viewport()->update();
}

bool GridView::isSortingEnabled() const
{
    return m_proxy->isSortingEnabled();
}

void GridView::setIncrementalSearchEnabled(bool enabled)
{
    m_incrementalSearch = enabled;
    if (!enabled)
        clearSearch();
}

void GridView::setHeaderFiltersEnabled(bool enabled)
{
    m_headerFilters = enabled;
    m_header->viewport()->update();
}

void GridView::headerClicked(int column)
{
    // Clicks are ignored when sorting is off or when the column is not backed by a table field.
    if (!m_proxy->isSortingEnabled() || m_model->fieldOf(column) < 0)
        return;
    // A second click on a column sorted ascending sorts it descending. Any other click sorts
    // ascending.
    const Qt::SortOrder order = m_proxy->sortColumn() == column && m_proxy->sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_proxy->sort(column, order);
    m_header->viewport()->update();
    // After sorting, the view scrolls to keep the focused row in sight.
    if (m_tree->currentIndex().isValid())
        m_tree->scrollTo(m_tree->currentIndex());
}

void GridView::sortByColumn(QStringView field, Qt::SortOrder order)
{
    // An empty field passes -1 to the proxy in place of a column.
    m_proxy->sort(field.isEmpty() ? -1 : columnIndex(field), order);
    m_header->viewport()->update();
}

void GridView::setHeaderFilter(QStringView field, const HeaderFilter &filter)
{
    m_proxy->setFilter(columnIndex(field), filter);
}

HeaderFilter GridView::headerFilter(QStringView field) const
{
    return m_proxy->filter(columnIndex(field));
}

void GridView::clearHeaderFilters()
{
    m_proxy->clearFilters();
}

std::vector<FilterValue> GridView::headerFilterValues(QStringView field) const
{
    return m_proxy->filterValues(columnIndex(field));
}

void GridView::showHeaderFilter(int column)
{
    if (!m_header->isFilterable(column))
        return;
    auto *popup = new HeaderFilterPopup(this, column);
    const QRect button = m_header->filterButtonRect(column);
    // The popup's right edge is aligned with the filter button's right edge, and it opens just
    // below the header. It is then kept from crossing the screen's left edge.
    QPoint at = m_header->viewport()->mapToGlobal(QPoint(button.right() - popup->width() + 1, m_header->viewport()->height()));
    if (const QScreen *s = screen())
        at.setX(qMax(s->availableGeometry().left(), at.x()));
    popup->move(at);
    popup->show();
}

void GridView::setWidthRule(WidthRule rule)
{
    m_widthRule = std::move(rule);
    widthRuleDue();
}

GridView::WidthRule GridView::screenWidthRule()
{
    return [](GridView &grid) {
        // Without a screen, a width of 0 is passed to the screen rule.
        const QScreen *s = grid.screen();
        grid.applyScreenWidthRule(s ? s->geometry().width() : 0);
    };
}

GridView::WidthRule GridView::weightsRule()
{
    return [](GridView &grid) { grid.applyProportionalWidths(); };
}

void GridView::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    widthRuleDue();
}

void GridView::widthRuleDue()
{
    if (!m_widthRule)
        return;
    // While locked, the rule is only marked due; the last endUpdate runs it.
    if (isUpdateLocked()) {
        m_widthRuleDue = true;
        return;
    }
    m_widthRuleDue = false;
    // The rule is for a grid in use; a disabled grid is being refilled.
    if (isEnabled())
        runWidthRule();
}

void GridView::runWidthRule()
{
    // The lock means section resizes made by the rule only mark the footer and rule due, instead
    // of running them again in the middle of the rule.
    beginUpdate();
    WidthRule rule = m_widthRule;  // the rule may replace itself
    rule(*this);
    // The flag is cleared after the rule, so a widthRuleDue call made while the rule ran does not
    // run it again at endUpdate.
    m_widthRuleDue = false;
    endUpdate();
}

void GridView::applyWidthRule()
{
    if (m_widthRule)
        runWidthRule();
}

void GridView::applyScreenWidthRule(int screenWidth)
{
    // widthModeForScreen chooses between proportional widths and best fit from the screen width.
    if (widthModeForScreen(screenWidth) == WidthMode::Proportional)
        applyProportionalWidths();
    else
        bestFit();
}

void GridView::applyProportionalWidths()
{
    std::vector<int> columns, weights;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!m_model->column(c).shown)
            continue;
        columns.push_back(c);
        weights.push_back(m_model->column(c).weight);
    }
    // Only visible columns share the grid's width, by weight. A negative result leaves that
    // column's width as it was.
    const std::vector<int> widths = proportionalWidths(weights, width());
    for (size_t i = 0; i < columns.size(); ++i) {
        if (widths[i] >= 0)
            m_header->resizeSection(columns[i], widths[i]);
    }
}

void GridView::bestFit()
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->column(c).shown)
            m_header->resizeSection(c, measureColumn(c));
    }
}

int GridView::captionWidth(QStringView field) const
{
    const int column = columnIndex(field);
    if (column < 0)
        return 0;
    // The header wraps a caption at a blank when the lines fit its height (paintSection), so
    // "İndirim Oran" needs only its longer word's width.
    const QString text = m_model->column(column).headerText();
    const QFontMetrics metrics(m_header->font());
    const int oneLine = metrics.horizontalAdvance(text);
    int least = oneLine;
    // Wrapping is considered only when the header holds two lines: with a header height of 36 and
    // a line spacing of 16, (36 - 4) / 16 is 2.
    if ((headerHeight() - 4) / qMax(1, metrics.lineSpacing()) >= 2) {
        // For each blank, the width needed is the wider half plus 1. The least of these over all
        // blanks is kept, so "İndirim Oran" needs the wider of its two words.
        for (qsizetype blank = text.indexOf(u' '); blank >= 0; blank = text.indexOf(u' ', blank + 1)) {
            const int longer = qMax(metrics.horizontalAdvance(text.left(blank).trimmed()),
                                    metrics.horizontalAdvance(text.mid(blank + 1).trimmed()));
            least = qMin(least, longer + 1);
        }
    }
    // The one-line text width inside measureCaption's total is replaced by the least width,
    // keeping the padding and the filter and sort extras.
    return measureCaption(column) - oneLine + least;
}

int GridView::measureCaption(int column) const
{
    // As GridHeader::paintSection lays the section out: 4 pixels either side, the filter
    // button and the sort mark at the right.
    const QFontMetrics headerMetrics(m_header->font());
    // 4 pixels on each side plus 2 more. A filterable column adds 16 and the sort column adds 10.
    int width = headerMetrics.horizontalAdvance(m_model->column(column).headerText()) + 2 * 4 + 2;
    if (m_header->isFilterable(column))
        width += 16;
    if (m_proxy->sortColumn() == column)
        width += 10;
    return width;
}

int GridView::measureColumn(int column) const
{
    const GridColumn &col = m_model->column(column);
    // Padding on both sides of a cell, the delegate's and the column's own, plus 2 pixels.
    const int pad = 2 * (GridDelegate::kPadding + col.padding) + 2;
    int width = measureCaption(column);

    switch (col.kind) {
    case CellKind::Status:
    case CellKind::YesNo:
    case CellKind::PictureFlag:
        // Icon columns are as wide as the icon plus padding, and never narrower than their
        // caption.
        return qMax(width, kIconSize + pad);
    case CellKind::Check:
        return qMax(width, m_tree->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, m_tree) + pad);
    case CellKind::Picture:
        // Picture columns keep their current width, because their content is not measured.
        return qMax(width, m_header->sectionSize(column));
    case CellKind::Value:
    case CellKind::Drawn:
        break;
    }
    const MemTable *table = m_model->liveTable();
    if (!table)
        return width;
    const std::vector<int> rows = shownTableRows();
    // Value columns measure up to 32 rows that widestRowCandidates judges likely widest. Drawn
    // columns measure the first 64 shown rows.
    const std::vector<int> candidates =
        col.kind == CellKind::Value
            ? widestRowCandidates(*table, m_model->fieldOf(column), rows, kBestFitRows)
            : std::vector<int>(rows.begin(), rows.begin() + qMin<qsizetype>(qsizetype(rows.size()), 2 * kBestFitRows));
    const QFontMetrics metrics(m_tree->font());
    for (int row : candidates) {
        QString text = m_model->displayText(row, column);
        // Text is split at line breaks, with CRLF normalised first, and the widest line decides
        // the width.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (const QString &line : text.split(u'\n'))
            width = qMax(width, metrics.horizontalAdvance(line) + pad);
    }
    // In grouped view, column 0 also carries the tree's indentation.
    if (column == 0 && m_tree->model() == m_groups)
        width += m_tree->indentation();
    return width;
}

void GridView::setGroupColumn(QStringView field)
{
    // An empty field removes grouping, and useViewModel then switches back to the proxy.
    const int column = field.isEmpty() ? -1 : columnIndex(field);
    m_groups->setGroupColumn(column);
    useViewModel();
}

QString GridView::groupColumn() const
{
    const int column = m_groups->groupColumn();
    return column < 0 ? QString() : m_model->column(column).field;
}

int GridView::groupCount() const
{
    return m_tree->model() == m_groups ? m_groups->groupCount() : 0;
}

void GridView::collapseAll()
{
    m_tree->collapseAll();
}

void GridView::expandAll()
{
    m_tree->expandAll();
}

bool GridView::isGroupExpanded(int group) const
{
    return group >= 0 && group < groupCount() && m_tree->isExpanded(m_groups->headerIndex(group));
}

void GridView::setGroupExpanded(int group, bool expanded)
{
    if (group >= 0 && group < groupCount())
        m_tree->setExpanded(m_groups->headerIndex(group), expanded);
}

int GridView::rowCount() const
{
    return m_proxy->rowCount();
}

std::vector<int> GridView::shownTableRows() const
{
    // Flat view gives the proxy's order. Grouped view gives the rows group by group, which is the
    // order shown on screen.
    if (m_tree->model() != m_groups)
        return m_proxy->tableRows();
    std::vector<int> rows;
    rows.reserve(m_proxy->tableRows().size());
    for (int g = 0; g < m_groups->groupCount(); ++g) {
        const std::span<const int> group = m_groups->groupTableRows(g);
        rows.insert(rows.end(), group.begin(), group.end());
    }
    return rows;
}

int GridView::currentRow() const
{
    const QModelIndex current = m_tree->currentIndex();
    // TableRowRole maps the focused cell back to its table row; -1 means no cell has focus.
    return current.isValid() ? current.data(TableRowRole).toInt() : -1;
}

QModelIndex GridView::indexOfTableRow(int tableRow, int column) const
{
    if (m_tree->model() == m_groups)
        return m_groups->indexOfTableRow(tableRow, column);
    const int row = m_proxy->proxyRow(tableRow);
    return row < 0 ? QModelIndex() : m_proxy->index(row, column);
}

int GridView::firstVisibleColumn() const
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (m_model->column(c).shown)
            return c;
    }
    // If no column is visible, column 0 is used.
    return 0;
}

bool GridView::setCurrentRow(int tableRow)
{
    const QModelIndex current = m_tree->currentIndex();
    // The current column is kept when moving to another row.
    return focusRow(tableRow, current.isValid() ? current.column() : firstVisibleColumn());
}

bool GridView::focusRow(int tableRow, int column)
{
    if (column < 0 || column >= m_model->columnCount())
        column = firstVisibleColumn();
    const QModelIndex index = indexOfTableRow(tableRow, column);
    if (!index.isValid())
        return false;
    // A row inside a collapsed group has its group expanded, so the row becomes visible before it
    // is focused.
    if (index.parent().isValid())
        m_tree->expand(index.parent());
    m_tree->setCurrentIndex(index);
    m_tree->scrollTo(index);
    return true;
}

QString GridView::currentField() const
{
    const QModelIndex current = m_tree->currentIndex();
    return current.isValid() ? m_model->column(current.column()).field : QString();
}

void GridView::setCurrentField(QStringView field)
{
    const int column = columnIndex(field);
    const QModelIndex current = m_tree->currentIndex();
    if (column < 0 || !current.isValid())
        return;
    m_tree->setCurrentIndex(current.siblingAtColumn(column));
}

void GridView::onCurrentChanged()
{
    // Any focus change not made by the search itself ends the incremental search.
    if (!m_searchMoving)
        clearSearch();
    m_indicator->update();
    emit currentRowChanged(currentRow());
}

int GridView::searchColumn() const
{
    auto searchable = [this](int c) {
        // A column is searchable when it is shown, holds plain values and is backed by a table
        // field.
        return c >= 0 && c < m_model->columnCount() && m_model->column(c).shown && m_model->column(c).kind == CellKind::Value
               && m_model->fieldOf(c) >= 0;
    };
    const QModelIndex current = m_tree->currentIndex();
    if (current.isValid() && searchable(current.column()))
        return current.column();
    // Typed letters are meant for text: the first text column, else any column of values.
    const MemTable *table = m_model->liveTable();
    int fallback = -1;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!searchable(c))
            continue;
        // The first string column is preferred. Otherwise the first searchable column of any type
        // is used.
        if (table && table->field(m_model->fieldOf(c)).type == FieldType::String)
            return c;
        if (fallback < 0)
            fallback = c;
    }
    return fallback;
}

bool GridView::typeSearch(const QString &text)
{
    const int column = searchColumn();
    const MemTable *table = m_model->liveTable();
    if (column < 0 || !table)
        return false;
    const std::vector<int> rows = shownTableRows();
    const auto at = std::find(rows.begin(), rows.end(), currentRow());
    // The search starts at the current row's position, or at 0 if the current row is not shown.
    const int from = at == rows.end() ? 0 : int(at - rows.begin());
    // Keys build up the prefix: typing "a" then "b" searches "ab" from the current row, so a row
    // that already matches stays put.
    const QString wanted = m_search + text;
    const int found = findByPrefix(int(rows.size()), from, 1, wanted,
                                   [&](int i) { return m_model->displayText(rows[size_t(i)], column); });
    // A key that matches nothing is ignored, as if it had not been typed.
    if (found < 0)
        return false;
    m_search = wanted;
    // The flag stops onCurrentChanged from clearing the search this move belongs to.
    m_searchMoving = true;
    const QModelIndex current = m_tree->currentIndex();
    setCurrentRow(rows[size_t(found)]);
    // Focus moves to the searched column, so the matched text is what the cursor stands on.
    if (!current.isValid() || current.column() != column)
        m_tree->setCurrentIndex(m_tree->currentIndex().siblingAtColumn(column));
    m_searchMoving = false;
    m_tree->viewport()->update();
    return true;
}

bool GridView::searchAgain(int step)
{
    const int column = searchColumn();
    if (column < 0 || m_search.isEmpty())
        return false;
    const std::vector<int> rows = shownTableRows();
    const auto at = std::find(rows.begin(), rows.end(), currentRow());
    // Searching again needs a focused row that is shown, since it steps from that row.
    if (at == rows.end())
        return false;
    // The search starts one step away from the current row; a negative step searches backwards.
    const int from = int(at - rows.begin()) + step;
    const int found = findByPrefix(int(rows.size()), from, step, m_search,
                                   [&](int i) { return m_model->displayText(rows[size_t(i)], column); });
    if (found < 0)
        return false;
    m_searchMoving = true;
    setCurrentRow(rows[size_t(found)]);
    m_searchMoving = false;
    m_tree->viewport()->update();
    return true;
}

void GridView::clearSearch()
{
    if (m_search.isEmpty())
        return;
    m_search.clear();
    m_tree->viewport()->update();
}

QTreeView *GridView::treeView() const
{
    return m_tree;
}

bool GridView::excelKaydet()
{
    QFileDialog dialog(window(), QStringLiteral("Excel Kaydet"));
    dialog.setObjectName(QStringLiteral("excelKaydetDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Excel (*.xls*)"));
    dialog.setDefaultSuffix(QStringLiteral("xlsx"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    const QString chosen = dialog.selectedFiles().constFirst();
    // excelFileName may return a name that differs from the chosen one. The overwrite question is
    // then asked here, and declining it saves nothing.
    const QString path = excelFileName(chosen);
    // The dialog asked about overwriting the name it was given, not the mended one.
    if (path != chosen && QFileInfo::exists(path)
        && MesajGoster(QStringLiteral("%1 zaten var. Üzerine yazılsın mı?").arg(QFileInfo(path).fileName()),
                       MessageQuestion, kButtonsYesNo, ButtonNo) != ResultYes)
        return false;
    exportWorkbook(path);
    return true;
}

void GridView::exportWorkbook(const QString &path) const
{
    std::vector<ExportColumn> columns;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn &col = m_model->column(c);
        // Picture columns are left out, and each exported column takes its on-screen width.
        if (col.shown && col.kind != CellKind::Picture)
            columns.push_back({c, col.headerText(), m_header->sectionSize(c)});
    }
    std::vector<ExportRow> rows;
    if (m_tree->model() == m_groups) {
        for (int g = 0; g < m_groups->groupCount(); ++g) {
            ExportRow header;
            header.kind = ExportRow::Kind::GroupHeader;
            header.text = m_groups->groupHeaderText(g);
            rows.push_back(std::move(header));
            // Each group exports as a header row, its data rows, and a summary row that holds a
            // value for every model column.
            for (int t : m_groups->groupTableRows(g))
                rows.push_back({ExportRow::Kind::Data, t, QString(), {}, true});
            ExportRow footer;
            footer.kind = ExportRow::Kind::Summary;
            for (int c = 0; c < m_model->columnCount(); ++c)
                footer.summaries.push_back(m_groups->groupSummary(g, c));
            rows.push_back(std::move(footer));
        }
    } else {
        // One extra slot is reserved for a possible grand-total row.
        rows.reserve(m_proxy->tableRows().size() + 1);
        for (int t : m_proxy->tableRows())
            rows.push_back({ExportRow::Kind::Data, t, QString(), {}, false});
    }
    const bool anySummary = std::any_of(columns.begin(), columns.end(),
                                        [&](const ExportColumn &c) { return m_model->column(c.column).footer != Summary::None; });
    // A grand-total row is exported only when the footer is shown and at least one exported column
    // has a summary.
    if (isFooterVisible() && anySummary) {
        // A dirty footer is recomputed first, so the exported totals match the data.
        if (m_footerDirty)
            const_cast<GridView *>(this)->recomputeFooter();
        ExportRow footer;
        footer.kind = ExportRow::Kind::Summary;
        footer.summaries = m_footerValues;
        rows.push_back(std::move(footer));
    }
    writeWorkbook(path, *m_model, columns, rows);
}

} // namespace vexor
