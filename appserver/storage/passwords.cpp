#include "passwords.h"

#include <crypt.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace vexor {

namespace {

const char kPrefix[] = "$y$";

// crypt_r's work area is large; one per call keeps the function safe on every thread.
QByteArray cryptWith(const QByteArray &password, const QByteArray &setting)
{
    auto data = std::make_unique<crypt_data>();
    std::memset(data.get(), 0, sizeof(crypt_data));
    const char *out = crypt_r(password.constData(), setting.constData(), data.get());
    if (!out || out[0] == '*')
        return {};
    return QByteArray(out);
}

} // namespace

QString hashPassword(const QString &password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    // Cost 0 is the library's default for yescrypt; the salt comes from the system's random source.
    if (!crypt_gensalt_rn(kPrefix, 0, nullptr, 0, setting, sizeof setting))
        throw std::runtime_error("crypt_gensalt_rn failed");
    const QByteArray hash = cryptWith(password.toUtf8(), QByteArray(setting));
    if (hash.isEmpty())
        throw std::runtime_error("crypt_r failed");
    return QString::fromLatin1(hash);
}

bool isPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String(kPrefix));
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (!isPasswordHash(stored))
        return false;
    const QByteArray expected = stored.toLatin1();
    const QByteArray actual = cryptWith(password.toUtf8(), expected);
    if (actual.size() != expected.size())
        return false;
    // Compared in constant time: how far a guess matched must not show in the time taken.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < actual.size(); ++i)
        diff |= static_cast<unsigned char>(actual[i] ^ expected[i]);
    return diff == 0;
}

} // namespace vexor
