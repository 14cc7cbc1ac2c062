#pragma once

#include "common/memtable.h"

#include <QDialog>

#include <memory>

class QDateEdit;
class QPushButton;
class QTabWidget;

namespace vexor {

class Connection;
class GridView;
class TableReader;
class TSonucBilgisi;

// Fills `table`, whose columns are fixed, from a returned table: the returned columns are
// matched to the fixed ones by name (exact, then ignoring case); returned columns that are
// not among them are dropped, fixed ones the result lacks stay empty. The previous rows go.
void satirlariAdlaKopyala(TableReader &reader, MemTable &table);

// "Raporlar", opened maximised: the orders taken in a date range grouped by representative
// ("Alınan Siparişler") and the stocks sold in it ("Satılan Stoklar"). It only reads.
// "Göster" loads the active tab only, on the UI thread, through the silent opener: a
// connection that cannot be opened changes nothing and says nothing; an error of the call
// itself reaches the general error report.
class Traporform : public QDialog
{
    Q_OBJECT

public:
    explicit Traporform(QWidget *owner = nullptr);
    ~Traporform() override;

    // Set by the caller: a clone of the shared connection, which the window owns from then
    // on, and the session record itself.
    std::unique_ptr<Connection> bag;
    TSonucBilgisi *sbilgi = nullptr;

    // "Göster".
    void Button1Click();

    MemTable siparis;
    MemTable stok;

    QDateEdit *tarih1 = nullptr;
    QDateEdit *tarih2 = nullptr;
    QPushButton *Button1 = nullptr;
    QTabWidget *sayfalar = nullptr;
    QWidget *tabsiparis = nullptr;
    QWidget *tabstok = nullptr;
    GridView *siparisGrid = nullptr;
    GridView *stokGrid = nullptr;
};

} // namespace vexor
