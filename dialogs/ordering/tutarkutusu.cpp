/*
 * An amount line edit that keeps its numeric value apart from its text. setValue and typing change
 * m_deger, bicimle rewrites the text from that value, and valueChanged fires only on a real
 * change. Each edit is parsed with the unit stripped and the upper limit applied; finishing the
 * edit or leaving the box reformats the text.
 */
#include "tutarkutusu.h"

#include "common/formats.h"

#include <QKeyEvent>
#include <QLocale>

#include <cmath>

namespace vexor {

TutarKutusu::TutarKutusu(QWidget *parent)
    : QLineEdit(parent)
{
    setReadOnly(true);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    bicimle();
    connect(this, &QLineEdit::textEdited, this, &TutarKutusu::yazildi);
    connect(this, &QLineEdit::editingFinished, this, &TutarKutusu::bicimle);
}

void TutarKutusu::setValue(double value)
{
    // The old value is compared before it is stored, so setting the same value only reformats the
    // text and emits nothing.
    const bool degisti = value != m_deger;
    m_deger = value;
    bicimle();
    if (degisti)
        emit valueChanged(m_deger);
}

void TutarKutusu::setBirim(const QString &birim)
{
    m_birim = birim;
    bicimle();
}

void TutarKutusu::yazildi(const QString &text)
{
    QString sayi = text.trimmed();
    const QString birim = m_birim.trimmed();
    // With the unit " TL", typed "1250 TL" loses " TL" and reads as 1250. Text without the unit is
    // parsed as it stands.
    if (!birim.isEmpty() && sayi.endsWith(birim))
        sayi = sayi.chopped(birim.size()).trimmed();
    bool ok = false;
    double deger = QLocale().toDouble(sayi, &ok);
    // The limit applies before the equality check: with a limit of 100, typing 150 gives 100. A
    // limit of 0 or less means no limit.
    if (ok && m_ustSinir > 0 && deger > m_ustSinir)
        deger = m_ustSinir;
    if (!ok || !std::isfinite(deger) || deger == m_deger)
        return;
    m_deger = deger;
    emit valueChanged(m_deger);
}

void TutarKutusu::bicimle()
{
    const QString text = formatNumber(m_deger, kTutarBicimi) + m_birim;
    // The box is left untouched when its text already matches the formatted value.
    if (text != this->text())
        setText(text);
}

void TutarKutusu::keyReleaseEvent(QKeyEvent *event)
{
    QLineEdit::keyReleaseEvent(event);
    // The signal comes after the base handling, so the typed value from textEdited is already
    // current.
    emit keyReleased();
}

void TutarKutusu::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Read-only boxes never finish an edit, but text typed into an unlocked one that did not
    // read as a number must not stay on show.
    bicimle();
}

} // namespace vexor
