/*
 * Reads, checks and writes the installation settings INI file, and builds the client's web
 * addresses from the two web roots those settings hold. kurulumAyarlariniOku starts from the
 * defaults and overwrites a value only when its key is present and usable, adding one problem line
 * otherwise. Web roots pass through webKokuDuzelt, so they end in "/". WebAdresleri copies both
 * roots once and appends fixed page paths to them.
 */
#include "webadresleri.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QUrl>

namespace vexor {

QString webKokuDuzelt(const QString &text)
{
    // StrictMode reports invalid characters as errors instead of correcting them, so such text
    // gives an invalid URL and an empty result.
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()
        || (url.scheme() != u"http" && url.scheme() != u"https")
        || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return QString();
    QString root = url.toString(QUrl::FullyEncoded);
    if (!root.endsWith(u'/'))
        root += u'/';
    return root;
}

KurulumAyarOkumasi kurulumAyarlariniOku(const QString &path)
{
    KurulumAyarOkumasi okuma;
    const QFileInfo info(path);
    // A missing file is not a problem: the defaults come back with an empty sorunlar.
    if (!info.exists())
        return okuma;
    if (!info.isFile() || !info.isReadable()) {
        okuma.sorunlar << QStringLiteral("%1 okunamıyor.").arg(QDir::toNativeSeparators(path));
        return okuma;
    }
    QSettings file(path, QSettings::IniFormat);
    // A format error is caught before any key is read; the defaults are returned with one line
    // naming the file.
    if (file.status() != QSettings::NoError) {
        okuma.sorunlar << QStringLiteral("%1 bir ayar dosyası olarak okunamadı.").arg(QDir::toNativeSeparators(path));
        return okuma;
    }

    KurulumAyarlari &a = okuma.ayarlar;
    auto problem = [&](const QString &key, const QString &value, const QString &why) {
        okuma.sorunlar << QStringLiteral("%1 = \"%2\": %3").arg(key, value, why);
    };

    if (file.contains(QStringLiteral("server/host"))) {
        const QString host = file.value(QStringLiteral("server/host")).toString().trimmed();
        // A blank or slash would make the value a path or a list rather than a single host name.
        if (host.isEmpty() || host.contains(u' ') || host.contains(u'/'))
            problem(QStringLiteral("[server] host"), host, QStringLiteral("sunucu adı değil"));
        else
            a.saticiSunucusu = host;
    }
    if (file.contains(QStringLiteral("server/port"))) {
        const QString text = file.value(QStringLiteral("server/port")).toString().trimmed();
        bool ok = false;
        const int port = text.toInt(&ok);
        // "0" and "70000" parse but fall outside the range; "abc" fails toInt. Either leaves port
        // at its default.
        if (!ok || port < 1 || port > 65535)
            problem(QStringLiteral("[server] port"), text, QStringLiteral("1 ile 65535 arasında bir sayı olmalı"));
        else
            a.port = port;
    }
    if (file.contains(QStringLiteral("server/tls"))) {
        const QString text = file.value(QStringLiteral("server/tls")).toString().trimmed();
        // Only the exact texts "0" and "1" are accepted, so "true" is reported and tls stays
        // false.
        if (text != u"0" && text != u"1")
            problem(QStringLiteral("[server] tls"), text, QStringLiteral("0 ya da 1 olmalı"));
        else
            a.tls = text == u"1";
    }
    if (file.contains(QStringLiteral("server/cafile"))) {
        const QString text = file.value(QStringLiteral("server/cafile")).toString().trimmed();
        if (!text.isEmpty())
            a.caDosyasi = QFileInfo(text).isRelative() ? info.absoluteDir().filePath(text) : text;
    }
    auto root = [&](const QString &key, QString &target) {
        if (!file.contains(key))
            return;
        const QString text = file.value(key).toString();
        const QString fixed = webKokuDuzelt(text);
        if (fixed.isEmpty())
            problem(QStringLiteral("[web] ") + key.section(u'/', 1), text,
                    QStringLiteral("http:// ya da https:// ile başlayan bir web adresi olmalı"));
        else
            target = fixed;
    };
    root(QStringLiteral("web/vendor"), a.saticiWebKoku);
    root(QStringLiteral("web/update"), a.guncellemeKoku);
    return okuma;
}

QString kurulumAyarDosyasiYolu()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(kKurulumAyarDosyasi.toString());
}

bool kurulumAyarlariniYaz(const QString &path, const KurulumAyarlari &ayarlar, QString *hata)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        if (hata)
            *hata = file.errorString();
        return false;
    }
    const QString text = QStringLiteral(
        "; Vexor B2B installation settings (see docs/client.md)\n"
        "[server]\n"
        "host=%1\n"
        "port=%2\n"
        "\n"
        "[web]\n"
        "vendor=%3\n"
        "update=%4\n")
        .arg(ayarlar.saticiSunucusu).arg(ayarlar.port).arg(ayarlar.saticiWebKoku, ayarlar.guncellemeKoku);
    QString all = text;
    // tls and cafile are written only when TLS is on or a CA file is set. They are spliced in
    // before the blank line that precedes [web], so they land in [server].
    if (ayarlar.tls || !ayarlar.caDosyasi.isEmpty())
        all.replace(QStringLiteral("\n\n[web]"), QStringLiteral("\ntls=%1\ncafile=%2\n\n[web]").arg(ayarlar.tls ? 1 : 0).arg(ayarlar.caDosyasi));
    file.write(all.toUtf8());
    // QSaveFile replaces the target only on a successful commit, so a failed write leaves the
    // earlier file as it was.
    if (!file.commit()) {
        if (hata)
            *hata = file.errorString();
        return false;
    }
    return true;
}

WebAdresleri::WebAdresleri(const KurulumAyarlari &ayarlar)
    : m_satici(ayarlar.saticiWebKoku)
    , m_guncelleme(ayarlar.guncellemeKoku)
{
}

QString WebAdresleri::resimGoster(qint32 stokno) const
{
    return m_satici + QStringLiteral("resimgoster.ashx?id=") + QString::number(stokno);
}

QString WebAdresleri::istekFormu(const QString &makineKimligi) const
{
    // makineKimligi is appended without URL encoding.
    return m_satici + QStringLiteral("formmailgonder.aspx?carino=0&kullanici= &id=") + makineKimligi;
}

QString WebAdresleri::disIp() const
{
    return m_guncelleme + QStringLiteral("ip.php");
}

QString WebAdresleri::kurulumProgrami() const
{
    return m_guncelleme + QStringLiteral("exe/VexorSetup.exe");
}

} // namespace vexor
