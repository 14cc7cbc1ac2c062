// The grid's item models: the table model with its two values per cell, the filter and sort
// proxy and the grouping model, each under QAbstractItemModelTester while it resets,
// filters, sorts and groups.

#include "guimain.h"
#include "common/formats.h"
#include "common/memtable.h"
#include "platform/grid/gridmodel.h"
#include "platform/grid/gridproxy.h"
#include "platform/grid/groupmodel.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QSignalSpy>
#include <QtTest>

using namespace vexor;
using namespace Qt::StringLiterals;

namespace {

// Every tester reports a broken model contract, such as a wrong signal order during a reset or a
// layout change, as a failure of the running test function.
constexpr auto kQtTest = QAbstractItemModelTester::FailureReportingMode::QtTest;

// Order lines of three representatives. Columns: IDNO, SATICIADI, CARIADI, TUTAR, DURUM,
// Y, SEC, RESIM, TARIH and NOTLAR (which no column declares).
MemTable orders()
{
    MemTable t;
    // The loop below writes by these field positions. The model appends NOTLAR, the one field that
    // no declared column names, after the twelve declared columns, which gives it model column 12.
    t.setFields({{u"IDNO"_s, FieldType::Int32, {}},
                 {u"SATICIADI"_s, FieldType::String, {}},
                 {u"CARIADI"_s, FieldType::String, {}},
                 {u"TUTAR"_s, FieldType::Double, {}},
                 {u"DURUM"_s, FieldType::Int32, {}},
                 {u"Y"_s, FieldType::Int32, {}},
                 {u"SEC"_s, FieldType::Int32, {}},
                 {u"RESIM"_s, FieldType::Int32, {}},
                 {u"TARIH"_s, FieldType::Date, {}},
                 {u"NOTLAR"_s, FieldType::String, {}}});
    struct Row { int id; const char16_t *satici; const char16_t *cari; double tutar; int durum; int y; int sec; int resim; };
    // Ahmet has table rows 1 and 4 (TUTAR 300 + 10 = 310), Mehmet has row 3 (4000) and Zeynep has
    // rows 0 and 2 (1250.5 + 99.9 = 1350.4). DURUM 9 is the status the data rows treat as unknown,
    // and Y 2 is the value above 1.
    const Row rows[] = {
        {101, u"Zeynep", u"Özkan Oto", 1250.5, 1, 1, 1, 1},
        {102, u"Ahmet", u"Çelik Yedek Parça", 300, 0, 0, 0, 0},
        {103, u"Zeynep", u"Akın Motor", 99.9, 3, 2, 0, 1},
        {104, u"Mehmet", u"Işık Otomotiv", 4000, 5, 0, 1, 0},
        {105, u"Ahmet", u"Bora Ticaret", 10, 9, 1, 1, 0},
    };
    for (const Row &r : rows) {
        // appendRow returns the index of the new row, so the setters below fill the row it just
        // created.
        const int i = t.appendRow();
        t.setInt(i, 0, r.id);
        t.setString(i, 1, QStringView(r.satici));
        t.setString(i, 2, QStringView(r.cari));
        t.setDouble(i, 3, r.tutar);
        t.setInt(i, 4, r.durum);
        t.setInt(i, 5, r.y);
        t.setInt(i, 6, r.sec);
        t.setInt(i, 7, r.resim);
        // Each row's TARIH value is one more than the previous row's, so row 2 lies two days after
        // row 0.
        t.setDouble(i, 8, 45296 + i);
        t.setString(i, 9, u"not");
    }
    FloatAlanBicimle(t);
    return t;
}

// Model column order follows this declaration, not the field order: SEC comes first although it is
// field 6. OEM9, BILGI and D name no field of orders(), so fieldOf reports -1 for OEM9.
GridColumns orderColumns()
{
    // Designated initializers must follow the member order of GridColumn, so fields can be left
    // out but never reordered.
    return {
        {.field = u"SEC"_s, .caption = u"Seç"_s, .offered = false, .kind = CellKind::Check},
        {.field = u"IDNO"_s, .caption = u"Sipariş No"_s, .footer = Summary::Count},
        {.field = u"SATICIADI"_s, .shown = false},
        {.field = u"CARIADI"_s, .caption = u"Cari Adı"_s, .weight = 3},
        {.field = u"TUTAR"_s, .caption = u"Tutar"_s, .footer = Summary::Sum},
        {.field = u"DURUM"_s, .caption = u"Durum"_s, .kind = CellKind::Status},
        {.field = u"Y"_s, .caption = u"Yeni"_s, .kind = CellKind::YesNo},
        {.field = u"RESIM"_s, .caption = u"Resim"_s, .kind = CellKind::PictureFlag},
        {.field = u"OEM9"_s, .caption = u"Oem9"_s},
        {.field = u"BILGI"_s, .caption = u"Bilgi"_s, .kind = CellKind::Drawn,
         .text = [](const MemTable &t, int row) -> QString { return u"Tutar: "_s + t.displayText(row, 3); }},
        {.field = u"D"_s, .caption = kBlankCaption, .alignment = Qt::AlignHCenter},
        {.field = u"TARIH"_s, .caption = u"Tarih"_s},
    };
}

// Model columns of the declaration above.
enum Col { SEC, IDNO, SATICIADI, CARIADI, TUTAR, DURUM, Y, RESIM, OEM9, BILGI, D, TARIH, NOTLAR };

// Given a group header index as parent, this returns that group's rows in the group model's
// current order.
QStringList cariOf(const QAbstractItemModel &m, const QModelIndex &parent = QModelIndex())
{
    QStringList out;
    for (int r = 0; r < m.rowCount(parent); ++r)
        out << m.index(r, CARIADI, parent).data().toString();
    return out;
}

} // namespace

