/*
 * Runs one piece of server work on a connection and records how it ended as a RemoteOutcome
 * instead of letting errors escape. RemoteCall holds the connection (borrowed, or an owned clone)
 * and the session record, creates its proxy on first use, and on destruction frees the proxy
 * before closing the connection. runRemote and runRemoteOneAttempt open the connection, run the
 * work and capture any exception. startInBackground runs runRemote in a pool task on copies taken
 * on the calling thread, and hands the outcome back only while the window exists and its LoadGuard
 * ticket is current. LoadGuard shares one generation counter with its tickets, so raising it makes
 * every earlier ticket out of date.
 */
#include "remotecall.h"

#include "baglantiac.h"
#include "errors.h"
#include "proxim.h"

#include "common/errorreport.h"

#include <utility>

namespace vexor {

std::unique_ptr<TSonucBilgisi> sessionCopy(const TSonucBilgisi &bilgi)
{
    // Kopyala fills the new record from the given one, so the caller gets an object of its own to
    // hand away.
    auto kopya = std::make_unique<TSonucBilgisi>();
    kopya->Kopyala(bilgi);
    return kopya;
}

namespace {

// The class name and message of one of our errors; empty for anything else.
std::pair<QString, QString> ourError(const std::exception_ptr &error)
{
    // A null exception_ptr cannot be rethrown, so an outcome with nothing raised yields two empty
    // strings.
    if (!error)
        return {};
    try {
        // Rethrowing is the only way to learn the exception's type. VexorError gives its class
        // name and message, and anything else maps to empty.
        std::rethrow_exception(error);
    } catch (const VexorError &e) {
        return {e.className(), e.message()};
    } catch (...) {
        return {};
    }
}

} // namespace

QString RemoteOutcome::className() const
{
    return ourError(error).first;
}

QString RemoteOutcome::message() const
{
    return ourError(error).second;
}

bool RemoteOutcome::serverUnreachable() const
{
    // NoConnection counts as unreachable outright. Among raised errors only ConnectionError does,
    // so a ProtocolError or an error from the work itself gives false.
    if (failure == RemoteFailure::NoConnection)
        return true;
    if (failure != RemoteFailure::Raised || !error)
        return false;
    try {
        std::rethrow_exception(error);
    } catch (const ConnectionError &) {
        return true;
    } catch (...) {
        return false;
    }
}

void RemoteOutcome::report() const
{
    if (failure == RemoteFailure::Raised)
        reportUnhandledException(error);
}

void RemoteOutcome::rethrow() const
{
    // Also guarded on error, because rethrowing a null exception_ptr is undefined.
    if (failure == RemoteFailure::Raised && error)
        std::rethrow_exception(error);
}

RemoteCall::RemoteCall(Connection &connection, const TSonucBilgisi &bilgi)
    : m_connection(&connection)
    , m_bilgi(&bilgi)
{
}

RemoteCall::RemoteCall(const Connection &settings, const TSonucBilgisi &bilgi, OwnClone)
    : m_ownConnection(settings.clone())
    , m_connection(m_ownConnection.get())
    , m_bilgi(&bilgi)
{
}

RemoteCall::RemoteCall(std::unique_ptr<Connection> clone, std::unique_ptr<TSonucBilgisi> bilgi)
    : m_ownConnection(std::move(clone))
    , m_ownBilgi(std::move(bilgi))
    , m_connection(m_ownConnection.get())
    , m_bilgi(m_ownBilgi.get())
{
}

RemoteCall::~RemoteCall()
{
    // The proxy goes before the connection it talks on.
    m_proxy.reset();
    // m_connection is either the borrowed connection or the owned clone. The owned members are
    // destroyed only after this body, so the clone is still alive to be closed.
    m_connection->close();
}

bool RemoteCall::open(int mesaj)
{
    // Dropping the proxy first means a reopened connection never keeps a proxy made on the earlier
    // session; proxy() builds a new one when next asked.
    m_proxy.reset();
    return BaglantiAc(*m_connection, mesaj);
}

void RemoteCall::openOnce()
{
    m_proxy.reset();
    m_connection->open();
}

TServerMethods1Client &RemoteCall::proxy()
{
    // Built lazily on first use and reused for every later call of the same operation.
    if (!m_proxy)
        m_proxy = std::make_unique<TServerMethods1Client>(m_connection);
    return *m_proxy;
}

namespace detail {

RemoteOutcome runRemote(RemoteCall &call, int mesaj, const std::function<void(RemoteCall &)> &work)
{
    RemoteOutcome outcome;
    // A failed open leaves error empty and never runs the work, so report() and rethrow() do
    // nothing for this outcome.
    if (!call.open(mesaj)) {
        outcome.failure = RemoteFailure::NoConnection;
        return outcome;
    }
    try {
        work(call);
    } catch (...) {
        outcome.failure = RemoteFailure::Raised;
        outcome.error = std::current_exception();
    }
    return outcome;
}

RemoteOutcome runRemoteOneAttempt(RemoteCall &call, const std::function<void(RemoteCall &)> &work)
{
    RemoteOutcome outcome;
    try {
        // The open is inside the try, so an open that fails ends as Raised with its error kept,
        // exactly like a failing call.
        call.openOnce();
        work(call);
    } catch (...) {
        outcome.failure = RemoteFailure::Raised;
        outcome.error = std::current_exception();
    }
    return outcome;
}

std::shared_ptr<IAwait> startInBackground(QObject *window, LoadGuard::Ticket ticket, const Connection &settings,
                                          const TSonucBilgisi &bilgi, std::function<void(RemoteCall &)> work,
                                          std::function<void(const RemoteOutcome &)> done,
                                          std::function<void()> dropped)
{
    // Taken here, on the calling thread: the worker never reads the window's own connection or
    // record, which the UI thread may change meanwhile.
    struct Shared
    {
        std::unique_ptr<Connection> clone;
        std::unique_ptr<TSonucBilgisi> bilgi;
        RemoteOutcome outcome;
    };
    // Both the pool task and the completion capture this block; the shared_ptr keeps it alive
    // until both are gone. The worker writes outcome and the completion reads it.
    auto shared = std::make_shared<Shared>();
    shared->clone = settings.clone();
    shared->bilgi = sessionCopy(bilgi);
    QPointer<QObject> guard(window);

    // The task moves the clone and record copy into a local RemoteCall, so the connection is
    // closed and the copies are freed when the task body returns.
    auto task = Async([shared, work = std::move(work)] {
        RemoteCall call(std::move(shared->clone), std::move(shared->bilgi));
        // mesaj 0, so a failed open shows nothing from the pool thread and simply ends as
        // NoConnection.
        shared->outcome = runRemote(call, 0, work);
    });
    task->Await([shared, guard, ticket = std::move(ticket), done = std::move(done), dropped = std::move(dropped)] {
        // The QPointer turns null once the window is destroyed; then neither done nor dropped
        // runs.
        if (!guard)
            return;
        if (!ticket.isCurrent()) {
            if (dropped)
                dropped();
            return;
        }
        done(shared->outcome);
    });
    return task;
}

} // namespace detail

bool LoadGuard::Ticket::isCurrent() const
{
    // A default-constructed Ticket has no counter and is never current. For example, with the
    // counter at 3, newLoad() makes it 4 and its ticket holds 4; a later invalidate() makes it 5,
    // so that ticket is no longer current.
    return m_generation && *m_generation == m_value;
}

LoadGuard::LoadGuard()
    : m_generation(std::make_shared<quint64>(0))
{
}

LoadGuard::Ticket LoadGuard::newLoad()
{
    ++*m_generation;
    // Taken after the increment, so the returned ticket is the one that stays current.
    return current();
}

LoadGuard::Ticket LoadGuard::current() const
{
    Ticket t;
    t.m_generation = m_generation;
    t.m_value = *m_generation;
    return t;
}

void LoadGuard::invalidate()
{
    // The same increment as newLoad(), but no ticket is handed out, so no outstanding ticket
    // matches any more.
    ++*m_generation;
}

} // namespace vexor
