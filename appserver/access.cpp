/*
 * Decides, once per remote call, who is calling and whether the method's catalogue policy lets
 * them. admit reads the session record and the machine from the parameters, parses the Basic
 * credentials and refuses with 429 while too many recent failures are counted. It then looks the
 * user up, checks the password, builds a Session and applies the open, admin, account and document
 * rules in that order. authenticate runs only the credential part, for requests without a method.
 * m_mutex guards the two shared maps, the verified-credentials cache and the failure timestamps,
 * while CallContext::Scope publishes a checked context to the running thread for
 * CallContext::current.
 */
#include "access.h"

#include "servermethods_skeleton.h"
#include "storage/database.h"
#include "storage/passwords.h"
#include "storage/schema.h"

#include "server/baglantiu.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace vexor {

namespace {

// One pointer per thread, so calls dispatched on different threads each see their own context; it
// is null outside any Scope.
thread_local const CallContext *tCurrent = nullptr;

// The record type name that marks a parameter as the client's session record.
constexpr std::string_view kSessionRecordType = "baglantiu.TSonucBilgisi";
// Checked credentials are remembered this long, so a slow hash runs once per user and password
// rather than once per call.
constexpr auto kVerifiedFor = std::chrono::minutes(5);

// Index of the first input parameter carrying the session record, or -1 when the method takes
// none; out parameters are skipped.
int sessionRecordPosition(const MethodSpec &method)
{
    for (size_t i = 0; i < method.params.size(); ++i)
        if (!method.params[i].out && method.params[i].recordType == kSessionRecordType)
            return int(i);
    return -1;
}

// Reads the account number a policy points at. Text is trimmed first, so " 42 " gives 42, while
// "abc" or an empty string gives 0, which mayActFor admits as naming no account and leaves to the
// method.
qint32 accountArgument(const MethodSpec &method, const QJsonArray &params, int position)
{
    if (method.params[size_t(position)].kind == Kind::String) {
        // StokAra sends the account as text; text that is no number names no account.
        bool ok = false;
        const qint32 account = argString(method, params, position).trimmed().toInt(&ok);
        return ok ? account : 0;
    }
    return argInt32(method, params, position);
}

} // namespace

// Every 403 refusal in this file goes through here, so they all carry the same error class and
// status.
CallError sessionError(const QString &message)
{
    return CallError(kSessionErrorClass, message, 403);
}

// Any malformed header yields empty credentials, which present() reports as absent rather than as
// a failed log-in.
Credentials parseBasicAuthorization(std::string_view header)
{
    constexpr std::string_view scheme = "Basic ";
    // The scheme is matched without regard to case, and a header no longer than "Basic " carries
    // nothing to decode.
    if (header.size() <= scheme.size() || QByteArray(header.data(), qsizetype(scheme.size())).toLower() != "basic ")
        return {};
    const QByteArray encoded = QByteArray(header.data() + scheme.size(), qsizetype(header.size() - scheme.size())).trimmed();
    // Invalid Base64 aborts decoding instead of yielding partial bytes.
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return {};
    const QByteArray &text = decoded.decoded;
    // The first colon splits, so "ALI:a:b" gives name ALI and password "a:b"; no colon (-1) or a
    // colon at position 0 (an empty name) yields nothing.
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0)
        return {};
    return {QString::fromUtf8(text.left(colon)), QString::fromUtf8(text.mid(colon + 1))};
}

const CallContext *CallContext::current()
{
    return tCurrent;
}

// Saving the previous pointer lets scopes nest: when an inner call's Scope ends, the outer call's
// context is current again.
CallContext::Scope::Scope(const CallContext &context)
    : m_previous(tCurrent)
{
    tCurrent = &context;
}

CallContext::Scope::~Scope()
{
    tCurrent = m_previous;
}

// One row of users; COALESCE in the query turns a missing account or representative into 0.
struct AccessControl::UserRow
{
    qint32 id = 0;
    qint32 kind = 0;
    bool active = false;
    qint32 accountId = 0;
    qint32 repId = 0;
    QString name;
    QString stored;
};

AccessControl::AccessControl(std::shared_ptr<Database> database)
    : AccessControl(std::move(database), Limits())
{
}

// The cache key is filled once here and never changed, so cache entries stay comparable for the
// object's whole life.
AccessControl::AccessControl(std::shared_ptr<Database> database, Limits limits)
    : m_database(std::move(database))
    , m_limits(limits)
{
    m_cacheKey.resize(32);
    QRandomGenerator::system()->generate(m_cacheKey.begin(), m_cacheKey.end());
}