class TestGridModels : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey)); }

    void twoValuesPerCell();
    void iconAndCheckCells_data();
    void iconAndCheckCells();
    void attachDetachAndRefresh();

    void sortKeepsSelectedRows();
    void sortSwitchedOff();
    void filtersAndTheirValues();

    void groupsWithFooters();
    void groupsFollowFiltersAndSorting();
};

void TestGridModels::twoValuesPerCell()
{
    // The tester is attached before setColumns and setTable, so it also checks the reset that
    // attaching the table causes.
    const MemTable t = orders();
    GridModel model;
    QAbstractItemModelTester tester(&model, kQtTest);
    model.setColumns(orderColumns());
    model.setTable(&t);

    QCOMPARE(model.rowCount(), 5);
    // Hidden SATICIADI still counts as a column; only being undeclared makes NOTLAR extra.
    QCOMPARE(model.columnCount(), 13);  // 12 declared and NOTLAR
    QCOMPARE(model.index(0, TUTAR).data().toString(), u"1.250,50"_s);
    // DisplayRole carries the locale-formatted text and RawValueRole the typed field value, so
    // sorting and filtering need not parse text.
    QCOMPARE(model.index(0, TUTAR).data(RawValueRole), QVariant(1250.5));
    QCOMPARE(model.index(3, IDNO).data(RawValueRole), QVariant(104));
    // TARIH is written as a double, but its Date field type makes the raw value a QDate.
    QCOMPARE(model.index(2, TARIH).data(RawValueRole).toDate(), QDate(2024, 1, 7));
    // No proxy is involved here, so model row 4 is table row 4.
    QCOMPARE(model.index(4, TUTAR).data(TableRowRole), QVariant(4));
    // The drawn text comes from the column's lambda, which formats TUTAR through the table's
    // displayText.
    QCOMPARE(model.index(0, BILGI).data().toString(), u"Tutar: 1.250,50"_s);
    // A drawn column has no raw value; this is why sorting and filtering on BILGI are refused
    // further down.
    QVERIFY(!model.index(0, BILGI).data(RawValueRole).isValid());
    QVERIFY(model.index(0, OEM9).data().toString().isEmpty());
    // OEM9 names no table field, so its cells are blank rather than an error.
    QCOMPARE(model.fieldOf(OEM9), -1);

    QCOMPARE(model.headerData(CARIADI, Qt::Horizontal).toString(), u"Cari Adı"_s);
    // Without a caption, the header falls back to the field name.
    QCOMPARE(model.headerData(SATICIADI, Qt::Horizontal).toString(), u"SATICIADI"_s);
    // kBlankCaption yields an empty header, unlike an absent caption.
    QCOMPARE(model.headerData(D, Qt::Horizontal).toString(), QString());
    QCOMPARE(model.headerData(NOTLAR, Qt::Horizontal).toString(), u"NOTLAR"_s);
    QVERIFY(!model.column(NOTLAR).shown);
    QVERIFY(!model.column(NOTLAR).offered);

    // Double columns align right and strings left; the status kind and D's explicit alignment
    // centre horizontally, and every column gets AlignVCenter added.
    QCOMPARE(model.alignment(TUTAR), Qt::AlignRight | Qt::AlignVCenter);
    QCOMPARE(model.alignment(CARIADI), Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(model.alignment(DURUM), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(model.alignment(D), Qt::AlignHCenter | Qt::AlignVCenter);
    QCOMPARE(model.numberFormat(TUTAR), kTutarBicimi);

    // Read-only: nothing is editable, not even the check box.
    QVERIFY(!(model.flags(model.index(0, SEC)) & (Qt::ItemIsEditable | Qt::ItemIsUserCheckable)));
    // setData refuses even a check-state change, which keeps the grid a pure view of the table.
    QVERIFY(!model.setData(model.index(0, SEC), Qt::Unchecked, Qt::CheckStateRole));
}

void TestGridModels::iconAndCheckCells_data()
{
    // Rows 0–4 come from orders(); row 5 is the all-null row that iconAndCheckCells appends.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icon");

    QTest::newRow("status 1") << 0 << int(DURUM) << u"Var"_s << true;
    QTest::newRow("status 0 has an icon too") << 1 << int(DURUM) << u"Yok"_s << true;
    QTest::newRow("status 5") << 3 << int(DURUM) << u"Tedarik Sürecinde"_s << true;
    // DURUM 9 maps to no text and no icon, and neither does null.
    QTest::newRow("unknown status") << 4 << int(DURUM) << QString() << false;
    QTest::newRow("null status") << 5 << int(DURUM) << QString() << false;
    QTest::newRow("yes") << 0 << int(Y) << u"Evet"_s << true;
    QTest::newRow("yes above 1") << 2 << int(Y) << u"Evet"_s << true;
    QTest::newRow("no") << 1 << int(Y) << u"Hayır"_s << true;
    // A null YesNo cell reads as "no" rather than blank.
    QTest::newRow("blank shows no") << 5 << int(Y) << u"Hayır"_s << true;
    QTest::newRow("picture") << 0 << int(RESIM) << u"Var"_s << true;
    QTest::newRow("no picture") << 1 << int(RESIM) << QString() << false;
    // SEC carries its state through CheckStateRole instead of an icon.
    QTest::newRow("checked") << 0 << int(SEC) << u"Evet"_s << false;
    QTest::newRow("unchecked") << 1 << int(SEC) << u"Hayır"_s << false;
}

void TestGridModels::iconAndCheckCells()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(bool, icon);
    MemTable t = orders();
    // Appended after the five order rows, so it is row 5, with every field null.
    const int blank = t.appendRow();
    for (int c = 0; c < t.fieldCount(); ++c)
        t.setNull(blank, c);
    GridModel model;
    model.setColumns(orderColumns());
    model.setTable(&t);

    const QModelIndex index = model.index(row, column);
    // These kinds paint through an icon or a check box, so cellText carries their text while
    // DisplayRole stays empty.
    QCOMPARE(model.cellText(row, column), text);
    QCOMPARE(index.data(Qt::DecorationRole).isValid(), icon);
    QVERIFY(index.data(Qt::DisplayRole).toString().isEmpty());
    if (column == SEC)
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(text == u"Evet"_s ? Qt::Checked : Qt::Unchecked));
    else
        QVERIFY(!index.data(Qt::CheckStateRole).isValid());
}

