/*
 * Builds the balance change dialog as a tool window. It has plain-text labels the caller fills, a
 * spin box for the new balance, and two buttons ending exec with 1 or 2. An event filter on the
 * spin box and its inner line edit turns Enter into confirmation.
 */
#include "bakiyedegistir.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vexor {

using namespace Qt::StringLiterals;

Tbakiyedegistir::Tbakiyedegistir(QWidget *owner)
    : QDialog(owner, Qt::Tool)
{
    setWindowTitle(u"Bakiye Değiştir"_s);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each value label shows plain text, so server strings are never rendered as rich text; its
    // object name matches the member.
    auto deger = [&](const QString &baslik, const QString &ad) {
        auto *l = new QLabel(this);
        l->setObjectName(ad);
        l->setTextFormat(Qt::PlainText);
        form->addRow(baslik, l);
        return l;
    };
    barkod = deger(u"Barkod:"_s, u"barkod"_s);
    adi = deger(u"Açıklama:"_s, u"adi"_s);
    finishkod = deger(u"Finish Kod:"_s, u"finishkod"_s);
    marka = deger(u"Marka:"_s, u"marka"_s);
    model = deger(u"Model:"_s, u"model"_s);
    alinansiparis = deger(u"Alınan sipariş:"_s, u"alinansiparis"_s);
    teslimedilen = deger(u"Teslim Edilen:"_s, u"teslimedilen"_s);
    elimizde = deger(u"Elimizde:"_s, u"elimizde"_s);
    // The caption the form made for this row is kept so that elimizdeGoster can hide it together
    // with the value.
    m_elimizdeBasligi = qobject_cast<QLabel *>(form->labelForField(elimizde));
    eskibakiye = deger(u"Eski bakiye:"_s, u"eskibakiye"_s);
    adet = new QSpinBox(this);
    adet->setObjectName(u"adet"_s);
    adet->setRange(1, 1000);
    adet->setValue(1);
    form->addRow(u"Yeni bakiye:"_s, adet);
    layout->addLayout(form);

    auto *tuslar = new QHBoxLayout;
    tuslar->addStretch(1);
    Degistir = new QPushButton(u"Değiştir"_s, this);
    Vazgec = new QPushButton(u"Vazgeç"_s, this);
    for (QPushButton *t : {Degistir, Vazgec}) {
        t->setAutoDefault(false);
        tuslar->addWidget(t);
    }
    layout->addLayout(tuslar);
    // done with 1 or 2 rather than accept or reject, because callers compare exec's result with 1.
    connect(Degistir, &QPushButton::clicked, this, [this] { done(1); });
    connect(Vazgec, &QPushButton::clicked, this, [this] { done(2); });

    adet->installEventFilter(this);
    // The filter also sits on the inner line edit, because while typing, key presses go to that
    // editor.
    adet->findChild<QLineEdit *>()->installEventFilter(this);
    setFocusProxy(adet);
    adet->setFocus();
}

void Tbakiyedegistir::elimizdeGoster(bool goster)
{
    elimizde->setVisible(goster);
    if (m_elimizdeBasligi)
        m_elimizdeBasligi->setVisible(goster);
}

bool Tbakiyedegistir::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The value as typed, which the box takes only when it is in range.
            adet->interpretText();
            // The range is 1..1000, so the value is always at least 1 and Enter confirms.
            if (adet->value() > 0)
                done(1);
            // Returning true consumes the key, so it never reaches the dialog's default-button
            // handling.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace vexor
