/*
 * Turns the INI file into ServerSettings. fromFile reads the [server], [rates] and [mail] groups
 * in turn, starting from the struct's defaults, and replaces each default only where a key is
 * present. Three helpers differ in how strict they are: readNumber accepts any number,
 * readWholeNumber enforces a range, and readText keeps commas. Every bad value throws
 * std::runtime_error naming the file and the key. transport() checks the TLS and plain-HTTP rules
 * after reading, rather than while reading.
 */
#include "settings.h"

#include "httpserver.h"
#include "mailmessage.h"

#include <QHostAddress>

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QUrl>

#include <stdexcept>

namespace vexor {

// A missing key keeps the fallback. Otherwise the value goes through text to double and is then
// cast, so "iothreads=3" gives 3, while "iothreads=abc" throws with the path, the key and the
// text.
template<class T>
static T readNumber(QSettings &ini, const char *key, T fallback, const QString &path)
{
    const QVariant v = ini.value(QString::fromLatin1(key));
    if (!v.isValid())
        return fallback;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("%1: '%2' değeri sayı değil: %3")
                                     .arg(path, QString::fromLatin1(key), v.toString()).toStdString());
    return static_cast<T>(d);
}

// A text value as written. QSettings cuts a value with commas into a list, which a display
// name or a password may well contain.
static QString readText(QSettings &ini, const char *key, const QString &fallback)
{
    const QVariant v = ini.value(QString::fromLatin1(key));
    if (!v.isValid())
        return fallback;
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}

// A whole number within its range; anything else names the key.
static int readWholeNumber(QSettings &ini, const char *key, int fallback, int min, int max, const QString &path)
{
    // An empty or all-space value keeps the fallback. Any other value must parse as an int within
    // [min, max]: "batch=0" throws because batch starts at 1, and "timeout=4" throws because the
    // timeout minimum is 5.
    const QString text = readText(ini, key, QString()).trimmed();
    if (text.isEmpty())
        return fallback;
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || n < min || n > max)
        throw std::runtime_error(QStringLiteral("%1: [mail] '%2' %3 ile %4 arasında bir tam sayı olmalı: %5")
                                     .arg(path, QString::fromLatin1(key)).arg(min).arg(max).arg(text).toStdString());
    return n;
}

static MailSettings readMail(QSettings &ini, const QString &path)
{
    MailSettings m;
    // Builds the exception but does not throw it, so each check below throws it itself and the
    // control flow stays visible.
    const auto bad = [&](const char *key, const QString &what, const QString &value) {
        return std::runtime_error(QStringLiteral("%1: [mail] '%2' %3: %4").arg(path, QString::fromLatin1(key), what, value).toStdString());
    };
    m.relay = readText(ini, "relay", QString()).trimmed();
    if (!m.relay.isEmpty()) {
        const QUrl url(m.relay, QUrl::StrictMode);
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() || (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")) || url.host().isEmpty()
            || url.hasQuery() || url.hasFragment())
            throw bad("relay", QStringLiteral("smtp://sunucu[:port] ya da smtps://sunucu[:port] olmalı"), m.relay);
        if (!url.userInfo().isEmpty())
            throw bad("relay", QStringLiteral("kullanıcı adı ve şifre taşımamalı (user= ve password= kullanın)"),
                      url.toString(QUrl::RemoveUserInfo));
    }
    m.from = readText(ini, "from", QString()).trimmed();
    if (!m.from.isEmpty() && !mail::parseMailbox(m.from))
        throw bad("from", QStringLiteral("geçerli bir gönderen adresi değil (adres ya da Ad <adres>)"), m.from);
    // enabled() looks at relay, which is why relay is read first: a relay with no sender throws,
    // while a sender with no relay is accepted.
    if (m.enabled() && m.from.isEmpty())
        throw std::runtime_error(QStringLiteral("%1: [mail] relay verildiğinde 'from' da verilmeli").arg(path).toStdString());
    m.user = readText(ini, "user", QString());
    m.password = readText(ini, "password", QString());
    // The value is lower-cased, and an empty or missing value means Required, so
    // "STARTTLS=Optional" and no key at all are both valid.
    const QString startTls = readText(ini, "starttls", QString()).trimmed().toLower();
    if (startTls == QLatin1String("required") || startTls.isEmpty())
        m.startTls = MailSettings::StartTls::Required;
    else if (startTls == QLatin1String("optional"))
        m.startTls = MailSettings::StartTls::Optional;
    else if (startTls == QLatin1String("never"))
        m.startTls = MailSettings::StartTls::Never;
    else
        throw bad("starttls", QStringLiteral("required, optional ya da never olmalı"), startTls);
    // The fallbacks are MailSettings' own defaults (60, 20, 8 and 60), so an absent key keeps
    // them.
    m.intervalSeconds = readWholeNumber(ini, "interval", m.intervalSeconds, 1, 86400, path);
    m.batch = readWholeNumber(ini, "batch", m.batch, 1, 1000, path);
    m.maxAttempts = readWholeNumber(ini, "attempts", m.maxAttempts, 1, 100, path);
    m.timeoutSeconds = readWholeNumber(ini, "timeout", m.timeoutSeconds, 5, 3600, path);
    return m;
}