void TestGridModels::attachDetachAndRefresh()
{
    MemTable t = orders();
    GridModel model;
    GridProxy proxy;
    proxy.setSourceModel(&model);
    // Both testers check every reset and refresh sequence, at the model and again through the
    // proxy.
    QAbstractItemModelTester modelTester(&model, kQtTest);
    QAbstractItemModelTester proxyTester(&proxy, kQtTest);
    model.setColumns(orderColumns());
    model.setTable(&t);
    QCOMPARE(proxy.rowCount(), 5);

    // Detached while a worker refills the table: the model reads nothing.
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    // Detaching keeps the twelve declared columns but drops NOTLAR, which existed only because the
    // table had it.
    model.setTable(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.columnCount(), 12);
    QCOMPARE(proxy.rowCount(), 0);
    // The table is reshaped while detached: IDNO plus two new fields, giving 12 declared columns +
    // EK1 + EK2 = 14.
    t.setFields({{u"IDNO"_s, FieldType::Int32, {}}, {u"EK1"_s, FieldType::String, {}}, {u"EK2"_s, FieldType::String, {}}});
    t.setInt(t.appendRow(), 0, 7);
    model.setTable(&t);
    // One reset for the detach and one for the reattach.
    QCOMPARE(resets.count(), 2);
    QCOMPARE(model.columnCount(), 14);
    QCOMPARE(proxy.rowCount(), 1);
    QCOMPARE(model.index(0, IDNO).data().toString(), u"7"_s);
    QCOMPARE(model.fieldOf(CARIADI), -1);

    // Cells changed in place: repainted, not reset.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Same rows and same shape: refresh is expected to emit one dataChanged and no reset.
    t.setInt(0, 0, 8);
    model.refresh();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(resets.count(), 2);
    QCOMPARE(proxy.index(0, IDNO).data().toString(), u"8"_s);

    // Rows came: reset.
    t.setInt(t.appendRow(), 0, 9);
    model.refresh();
    QCOMPARE(resets.count(), 3);
    QCOMPARE(proxy.rowCount(), 2);

    // Many changed rows reach the views as one layout change, not a repaint of every cell.
    for (int i = 0; i < 100; ++i)
        t.setInt(t.appendRow(), 0, i);
    // This refresh takes in the 100 new rows; the spies are created after it, so they see only the
    // next refresh.
    model.refresh();
    QSignalSpy proxyChanged(&proxy, &QAbstractItemModel::dataChanged);
    QSignalSpy proxyLayout(&proxy, &QAbstractItemModel::layoutChanged);
    // Every one of the 102 rows changes, and the proxy passes this on as a single layoutChanged.
    for (int r = 0; r < t.rowCount(); ++r)
        t.setInt(r, 0, 1000 + r);
    model.refresh();
    QCOMPARE(proxyChanged.count(), 0);
    QCOMPARE(proxyLayout.count(), 1);
    // The proxy is unsorted, so proxy row 101 is table row 101, now 1000 + 101.
    QCOMPARE(proxy.index(101, IDNO).data().toString(), u"1101"_s);

    // A closed table shows nothing until it is opened again.
    t.close();
    // The model still points at t; after close, refresh shows no rows.
    model.refresh();
    QCOMPARE(model.rowCount(), 0);
    // Assigning a fresh table into the same object is picked up by refresh alone, without
    // setTable.
    t = orders();
    model.refresh();
    QCOMPARE(model.rowCount(), 5);
}

