#pragma once

// How tests call vexor-server as someone: the user's name and password on the connection, as
// the log-in dialog puts them there. Every test that talks to the server directly signs in
// through these.

#include "storage/database.h"
#include "storage/schema.h"

#include "server/connection.h"

#include <QString>

#include <string>

namespace vexor::test {

// The password of the users the demo seed prints (BAYI, TEMSILCI1, ...).
inline const QString kDemoPassword = QStringLiteral("1234");

// Every request of `connection` (and of its clones) carries `user` and `password` from now on;
// an empty name sends none.
inline void signIn(Connection &connection, const QString &user, const QString &password = kDemoPassword)
{
    connection.UserName = user;
    connection.Password = password;
}

// The Authorization header a connection signed in so sends, for calls handed to the server
// without one.
inline std::string basicAuthorization(const QString &user, const QString &password = kDemoPassword)
{
    return "Basic " + QByteArray(user.toUtf8() + ':' + password.toUtf8()).toBase64().toStdString();
}

// Signs `connection` in as the user `machine` is enrolled for: tests name their session records
// by machine (DEMO-BAYI), so the connection speaks for the same user as the record. A machine
// the server does not know leaves the connection as it was.
inline void signInFor(Connection &connection, Database &db, const QString &machine,
                      const QString &password = kDemoPassword)
{
    const std::optional<QVariant> user = db.scalar(
        QStringLiteral("SELECT u.name FROM machines m JOIN users u ON u.id = m.user_id WHERE m.machine_id = ?"),
        {normalizeMachineId(machine)});
    if (user)
        signIn(connection, user->toString(), password);
}

// A representative who may read `account` whoever owns it (the demo seed gives every
// representative the demo password); empty when it has none.
inline QString representativeOf(Database &db, int account)
{
    const std::optional<QVariant> user = db.scalar(
        QStringLiteral("SELECT u.name FROM accounts a JOIN users u ON u.rep_id = a.rep_id AND u.kind IN (1, 2) AND u.active = 1 "
                       "WHERE a.id = ? ORDER BY u.kind, u.id LIMIT 1"),
        {account});
    return user ? user->toString() : QString();
}

// Signs `connection` in as a representative of `account`.
inline void signInForAccount(Connection &connection, Database &db, int account, const QString &password = kDemoPassword)
{
    signIn(connection, representativeOf(db, account), password);
}

} // namespace vexor::test
