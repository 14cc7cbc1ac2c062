/*
 * Builds a tool window with two amount boxes and two result labels. Releasing a key in either box
 * runs Hesapla, which passes both box values to fiyatHesabi and writes the net and VAT-inclusive
 * results into the labels. The two buttons end the dialog with result codes that the caller of
 * exec reads.
 */
#include "fiyatdegistir.h"

#include "belgehesap.h"
#include "tutarkutusu.h"

#include "common/formats.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexor {

using namespace Qt::StringLiterals;

Tfiyatdegistir::Tfiyatdegistir(QWidget *owner)
    : QDialog(owner, Qt::Tool)
{
    setWindowTitle(u"Fiyat Değiştir"_s);
    setSizeGripEnabled(true);
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    _fiyat = new TutarKutusu(this);
    _fiyat->setObjectName(u"_fiyat"_s);
    _iskonto = new TutarKutusu(this);
    _iskonto->setObjectName(u"_iskonto"_s);
    _iskonto->setUstSinir(100);
    for (TutarKutusu *k : {_fiyat, _iskonto}) {
        k->setBirim(u" TL"_s);
        k->setReadOnly(false);
        // Recalculation is tied only to key release, so a value set into a box from code does not
        // update the labels until Hesapla is called.
        connect(k, &TutarKutusu::keyReleased, this, &Tfiyatdegistir::Hesapla);
    }
    form->addRow(u"Fiyat:"_s, _fiyat);
    form->addRow(u"İndirim Oranı %:"_s, _iskonto);
    LBLNET = new QLabel(u"Net Fiyat:"_s, this);
    LBLNET->setObjectName(u"LBLNET"_s);
    LABELKDV = new QLabel(u"Net Fiyat:"_s, this);
    LABELKDV->setObjectName(u"LABELKDV"_s);
    for (QLabel *l : {LBLNET, LABELKDV})
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->addRow(u"Net Fiyat:"_s, LBLNET);
    form->addRow(u"KDV Dahil Fiyat:"_s, LABELKDV);
    layout->addLayout(form);

    auto *tuslar = new QHBoxLayout;
    tuslar->addStretch(1);
    Degistir = new QPushButton(u"Değiştir"_s, this);
    Vazgec = new QPushButton(u"Vazgeç"_s, this);
    for (QPushButton *t : {Degistir, Vazgec}) {
        // With autoDefault off, a focused button does not become the default button that Enter
        // would press.
        t->setAutoDefault(false);
        tuslar->addWidget(t);
    }
    layout->addLayout(tuslar);
    connect(Degistir, &QPushButton::clicked, this, [this] { done(1); });
    connect(Vazgec, &QPushButton::clicked, this, [this] { done(2); });
}

void Tfiyatdegistir::Hesapla()
{
    // Both labels come from one fiyatHesabi call on the current box values, so they always
    // describe the same pair of inputs.
    const FiyatHesabi h = fiyatHesabi(_fiyat->value(), _iskonto->value());
    LBLNET->setText(formatNumber(h.net, kToplamBicimi));
    LABELKDV->setText(formatNumber(h.kdvDahil, kToplamBicimi));
}

} // namespace vexor