AccessControl::~AccessControl() = default;

// No matching row gives nullopt, which callers treat exactly like a wrong password.
std::optional<AccessControl::UserRow> AccessControl::userNamed(Database &db, const QString &name)
{
    CachedStatement statement = db.cached(QStringLiteral("SELECT id, kind, active, COALESCE(account_id, 0), COALESCE(rep_id, 0), name, password "
                                                         "FROM users WHERE name = ?"));
    QSqlQuery &q = statement.run({name});
    if (!q.next())
        return std::nullopt;
    return UserRow{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt() == 1, q.value(3).toInt(),
                   q.value(4).toInt(), q.value(5).toString(), q.value(6).toString()};
}

bool AccessControl::passwordMatches(const UserRow &user, const QString &password)
{
    // The cache key hashes the run's key, the name, a zero byte and the password; the zero byte
    // keeps name "AB" with password "C" apart from name "A" with password "BC".
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(m_cacheKey);
    h.addData(user.name.toUtf8());
    h.addData(QByteArrayView("\0", 1));
    h.addData(password.toUtf8());
    const QByteArray key = h.result();
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard lock(m_mutex);
        const auto it = m_verified.constFind(key);
        // A changed password (another stored hash) is checked anew.
        if (it != m_verified.cend() && it->userId == user.id && it->stored == user.stored && it->until > now)
            return true;
    }
    // The lock is not held here, so a slow verification does not stall other callers' cache
    // lookups; two callers may both verify and insert the same key, which only refreshes the
    // expiry.
    if (!verifyPassword(password, user.stored))
        return false;
    std::lock_guard lock(m_mutex);
    // Above 10000 entries the whole cache is dropped rather than aged entry by entry; each user's
    // next call verifies once more.
    if (m_verified.size() > 10000)
        m_verified.clear();
    m_verified.insert(key, Verified{user.id, user.stored, now + kVerifiedFor});
    return true;
}

// Throws 429 when the address's count of failures inside the window has reached its limit, or the
// machine's count when a machine is named. With the defaults, a tenth failure from one address
// within 15 minutes locks it until the oldest of those ten is older than 15 minutes.
void AccessControl::checkNotLocked(const std::string &peer, const QString &machine)
{
    const auto now = std::chrono::steady_clock::now();
    // Prunes the key's timestamps older than the window and erases an emptied entry, so the map
    // keeps only keys with recent failures; it runs under the lock taken below.
    auto tooMany = [&](const QString &key, int limit) {
        auto it = m_failures.find(key);
        if (it == m_failures.end())
            return false;
        while (!it->empty() && it->front() + m_limits.window < now)
            it->pop_front();
        if (it->empty()) {
            m_failures.erase(it);
            return false;
        }
        return int(it->size()) >= limit;
    };
    std::lock_guard lock(m_mutex);
    // The a: and m: prefixes keep an address and a machine with the same text in separate counts.
    // The minutes in the message come from the window: 900 seconds show as 15.
    if (tooMany(QStringLiteral("a:") + QString::fromStdString(peer), m_limits.perAddress)
        || (!machine.isEmpty() && tooMany(QStringLiteral("m:") + machine, m_limits.perMachine)))
        throw CallError(kLimitErrorClass,
                        QStringLiteral("Çok fazla hatalı giriş denemesi yapıldı. Lütfen %1 dakika sonra tekrar deneyiniz.")
                            .arg(std::chrono::duration_cast<std::chrono::minutes>(m_limits.window).count()),
                        429);
}

void AccessControl::noteFailure(const std::string &peer, const QString &machine)
{
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(m_mutex);
    // Past 100000 keys every count is dropped at once, which also lifts current locks.
    if (m_failures.size() > 100000)
        m_failures.clear();
    m_failures[QStringLiteral("a:") + QString::fromStdString(peer)].push_back(now);
    if (!machine.isEmpty())
        m_failures[QStringLiteral("m:") + machine].push_back(now);
}

// Account 0 or below names no account and is admitted. A representative may act for accounts whose
// rep_id equals theirs; anyone else only for their own account.
bool AccessControl::mayActFor(Database &db, const Session &session, qint32 account)
{
    if (account <= 0)
        return true;
    const auto rep = db.scalar(QStringLiteral("SELECT COALESCE(rep_id, 0) FROM accounts WHERE id = ?"), {account});
    // An account that does not exist has nothing to answer with; the method says so itself.
    if (!rep)
        return true;
    if (session.isRepresentative())
        return rep->toInt() == session.repId;
    return account == session.accountId;
}