void TestGridModels::sortKeepsSelectedRows()
{
    const MemTable t = orders();
    GridModel model;
    GridProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, kQtTest);
    model.setColumns(orderColumns());
    model.setTable(&t);

    QItemSelectionModel selection(&proxy);
    // The proxy is unsorted here, so proxy row 3 is table row 3, Işık Otomotiv.
    selection.setCurrentIndex(proxy.index(3, CARIADI), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    const QPersistentModelIndex held = proxy.index(3, TUTAR);
    // Sorting must move rows through a layout change; a reset would drop the selection and the
    // persistent index.
    QSignalSpy resets(&proxy, &QAbstractItemModel::modelReset);

    proxy.sort(CARIADI, Qt::AscendingOrder);
    // Turkish order places Ç after B, and dotless-I Işık before Ö.
    QCOMPARE(cariOf(proxy), (QStringList{u"Akın Motor"_s, u"Bora Ticaret"_s, u"Çelik Yedek Parça"_s, u"Işık Otomotiv"_s, u"Özkan Oto"_s}));
    QCOMPARE(resets.count(), 0);
    // The row that was selected is still selected and still current, wherever it went.
    QCOMPARE(held.data(TableRowRole).toInt(), 3);
    QCOMPARE(selection.currentIndex().data(TableRowRole).toInt(), 3);
    QCOMPARE(selection.selectedRows().size(), 1);
    QCOMPARE(selection.selectedRows().first().data(TableRowRole).toInt(), 3);

    // The largest amount, 4000, is table row 3, so the held index moves to proxy row 0.
    proxy.sort(TUTAR, Qt::DescendingOrder);
    QCOMPARE(proxy.index(0, TUTAR).data().toString(), u"4.000,00"_s);
    QCOMPARE(proxy.index(4, TUTAR).data().toString(), u"10,00"_s);
    QCOMPARE(held.row(), 0);

    // A drawn column has no value to sort by.
    proxy.sort(BILGI, Qt::AscendingOrder);
    QCOMPARE(proxy.sortColumn(), int(TUTAR));
    // sort(-1) returns to table order; tableRows lists the table row behind each proxy row.
    proxy.sort(-1);
    QCOMPARE(proxy.tableRows(), (std::vector<int>{0, 1, 2, 3, 4}));
}