std::shared_ptr<boost::asio::ssl::context> ServerSettings::transport() const
{
    // Certificate and key must come together: one without the other throws even before either file
    // is looked at.
    if (tlsCertificate.isEmpty() != tlsKey.isEmpty())
        throw std::runtime_error("[server] certificate= and key= go together");
    if (!tlsCertificate.isEmpty())
        return HttpServer::tlsContext(tlsCertificate, tlsKey);
    // Credentials travel with every call: in clear only where nobody else can listen.
    const QHostAddress address(host);
    if (!allowPlainHttp && !address.isLoopback())
        throw std::runtime_error("plain HTTP on " + host.toStdString()
                                 + " would send passwords in clear; set certificate= and key= (or allowplain=1)");
    return nullptr;
}

ServerSettings ServerSettings::fromFile(const QString &path)
{
    ServerSettings s;
    const QFileInfo info(path);
    if (!info.exists())
        return s;
    if (!info.isReadable())
        throw std::runtime_error(QStringLiteral("%1 okunamıyor").arg(path).toStdString());
    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error(QStringLiteral("%1 geçerli bir ayar dosyası değil").arg(path).toStdString());
    ini.beginGroup(QStringLiteral("server"));
    s.host = ini.value(QStringLiteral("host"), s.host).toString();
    s.port = readNumber<std::uint16_t>(ini, "port", s.port, path);
    s.webPort = readNumber<std::uint16_t>(ini, "webport", s.webPort, path);
    s.adminPort = readNumber<std::uint16_t>(ini, "adminport", s.adminPort, path);
    s.databasePath = ini.value(QStringLiteral("database"), s.databasePath).toString();
    s.setupFile = ini.value(QStringLiteral("setup"), s.setupFile).toString();
    // A relative setup path is read beside the settings file, wherever the server was started.
    if (!s.setupFile.isEmpty() && QFileInfo(s.setupFile).isRelative())
        s.setupFile = info.absoluteDir().filePath(s.setupFile);
    // Each pair points at the field it fills, so the certificate and the key get the same trim and
    // the same relative-path rule.
    for (auto [key, target] : {std::pair{"certificate", &s.tlsCertificate}, std::pair{"key", &s.tlsKey}}) {
        *target = readText(ini, key, QString()).trimmed();
        if (!target->isEmpty() && QFileInfo(*target).isRelative())
            *target = info.absoluteDir().filePath(*target);
    }
    // Only the exact value "1" allows plain HTTP, so "yes" leaves it off. For webtls, anything but
    // "0" keeps TLS on.
    s.allowPlainHttp = readText(ini, "allowplain", QStringLiteral("0")).trimmed() == QLatin1String("1");
    s.webTls = readText(ini, "webtls", QStringLiteral("1")).trimmed() != QLatin1String("0");
    s.ioThreads = readNumber<int>(ini, "iothreads", s.ioThreads, path);
    s.workerThreads = readNumber<int>(ini, "workers", s.workerThreads, path);
    s.longWorkerThreads = readNumber<int>(ini, "longworkers", s.longWorkerThreads, path);
    s.maxConnections = readNumber<int>(ini, "maxconnections", s.maxConnections, path);
    s.maxConnectionsPerAddress = readNumber<int>(ini, "maxperaddress", s.maxConnectionsPerAddress, path);
    s.headerTimeoutSeconds = readNumber<int>(ini, "headertimeout", s.headerTimeoutSeconds, path);
    s.idleTimeoutSeconds = readNumber<int>(ini, "idletimeout", s.idleTimeoutSeconds, path);
    s.bodyMemoryMegabytes = readNumber<int>(ini, "bodymemory", s.bodyMemoryMegabytes, path);
    s.stopGraceSeconds = readNumber<int>(ini, "stopgrace", s.stopGraceSeconds, path);
    ini.endGroup();
    // Rates default to 0; KurlariAl then reports 0 until both are set above zero.
    ini.beginGroup(QStringLiteral("rates"));
    s.usdRate = readNumber<double>(ini, "usd", s.usdRate, path);
    s.eurRate = readNumber<double>(ini, "eur", s.eurRate, path);
    ini.endGroup();
    ini.beginGroup(QStringLiteral("mail"));
    // Inside the [mail] group, so readMail's keys such as "relay" resolve to mail/relay.
    s.mail = readMail(ini, path);
    ini.endGroup();
    return s;
}

} // namespace vexor
