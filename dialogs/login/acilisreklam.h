#pragma once

#include "server/remotecall.h"

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QSlider;

namespace vexor {

class Connection;
class PictureBox;
class TGifResim;
class TSonucBilgisi;

// The opening advertisements: a slide show of pictures with a title each, fetched one at a
// time. Arrows (buttons or keys) page, any other key or "Kapat" closes with 2, a click on a
// picture whose `arama` is not blank closes with 1; the caller then reads `arama`.
//
// Each load runs in the background on a clone of the window's private connection copy, with
// the window's private copy of the session record. Only one load runs at a time: while one
// runs the arrow buttons are disabled and the arrow keys are ignored. A load's completion that
// comes after the window is gone does nothing.
class Tacilisreklam : public QDialog
{
    Q_OBJECT

public:
    explicit Tacilisreklam(QWidget *owner = nullptr);
    ~Tacilisreklam() override;

    // Takes private copies of the connection and the session record, then loads the first
    // advertisement.
    void Ac(QWidget *owner, const Connection &_c, const TSonucBilgisi &_b);

    QLabel *Label1 = nullptr;         // title
    PictureBox *cxImage1 = nullptr;   // the picture; a click follows the advertisement
    QSlider *zoom = nullptr;          // the picture's zoom, 100 to 300 %
    QPushButton *Button1 = nullptr;   // previous
    QPushButton *Button2 = nullptr;   // next
    TGifResim *gifstokara = nullptr;  // busy while a load runs
    QLabel *Label2 = nullptr;         // "sirasi / adet"
    QPushButton *Button1xxx = nullptr; // "Kapat"

    // Search text of the advertisement last loaded.
    QString arama;

    int sirasi() const { return m_sirasi; }
    int adet() const { return m_adet; }
    bool yukleniyor() const { return m_yukleniyor; }

    // Loads advertisement `n` (counted from 1) in the background.
    void REsimGoster(int n);
    // Previous and next (Button1, Button2 and the arrow keys).
    void oncekiReklam();
    void sonrakiReklam();
    // A click on the picture.
    void cxImage1Click();

    void reject() override;

signals:
    // A load's completion has run (shown, failed, or reported).
    void yuklendi();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void sayaciYaz();
    void zoomUygula();

    std::unique_ptr<Connection> con;
    std::unique_ptr<TSonucBilgisi> Bilgim;
    QScrollArea *m_resimAlani = nullptr;
    LoadGuard m_guard;
    int m_sirasi = 1;
    int m_adet = 0;
    bool m_yukleniyor = false;
};

} // namespace vexor