void TestGridModels::sortSwitchedOff()
{
    const MemTable t = orders();
    GridModel model;
    GridProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, kQtTest);
    model.setColumns(orderColumns());
    model.setTable(&t);
    proxy.sort(TUTAR, Qt::AscendingOrder);
    // By amount: 10 (row 4), 99.9 (row 2), 300 (row 1), 1250.5 (row 0), 4000 (row 3).
    QCOMPARE(proxy.tableRows(), (std::vector<int>{4, 2, 1, 0, 3}));

    // A statement keeps the server's order: switching sorting off restores it for good.
    proxy.setSortingEnabled(false);
    QCOMPARE(proxy.tableRows(), (std::vector<int>{0, 1, 2, 3, 4}));
    proxy.sort(CARIADI, Qt::DescendingOrder);
    QCOMPARE(proxy.sortColumn(), -1);
    QCOMPARE(proxy.tableRows(), (std::vector<int>{0, 1, 2, 3, 4}));
}

void TestGridModels::filtersAndTheirValues()
{
    MemTable t = orders();
    GridModel model;
    GridProxy proxy;
    proxy.setSourceModel(&model);
    QAbstractItemModelTester tester(&proxy, kQtTest);
    model.setColumns(orderColumns());
    model.setTable(&t);
    // Sorting first shows that filtering keeps the current order.
    proxy.sort(TUTAR, Qt::AscendingOrder);
    QSignalSpy changed(&proxy, &GridProxy::filtersChanged);

    HeaderFilter ahmet;
    // A value filter matches the typed cell key, here the representative's string.
    ahmet.values = {CellKey{std::string("Ahmet")}};
    proxy.setFilter(SATICIADI, ahmet);
    QCOMPARE(changed.count(), 1);
    // Filtered rows keep the sort order.
    QCOMPARE(proxy.tableRows(), (std::vector<int>{4, 1}));
    // proxyRow maps a table row to its proxy row, or -1 when the row is filtered out: table row 0
    // belongs to Zeynep.
    QCOMPARE(proxy.proxyRow(0), -1);
    QCOMPARE(proxy.proxyRow(1), 1);
    QVERIFY(!proxy.mapFromSource(model.index(0, 0)).isValid());
    QCOMPARE(proxy.mapToSource(proxy.index(0, TUTAR)), model.index(4, TUTAR));

    // The status list offers what the other filters leave: Ahmet's two statuses.
    QStringList statuses;
    // Values are collected from rows passing the other filters: Ahmet's DURUM 0 gives "Yok", and 9
    // gives empty text.
    for (const FilterValue &v : proxy.filterValues(DURUM))
        statuses << v.text;
    QCOMPARE(statuses, (QStringList{u"Yok"_s, QString()}));
    // Its own list still offers every representative.
    QCOMPARE(proxy.filterValues(SATICIADI).size(), size_t(3));

    HeaderFilter text;
    // The lower-case text matches "Bora Ticaret", and only Ahmet's row 4 meets both filters.
    text.text = u"ticaret"_s;
    proxy.setFilter(CARIADI, text);
    QCOMPARE(proxy.tableRows(), (std::vector<int>{4}));

    // Filters survive a reload of the same shape.
    t = orders();
    model.setTable(&t);
    QCOMPARE(proxy.tableRows(), (std::vector<int>{4}));
    QVERIFY(proxy.isFiltered(CARIADI));

    // An empty HeaderFilter removes this column's filter and leaves Ahmet's in place.
    proxy.setFilter(CARIADI, HeaderFilter());
    QCOMPARE(proxy.tableRows(), (std::vector<int>{4, 1}));
    proxy.clearFilters();
    QCOMPARE(proxy.rowCount(), 5);
    QVERIFY(!proxy.hasFilters());
    // A drawn column has no values to filter by.
    proxy.setFilter(BILGI, text);
    QVERIFY(!proxy.hasFilters());
}