// The table is picked from the fixed enum, so the caller's number is the only bound value.
std::optional<qint32> AccessControl::ownerOf(Database &db, DocumentKind kind, qint32 number)
{
    QString table;
    switch (kind) {
    case DocumentKind::CartLine: table = QStringLiteral("cart_lines"); break;
    case DocumentKind::Order: table = QStringLiteral("orders"); break;
    case DocumentKind::Invoice: table = QStringLiteral("invoices"); break;
    case DocumentKind::Collection: table = QStringLiteral("collections"); break;
    case DocumentKind::WebPayment: table = QStringLiteral("web_payments"); break;
    case DocumentKind::File: table = QStringLiteral("documents"); break;
    case DocumentKind::None: return std::nullopt;
    }
    const auto owner = db.scalar(QStringLiteral("SELECT account_id FROM %1 WHERE id = ?").arg(table), {number});
    // Unknown numbers and documents for every account (no owner) belong to no one account.
    if (!owner || owner->isNull())
        return std::nullopt;
    return owner->toInt();
}

// The steps run in a fixed order: argument count, session record, machine, credentials, the early
// return for open methods, then activity, machine enrolment, the chosen account, admin rights, the
// account parameter and the document's owner. Any refusal throws, so a returned context has passed
// every rule the policy names.
CallContext AccessControl::admit(const MethodSpec &method, const QJsonArray &params, const Caller &caller)
{
    const AccessSpec &policy = method.access;
    checkArgumentCount(method, params);
    CallContext context;
    context.peer = caller.peer;
    const int recordPosition = sessionRecordPosition(method);
    std::unique_ptr<TSonucBilgisi> record;
    if (recordPosition >= 0)
        record = argRecord<TSonucBilgisi>(method, params, recordPosition);
    // A machine parameter (the log-in call) wins over the machine inside the session record.
    if (policy.machineParam >= 0)
        context.machine = normalizeMachineId(argString(method, params, policy.machineParam));
    else if (record)
        context.machine = normalizeMachineId(record->BILGISAYARID());

    // A server without a database has no users and no data: its methods answer from nothing
    // (EchoString, KurlariAl) or say they are not available, so there is nothing to guard.
    if (!m_database)
        return context;
    Database &db = *m_database;
    const Credentials credentials = parseBasicAuthorization(caller.authorization);
    std::optional<UserRow> user;
    // Credentials are checked even for open methods, so such a method still gets a session when
    // they are valid; the lock check comes first, so a locked caller is refused even with the
    // right password.
    if (credentials.present()) {
        checkNotLocked(context.peer, context.machine);
        user = userNamed(db, credentials.name);
        // An unknown name and a wrong password count as the same failure and end in the same
        // message.
        bool matches = user && passwordMatches(*user, credentials.password);
        if (matches && policy.machineParam >= 0 && !context.machine.isEmpty()) {
            // Logging in on an enrolled machine: the credentials must be that machine's user's.
            const auto owner = db.scalar(QStringLiteral("SELECT user_id FROM machines WHERE machine_id = ?"), {context.machine});
            // A machine that is not enrolled lets the credentials through; only a machine enrolled
            // to another user refuses them.
            matches = !owner || owner->toInt() == user->id;
        }
        if (!matches) {
            noteFailure(context.peer, context.machine);
            context.credentialsRefused = true;
            user.reset();
        }
    }
    if (user) {
        Session s;
        s.userId = user->id;
        s.kind = user->kind;
        s.userName = user->name;
        s.password = credentials.password;
        s.machineId = context.machine;
        // A representative's account stays 0 until the session record chooses one below; a
        // dealer's representative is read from their account, and is 0 when it has none.
        if (s.isRepresentative()) {
            s.repId = user->repId;
        } else {
            s.accountId = user->accountId;
            s.repId = db.scalar(QStringLiteral("SELECT COALESCE(rep_id, 0) FROM accounts WHERE id = ?"), {s.accountId})
                          .value_or(0).toInt();
        }
        context.session = s;
    }
    if (policy.access == Access::Open)
        return context;

    // The message tells refused credentials apart from none sent; both are 401.
    if (!user)
        throw CallError(kAuthErrorClass,
                        context.credentialsRefused ? QStringLiteral("Kullanıcı adı ya da şifre hatalı")
                                                   : QStringLiteral("Bu işlem için kullanıcı adı ve şifre gerekli"),
                        401);
    if (!user->active)
        throw sessionError(QStringLiteral("Kullanıcı etkin değil"));
    Session &s = *context.session;
    // Methods taking a session record also need the record's machine to be enrolled to this very
    // user.
    if (recordPosition >= 0) {
        if (!record)
            throw sessionError(QStringLiteral("Oturum bilgisi gönderilmedi"));
        // The record names the machine the user works on; it must be one of theirs.
        const auto owner = db.scalar(QStringLiteral("SELECT user_id FROM machines WHERE machine_id = ?"), {s.machineId});
        if (s.machineId.isEmpty() || !owner)
            throw sessionError(QStringLiteral("Bu bilgisayar sunucuda kayıtlı değil"));
        if (owner->toInt() != s.userId)
            throw sessionError(QStringLiteral("Bu bilgisayar bu kullanıcıya kayıtlı değil"));
        // A representative naming an account in the record must be that active account's
        // representative; the session then acts for it, which the account and document checks
        // below use.
        if (s.isRepresentative() && record->CARINO() > 0) {
            const auto rep = db.scalar(QStringLiteral("SELECT rep_id FROM accounts WHERE id = ? AND active = 1"), {record->CARINO()});
            if (!rep || rep->toInt() != s.repId)
                throw sessionError(QStringLiteral("%1 numaralı cari için yetkiniz yok").arg(record->CARINO()));
            s.accountId = record->CARINO();
        }
    }

    // For a policy marked unlisted, a refusal is reported as the method not being available
    // instead of a 403 that names the reason.
    auto refuse = [&](const QString &message) -> CallError {
        return policy.unlisted ? notAvailable(method.name) : sessionError(message);
    };
    // Kind 2 is the only kind admitted to admin methods.
    if (policy.access == Access::Admin && s.kind != 2)
        throw refuse(QStringLiteral("Bu işlem yalnız satış müdürüne açıktır"));
    qint32 account = 0;
    if (policy.accountParam >= 0) {
        account = accountArgument(method, params, policy.accountParam);
        if (!mayActFor(db, s, account))
            throw refuse(QStringLiteral("%1 numaralı cari için yetkiniz yok").arg(account));
    }
    // With an account named the method keeps to that account's documents itself; without one
    // the document's own account decides.
    if (policy.documentParam >= 0 && account <= 0) {
        // ownerOf gives nothing for unknown numbers and unowned documents, and those pass this
        // check.
        const auto owner = ownerOf(db, policy.document, argInt32(method, params, policy.documentParam));
        if (owner && !mayActFor(db, s, *owner))
            throw refuse(QStringLiteral("Bu kayıt için yetkiniz yok"));
    }
    return context;
}

