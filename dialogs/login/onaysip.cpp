/*
 * Builds a fixed-size order confirmation window: a sunken panel holding a bold fixed-pitch label,
 * a question below it and "Evet"/"Hayır" buttons. "Evet" closes with 1; "Hayır", Escape and the
 * close box close with 2. `Label2` is created empty here, with plain-text format and top-left
 * alignment for column-aligned text.
 */
#include "onaysip.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vexor {

TONAYSIP::TONAYSIP(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setWindowTitle(QStringLiteral("Sipariş Onay"));
    setObjectName(QStringLiteral("ONAYSIP"));
    // The fixed size keeps the fixed 470×171 label and its panel laid out the same on every
    // screen.
    setFixedSize(527, 334);

    Bevel1 = new QFrame(this);
    Bevel1->setFrameShape(QFrame::StyledPanel);
    Bevel1->setFrameShadow(QFrame::Sunken);

    Label2 = new QLabel(Bevel1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // Courier New where it exists, another fixed-pitch face elsewhere.
    const QStringList families = {QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"),
                                  QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Noto Mono"),
                                  QStringLiteral("monospace")};
    QFont fixed;
    // The list is tried in order, with the TypeWriter hint and fixed pitch as fallbacks when none
    // of the families is installed.
    fixed.setFamilies(families);
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    // A pixel size, so the glyphs keep their size against the label's pixel dimensions.
    fixed.setPixelSize(16);
    fixed.setBold(true);
    Label2->setFont(fixed);
    // An application style sheet that names a font family for every widget replaces the family
    // set above; the label's own sheet is preferred to any inherited rule.
    Label2->setStyleSheet(QStringLiteral("QLabel { font-family: \"") + families.join(QStringLiteral("\", \""))
                          + QStringLiteral("\"; }"));
    Label2->setFixedSize(470, 171);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Plain text, so characters such as `<` in the shown text appear literally instead of being
    // read as markup.
    Label2->setTextFormat(Qt::PlainText);
    auto *bevelLayout = new QVBoxLayout(Bevel1);
    // Centred because the fixed-size label is smaller than the panel the layout gives it.
    bevelLayout->addWidget(Label2, 0, Qt::AlignCenter);

    Label1 = new QLabel(QStringLiteral("Yukarıda bilgileri verilen siparişi onaylıyor musunuz ?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setWordWrap(true);
    QFont question(QStringLiteral("Tahoma"));
    question.setPixelSize(20);
    question.setBold(true);
    Label1->setFont(question);

    Button1 = new QPushButton(QStringLiteral("Evet"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("Hayır"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setMinimumWidth(110);
    Button2->setMinimumWidth(110);

    auto *bar = new QHBoxLayout;
    bar->addWidget(Button1);
    bar->addStretch(1);
    bar->addWidget(Button2);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Bevel1);
    // Stretch 1: the question takes the height left over by the panel and the button bar.
    layout->addWidget(Label1, 1);
    layout->addLayout(bar);

    // Result 1 is the only one meaning the order was confirmed; every other way out gives 2.
    connect(Button1, &QPushButton::clicked, this, [this] { done(1); });
    connect(Button2, &QPushButton::clicked, this, [this] { done(2); });
}

void TONAYSIP::reject()
{
    // The close box and Escape answer "Hayır".
    done(2);
}

} // namespace vexor
