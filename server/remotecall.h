#pragma once

#include "baglantiu.h"
#include "connection.h"

#include "common/async.h"

#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;

namespace vexor {

class TServerMethods1Client;

// A fresh copy of the session record. The proxy frees every record it is sent, so each call
// that takes one gets its own.
std::unique_ptr<TSonucBilgisi> sessionCopy(const TSonucBilgisi &bilgi);

// How an operation on the server ended.
enum class RemoteFailure {
    None,         // it ran to its end
    NoConnection, // BaglantiAc gave up (and said so, when it was asked to)
    Raised,       // a remote call, or the work around it, raised; the error is kept
};

struct RemoteOutcome
{
    RemoteFailure failure = RemoteFailure::None;
    std::exception_ptr error;

    bool ok() const noexcept { return failure == RemoteFailure::None; }
    // The server could not be reached or stopped answering: no connection, or the exchange
    // itself failed (ConnectionError). A caller with more calls to make stops there, so that
    // one action meets the failure once.
    bool serverUnreachable() const;
    // The raised error's class name and message ("EIdSocketError", the server's own class, ...);
    // empty when nothing was raised or the error was not one of ours.
    QString className() const;
    QString message() const;
    // Hands a raised error to the general error report; does nothing otherwise.
    void report() const;
    // Raises the kept error again, for callers whose own caller handles it; does nothing
    // otherwise.
    void rethrow() const;
};

// Asks for a RemoteCall on a clone of the given settings instead of the connection itself.
struct OwnClone
{
};
inline constexpr OwnClone ownClone{};

// One operation on the server: the connection (the one given, or a clone of its settings that
// the operation owns), one proxy on it once it is open, and fresh copies of the session record.
// The proxy is freed and the connection closed when the operation goes out of scope, however
// it leaves, so results the proxy owns must be copied before then.
//
// Not thread-safe: it belongs to the thread that runs the operation. A background operation is
// given a clone and a record copy taken on the UI thread (see loadInBackground).
class RemoteCall
{
public:
    RemoteCall(Connection &connection, const TSonucBilgisi &bilgi);
    RemoteCall(const Connection &settings, const TSonucBilgisi &bilgi, OwnClone);
    // A background operation: takes over the clone and the record copy it was handed.
    RemoteCall(std::unique_ptr<Connection> clone, std::unique_ptr<TSonucBilgisi> bilgi);
    ~RemoteCall();
    RemoteCall(const RemoteCall &) = delete;
    RemoteCall &operator=(const RemoteCall &) = delete;

    // BaglantiAc on the connection: with `mesaj` 1 a failure is shown once, with 0 it is not.
    bool open(int mesaj);
    // One attempt, without the opener's retries and without a message: a connection that
    // cannot be opened raises (ConnectionError, ProtocolError).
    void openOnce();
    // The operation's proxy; requires open() to have succeeded (throws InvalidOperation).
    TServerMethods1Client &proxy();
    // A fresh copy of the session record for one call.
    std::unique_ptr<TSonucBilgisi> bilgi() const { return sessionCopy(*m_bilgi); }
    const TSonucBilgisi &session() const { return *m_bilgi; }
    Connection &connection() { return *m_connection; }

private:
    std::unique_ptr<Connection> m_ownConnection;
    std::unique_ptr<TSonucBilgisi> m_ownBilgi;
    Connection *m_connection = nullptr;
    const TSonucBilgisi *m_bilgi = nullptr;
    std::unique_ptr<TServerMethods1Client> m_proxy;
};

namespace detail {
RemoteOutcome runRemote(RemoteCall &call, int mesaj, const std::function<void(RemoteCall &)> &work);
RemoteOutcome runRemoteOneAttempt(RemoteCall &call, const std::function<void(RemoteCall &)> &work);
} // namespace detail

// The synchronous form, for work the user starts on the UI thread and for dialogs: opens the
// connection itself (`mesaj` as for BaglantiAc), runs `work(call)`, closes. A connection that
// cannot be opened ends as NoConnection without running the work; whatever the work raises
// ends as Raised. The caller decides what a failure means (report(), a message, nothing).
template <class Work>
RemoteOutcome callRemote(Connection &connection, const TSonucBilgisi &bilgi, int mesaj, Work &&work)
{
    RemoteCall call(connection, bilgi);
    return detail::runRemote(call, mesaj, std::forward<Work>(work));
}

// For windows that open their connection once, without the opener's retries and without its
// message: a single attempt, then `work(call)`, then close. A connection that cannot be opened
// ends as Raised like a failing call, with the open's error kept, so report() hands either to
// the general error report.
template <class Work>
RemoteOutcome callRemoteOneAttempt(Connection &connection, const TSonucBilgisi &bilgi, Work &&work)
{
    RemoteCall call(connection, bilgi);
    return detail::runRemoteOneAttempt(call, std::forward<Work>(work));
}

// The same for callers that catch nothing: whatever fails raises to the caller.
template <class Work>
void callRemoteOnce(Connection &connection, const TSonucBilgisi &bilgi, Work &&work)
{
    callRemoteOneAttempt(connection, bilgi, std::forward<Work>(work)).rethrow();
}

// The same on a clone of `settings` that lives for the operation only.
template <class Work>
RemoteOutcome callRemoteOnClone(const Connection &settings, const TSonucBilgisi &bilgi, int mesaj, Work &&work)
{
    RemoteCall call(settings, bilgi, ownClone);
    return detail::runRemote(call, mesaj, std::forward<Work>(work));
}

// Tags the background loads of one window, so that a completion which is out of date changes
// nothing: a newer load has started since, or the window dropped what was running (a change of
// account: the rows would be the old account's). UI thread only.
class LoadGuard
{
public:
    class Ticket
    {
    public:
        Ticket() = default;
        // Still the newest load, and nothing was dropped since it started.
        bool isCurrent() const;