// The credential part of admit alone: no machine is counted, so only the address's failures can
// lock, and the session carries no account or representative.
std::optional<Session> AccessControl::authenticate(const Caller &caller)
{
    if (!m_database)
        return std::nullopt;
    const Credentials credentials = parseBasicAuthorization(caller.authorization);
    if (!credentials.present())
        throw CallError(kAuthErrorClass, QStringLiteral("Bu işlem için kullanıcı adı ve şifre gerekli"), 401);
    checkNotLocked(caller.peer, QString());
    const std::optional<UserRow> user = userNamed(*m_database, credentials.name);
    if (!user || !passwordMatches(*user, credentials.password)) {
        noteFailure(caller.peer, QString());
        throw CallError(kAuthErrorClass, QStringLiteral("Kullanıcı adı ya da şifre hatalı"), 401);
    }
    if (!user->active)
        throw sessionError(QStringLiteral("Kullanıcı etkin değil"));
    Session s;
    s.userId = user->id;
    s.kind = user->kind;
    s.userName = user->name;
    return s;
}

// The skeleton resolves no caller from credentials alone.
std::optional<Session> TServerMethods1Skeleton::authenticate(const Caller &)
{
    return std::nullopt;
}

CallContext TServerMethods1Skeleton::admit(const MethodSpec &method, const QJsonArray &params, const Caller &caller)
{
    // The bare skeleton answers "not available" to everything; it has nothing to guard.
    static AccessControl nobody(nullptr);
    // A function-local static built once without a database: admit only checks the argument count
    // and reads the machine, then returns a context without a session.
    return nobody.admit(method, params, caller);
}

} // namespace vexor