void TestGridModels::groupsWithFooters()
{
    const MemTable t = orders();
    GridModel model;
    GridProxy proxy;
    GroupModel groups;
    proxy.setSourceModel(&model);
    groups.setSourceModel(&proxy);
    QAbstractItemModelTester tester(&groups, kQtTest);
    model.setColumns(orderColumns());
    model.setTable(&t);
    // The group model shows no rows until a group column is set.
    QCOMPARE(groups.rowCount(), 0);  // not grouped yet

    groups.setGroupColumn(SATICIADI);
    QCOMPARE(groups.groupCount(), 3);
    // Three groups (Ahmet, Mehmet, Zeynep) in ascending order, each a header row followed by a
    // footer row: headers at 0, 2, 4 and footers at 1, 3, 5.
    QCOMPARE(groups.rowCount(), 6);  // a header and a footer per group
    QCOMPARE(groups.index(0, 0).data().toString(), u"SATICIADI: Ahmet"_s);
    QCOMPARE(groups.index(2, 0).data().toString(), u"SATICIADI: Mehmet"_s);
    QCOMPARE(groups.index(4, 0).data().toString(), u"SATICIADI: Zeynep"_s);
    QCOMPARE(groups.index(0, 0).data(RowKindRole).toInt(), int(GridRowKind::GroupHeader));
    QCOMPARE(groups.index(1, TUTAR).data(RowKindRole).toInt(), int(GridRowKind::GroupFooter));

    // Footers are top-level rows: they show while the group is collapsed.
    QCOMPARE(groups.rowCount(groups.index(1, 0)), 0);
    // Ahmet's sum: 300 + 10 = 310,00; IDNO's Count footer gives his 2 rows.
    QCOMPARE(groups.index(1, TUTAR).data().toString(), u"310,00"_s);
    QCOMPARE(groups.index(1, IDNO).data().toString(), u"2"_s);
    QCOMPARE(groups.index(5, TUTAR).data().toString(), u"1.350,40"_s);
    // Columns declared without a footer summary stay blank in footer rows.
    QVERIFY(groups.index(1, CARIADI).data().toString().isEmpty());

    const QModelIndex zeynep = groups.index(4, 0);
    // Without sorting, the children keep proxy order: table rows 0 and 2.
    QCOMPARE(cariOf(groups, zeynep), (QStringList{u"Özkan Oto"_s, u"Akın Motor"_s}));
    QCOMPARE(groups.index(1, TUTAR, zeynep).data(RawValueRole), QVariant(99.9));
    // Table row 3 is Mehmet's only row, found under the header at row 2; groupOf reports it as
    // group 1, counting from 0.
    const QModelIndex found = groups.indexOfTableRow(3, TUTAR);
    QCOMPARE(found.data(TableRowRole).toInt(), 3);
    QCOMPARE(found.parent(), groups.index(2, 0));
    QCOMPARE(groups.groupOf(found), 1);
}

