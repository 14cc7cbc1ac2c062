#pragma once

// The access step of every remote call: who is calling (the credentials the connection
// carries), from where, for which machine, and whether the method's policy in the catalogue
// lets them. It runs once between finding the command and dispatching it; methods read the
// checked session from the call's context instead of resolving a caller themselves.

#include "dispatch.h"

#include "server/catalogue.h"

#include <QHash>
#include <QJsonArray>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace vexor {

class Database;

inline const QString kSessionErrorClass = QStringLiteral("EVexorSessionError");
inline const QString kAuthErrorClass = QStringLiteral("EVexorAuthError");
inline const QString kLimitErrorClass = QStringLiteral("EVexorLimitError");

// A refusal of the session (403); the one helper every method family uses.
CallError sessionError(const QString &message);

// A user whose name and password were checked, and whom they act for. A dealer (kinds 0, 3, 4)
// acts for their own account; a representative (kinds 1, 2) for the account the call's session
// record chose when it is one of theirs, or for none (0) before choosing.
struct Session
{
    qint32 userId = 0;
    qint32 kind = 0;
    qint32 accountId = 0;
    qint32 repId = 0;
    QString machineId;  // the machine the call's session record names, normalised; may be empty
    QString userName;
    QString password;   // as the caller sent it: they know it already

    bool isRepresentative() const { return kind == 1 || kind == 2; }
};

// The user name and password of an HTTP Basic Authorization header.
struct Credentials
{
    QString name;
    QString password;
    bool present() const { return !name.isEmpty(); }
};
Credentials parseBasicAuthorization(std::string_view header);

// What the transport tells about a call.
struct Caller
{
    std::string peer;           // the TCP peer's address
    std::string authorization;  // the Authorization header as sent, or empty
};

// Everything the access step found out about one call.
struct CallContext
{
    std::string peer;
    QString machine;                 // the machine the call names (normalised), when it names one
    std::optional<Session> session;  // the checked caller; empty for an open method without valid credentials
    bool credentialsRefused = false; // credentials were sent and did not match

    // The context of the call running on this thread (set while a call is dispatched), or null.
    static const CallContext *current();

    // Makes `context` the current one for this thread while it lives.
    class Scope
    {
    public:
        explicit Scope(const CallContext &context);
        ~Scope();
        Scope(const Scope &) = delete;
        Scope &operator=(const Scope &) = delete;

    private:
        const CallContext *m_previous;
    };
};

// Checks callers against the users of a database (without one there is nothing to guard and
// every call is admitted). Thread-safe.
class AccessControl
{
public:
    struct Limits
    {
        int perAddress = 10;  // failed attempts from one address ...
        int perMachine = 5;   // ... or for one machine ...
        std::chrono::seconds window = std::chrono::minutes(15); // ... within this time lock it for as long
    };

    explicit AccessControl(std::shared_ptr<Database> database);
    AccessControl(std::shared_ptr<Database> database, Limits limits);
    ~AccessControl();

    // The access step: the caller's session checked against the method's policy and the account,
    // line or document its parameters name. Throws CallError: EVexorAuthError (401) without valid
    // credentials, EVexorSessionError (403) for what the session may not touch (EVexorNotAvailable
    // for a method the client never calls), EVexorLimitError (429) after too many failed
    // attempts, EVexorParamError for a parameter it cannot read.
    CallContext admit(const MethodSpec &method, const QJsonArray &params, const Caller &caller);

    // The caller's credentials alone, for requests that name no method (channel polls): the
    // user they belong to, or nothing without a database. Throws CallError like admit().
    std::optional<Session> authenticate(const Caller &caller);

private:
    struct UserRow;
    std::optional<UserRow> userNamed(Database &db, const QString &name);
    bool passwordMatches(const UserRow &user, const QString &password);
    void checkNotLocked(const std::string &peer, const QString &machine);
    void noteFailure(const std::string &peer, const QString &machine);
    bool mayActFor(Database &db, const Session &session, qint32 account);
    std::optional<qint32> ownerOf(Database &db, DocumentKind kind, qint32 number);

    std::shared_ptr<Database> m_database;
    Limits m_limits;
    QByteArray m_cacheKey; // random per run: the verified-credentials cache keys are useless elsewhere
    std::mutex m_mutex;
    struct Verified
    {
        qint32 userId;
        QString stored;
        std::chrono::steady_clock::time_point until;
    };
    QHash<QByteArray, Verified> m_verified;
    QHash<QString, std::deque<std::chrono::steady_clock::time_point>> m_failures;
};

} // namespace vexor