    private:
        friend class LoadGuard;
        std::shared_ptr<const quint64> m_generation;
        quint64 m_value = 0;
    };

    LoadGuard();
    // Starts a load: every ticket handed out before is out of date from now on.
    Ticket newLoad();
    // A ticket for work beside the loads (a warning, a count): out of date only after the next
    // newLoad() or invalidate().
    Ticket current() const;
    // Drops whatever is running (the account changed, the window is being reset).
    void invalidate();

private:
    std::shared_ptr<quint64> m_generation;
};

namespace detail {
std::shared_ptr<IAwait> startInBackground(QObject *window, LoadGuard::Ticket ticket, const Connection &settings,
                                          const TSonucBilgisi &bilgi, std::function<void(RemoteCall &)> work,
                                          std::function<void(const RemoteOutcome &)> done,
                                          std::function<void()> dropped = {});
} // namespace detail

// The background form. On the calling (UI) thread it clones `settings` and copies `bilgi`; a pool
// thread opens the clone without a message (BaglantiAc with 0) and runs `work(call)`, whose
// return value is the result (default-constructible; give lambdas that build text `-> QString`).
// `done(outcome, result)` then runs on the UI thread, but only while
// `window` still exists and `ticket` is current; otherwise the result is dropped and nothing of
// the window is touched. The work must not touch widgets or the window's own tables: it fills
// its result, and the completion moves that into place. Keep the returned task if the window
// wants to know one is running; dropping it does not cancel anything.
template <class Work, class Done>
std::shared_ptr<IAwait> loadInBackground(QObject *window, LoadGuard::Ticket ticket, const Connection &settings,
                                         const TSonucBilgisi &bilgi, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &, RemoteCall &>;
    static_assert(!std::is_void_v<Result>, "the background work returns its result");
    auto result = std::make_shared<Result>();
    return detail::startInBackground(
        window, std::move(ticket), settings, bilgi,
        [result, work = std::move(work)](RemoteCall &call) mutable { *result = work(call); },
        [result, done = std::move(done)](const RemoteOutcome &outcome) mutable { done(outcome, *result); });
}

// The same, with `dropped()` run on the UI thread instead of `done` when the completion is out
// of date while `window` still exists: the window learns that its load is over (to give back a
// control it locked for it) without seeing the result. Nothing runs once the window is gone.
template <class Work, class Done, class Dropped>
std::shared_ptr<IAwait> loadInBackground(QObject *window, LoadGuard::Ticket ticket, const Connection &settings,
                                         const TSonucBilgisi &bilgi, Work work, Done done, Dropped dropped)
{
    using Result = std::invoke_result_t<Work &, RemoteCall &>;
    static_assert(!std::is_void_v<Result>, "the background work returns its result");
    auto result = std::make_shared<Result>();
    return detail::startInBackground(
        window, std::move(ticket), settings, bilgi,
        [result, work = std::move(work)](RemoteCall &call) mutable { *result = work(call); },
        [result, done = std::move(done)](const RemoteOutcome &outcome) mutable { done(outcome, *result); },
        std::function<void()>(std::move(dropped)));
}

} // namespace vexor