void TestGridModels::groupsFollowFiltersAndSorting()
{
    const MemTable t = orders();
    GridModel model;
    GridProxy proxy;
    GroupModel groups;
    proxy.setSourceModel(&model);
    groups.setSourceModel(&proxy);
    QAbstractItemModelTester proxyTester(&proxy, kQtTest);
    QAbstractItemModelTester groupTester(&groups, kQtTest);
    model.setColumns(orderColumns());
    model.setTable(&t);
    groups.setGroupColumn(SATICIADI);

    // Sorting orders the rows within each group; the groups stay in ascending order.
    groups.sort(TUTAR, Qt::AscendingOrder);
    QCOMPARE(cariOf(groups, groups.index(4, 0)), (QStringList{u"Akın Motor"_s, u"Özkan Oto"_s}));
    QCOMPARE(cariOf(groups, groups.index(0, 0)), (QStringList{u"Bora Ticaret"_s, u"Çelik Yedek Parça"_s}));
    groups.sort(TUTAR, Qt::DescendingOrder);
    QCOMPARE(groups.index(0, 0).data().toString(), u"SATICIADI: Ahmet"_s);
    QCOMPARE(cariOf(groups, groups.index(0, 0)), (QStringList{u"Çelik Yedek Parça"_s, u"Bora Ticaret"_s}));

    // A filter leaves out rows, and groups that lose all their rows.
    HeaderFilter big;
    // Double keys match the raw amounts exactly, and each representative keeps one row (300, 4000,
    // 1250.5), so all 3 groups remain.
    big.values = {CellKey{300.0}, CellKey{4000.0}, CellKey{1250.5}};
    proxy.setFilter(TUTAR, big);
    QCOMPARE(groups.groupCount(), 3);
    QCOMPARE(groups.index(1, TUTAR).data().toString(), u"300,00"_s);
    HeaderFilter notMehmet;
    notMehmet.values = {CellKey{std::string("Ahmet")}, CellKey{std::string("Zeynep")}};
    // Leaving out Mehmet empties his group, which then disappears; row 3 is now Zeynep's footer,
    // counting 1 row.
    proxy.setFilter(SATICIADI, notMehmet);
    QCOMPARE(groups.groupCount(), 2);
    QCOMPARE(groups.index(3, IDNO).data().toString(), u"1"_s);

    // Detaching the table empties the whole chain, proxy and groups included.
    model.setTable(nullptr);
    QCOMPARE(groups.rowCount(), 0);
}

VEXOR_GUI_TEST_MAIN(TestGridModels)
#include "tst_grid_models.moc"
