#pragma once

#include "quickorder.h"

#include "server/remotecall.h"

#include <QDialog>
#include <QList>

#include <memory>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace vexor {

class GridView;
class TabContext;

// "Hızlı Sipariş": a list of codes and quantities (pasted, or a CSV or TSV file) is looked up,
// shown with the account's prices and stock states, and the valid lines go into the cart in
// one go. Lookups and adding run on workers with a progress bar and "İptal"; the window stays
// usable meanwhile and the main window keeps painting.
class QuickOrderWindow : public QDialog
{
    Q_OBJECT

public:
    QuickOrderWindow(TabContext &context, QWidget *parent);
    ~QuickOrderWindow() override;

    // The window of `parent` (made when there is none yet), shown and brought to the front.
    static QuickOrderWindow *open(TabContext &context, QWidget *parent);

    QPlainTextEdit *liste = nullptr;       // the pasted list
    QPushButton *dosyaAc = nullptr;        // "Dosya Aç..."
    QPushButton *stoklariBul = nullptr;    // "Stokları Bul"
    QProgressBar *ilerleme = nullptr;
    QPushButton *iptal = nullptr;          // "İptal"
    GridView *onizleme = nullptr;          // the preview grid
    QComboBox *stokSecimi = nullptr;       // the stock of a line with several matches
    QLabel *toplamlar = nullptr;
    QPushButton *sepeteEkle = nullptr;     // "Sepete Ekle"

    const QList<QuickOrderLine> &lines() const { return m_lines; }
    const MemTable &preview() const { return m_preview; }
    // A lookup or an add is running.
    bool busy() const { return bool(m_lookup) || bool(m_add); }

    // Puts the clipboard's text into the box and looks it up (Ctrl+Shift+V in the search box);
    // an empty clipboard leaves the box as it is.
    void pasteClipboard();
    // Reads a list file into the box (encoding detected) and looks its lines up; false when
    // the file cannot be read (said in a message).
    bool loadFile(const QString &path);
    // Looks up the lines of the box: one StokAraGetir per distinct code, several at once.
    void lookUp();
    // Line `index` orders the stock in row `row` of its matches.
    void choose(int index, int row);
    // Adds the valid lines not added yet to the cart.
    void addToCart();
    void cancel();

signals:
    // A lookup or an add has ended (finished, failed or cancelled).
    void workEnded();

private:
    struct LookupJob;
    struct AddJob;

    TabContext &m_context;
    QList<QuickOrderLine> m_lines;
    MemTable m_preview;
    bool m_addFailed = false;
    LoadGuard m_guard;
    std::shared_ptr<LookupJob> m_lookup;
    std::shared_ptr<AddJob> m_add;
    QTimer *m_progressTimer = nullptr;

    void build();
    void showLines(bool keepFocus);
    void showChoices(int index);
    void setBusy(int maximum);
    void endBusy();
    void lookupEnded(const RemoteOutcome &outcome);
    void addEnded(const RemoteOutcome &outcome);
    void reportAddFailure(const RemoteOutcome &outcome, int addedLines, int notAdded);
    void accountChanged();
};

} // namespace vexor
