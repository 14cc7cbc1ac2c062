#include "ayrintitahsilat.h"

#include "common/sysinfo.h"
#include "proxim.h"
#include "server/baglantiu.h"
#include "server/remotecall.h"
#include "server/streamrule.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QUrl>

namespace vexor {

using namespace Qt::StringLiterals;

Tayrinti_tahsilat::Tayrinti_tahsilat(QWidget *owner)
    : TBelgePenceresi(u"Evrak Ayrıntı"_s, tahsilatKolonlari(), owner)
{
    Kapat = kapatTusu;
    Button2 = excelTusu;
    belgeyaz = new QPushButton(u"PDF Al"_s, this);
    belgeyaz->setObjectName(u"belgeyaz"_s);
    belgeyaz->setAutoDefault(false);
    belgeyaz->setMinimumWidth(120);
    belgeyaz->hide();
    tusSirasi->insertWidget(tusSirasi->indexOf(excelTusu), belgeyaz);
    connect(belgeyaz, &QPushButton::clicked, this, [this] { raporlayarak([this] { belgeyazClick(); }); });
    grid()->setWidthRule([](GridView &g) { g.bestFit(); });
}

void Tayrinti_tahsilat::EnIyile()
{
    FloatAlanBicimle(TAH);
    grid()->setTable(&TAH);
    grid()->bestFit();
}

QString Tayrinti_tahsilat::makbuzYolu() const
{
    return makbuzDosyaYolu(BelgelerKlasoruVer(), sirano);
}

void Tayrinti_tahsilat::belgeyazClick()
{
    if (!con)
        return;
    const QString yol = makbuzYolu();
    QDir().mkpath(QFileInfo(yol).absolutePath());
    // An earlier receipt of this payment goes first: what is there afterwards is this download.
    QFile::remove(yol);
    std::optional<QByteArray> pdf;
    const TSonucBilgisi bilgisiz;  // the receipt is asked for by its payment number only
    const RemoteOutcome sonuc = callRemote(*con, bilgisiz, 1, [&](RemoteCall &call) {
        qint64 boy = 0;
        QIODevice *akis = call.proxy().SAnalPosPdfVer(sirano, boy);
        pdf = readAnnouncedStream(akis, boy);
    });
    // A failing call saves nothing and says nothing; only the connection has its message.
    if (!sonuc.ok() || !pdf || !dosyayaTamYaz(yol, *pdf))
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(yol));
}

} // namespace vexor
