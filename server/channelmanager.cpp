/*
 * Keeps a notification channel to the server on a background thread. registerCallback stores
 * callbacks in the shared State and, on the first registration, copies the manager's public
 * settings and starts State::run. That thread polls "channel/poll" over its own Connection,
 * sending its identity, the registered callback ids and the replies to the previous batch. It runs
 * each notification in the answer through execute and keeps the replies for the next poll; a
 * failure closes the connection and waits a doubling pause. stop() sets the stop flag, wakes any
 * pause, posts "channel/leave" on a separate short-lived connection, then joins the thread;
 * State's fields are touched only under its lock.
 */
#include "channelmanager.h"

#include "command.h"
#include "connection.h"
#include "errors.h"
#include "jsonwriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QUuid>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

Q_LOGGING_CATEGORY(lcChannel, "vexor.channel", QtWarningMsg)

namespace vexor {

namespace {

// Caps the backoff unless the configured first pause is larger: with 1000 ms the pauses run 1000,
// 2000, 4000, 8000, 16000, then 30000 ms, while with 45000 ms the cap is 45000 and the pause never
// grows.
constexpr int kLongestPauseMs = 30000;
// Saying goodbye must not hold up the caller of stop() for long when the server is gone.
constexpr int kLeaveTimeoutMs = 2000;

// A copy of the manager's public settings taken when the thread starts; the brace initializer in
// registerCallback lists them in this field order, so both must change together.
struct ChannelSettings
{
    QString host;
    int port = 0;
    QString channel;
    QString manager;
    int connectTimeoutMs = 0;
    int readTimeoutMs = 0;
    int pauseMs = 0;
    QString userName;
    QString password;
    bool tls = false;
    QString caFile;
};

// One notification from a poll answer; its id and callback name are echoed back in the reply.
struct Incoming
{
    qint64 id = 0;
    QString callback;
    QJsonValue argument;
};

// Random UUID text; a new one is drawn for every start and whenever the server answers 410.
QString newClientId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void writeJsonValue(JsonWriter &w, const QJsonValue &value)
{
    // QJsonDocument writes arrays and objects only; a one-element array carries any value.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the leading '[' and trailing ']' of the compact one-element array, leaving the value's
    // own JSON text: the value 5 gives "[5]", of which "5" is written.
    w.raw(std::string_view(text.constData() + 1, std::size_t(text.size() - 2)));
}

// The three identity keys that both the poll body and the goodbye body begin with.
void writeIdentity(JsonWriter &w, const ChannelSettings &s, const QString &client)
{
    w.key("channel");
    w.value(s.channel);
    w.key("manager");
    w.value(s.manager);
    w.key("client");
    w.value(client);
}

std::string pollBody(const ChannelSettings &s, const QString &client,
                     const std::vector<std::shared_ptr<RemoteCallback>> &callbacks, const std::vector<std::string> &replies)
{
    JsonWriter w;
    w.beginObject();
    writeIdentity(w, s, client);
    w.key("callbacks");
    w.beginArray();
    for (const auto &callback : callbacks)
        w.value(callback->callbackId());
    w.endArray();
    w.key("replies");
    w.beginArray();
    // Each reply is already complete JSON text produced by execute, so it is written raw, not as a
    // string.
    for (const std::string &reply : replies)
        w.raw(reply);
    w.endArray();
    w.endObject();
    return w.take();
}

std::vector<Incoming> parseNotifications(const std::string &body)
{
    QJsonParseError error;
    // On a parse error the document's object is empty, so the lookup below yields no array and the
    // error check catches both cases together.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(body.data(), qsizetype(body.size())), &error);
    const QJsonValue list = doc.object().value(QStringLiteral("notifications"));
    if (error.error != QJsonParseError::NoError || !list.isArray())
        throw ProtocolError(QStringLiteral("Bildirim kanalının yanıtı anlaşılamadı"));
    std::vector<Incoming> result;
    for (const QJsonValue &item : list.toArray()) {
        const QJsonObject o = item.toObject();
        const QJsonValue id = o.value(QStringLiteral("id"));
        const QJsonValue callback = o.value(QStringLiteral("callback"));
        // Every notification needs a numeric id and a text callback name, or the whole answer is
        // rejected; a missing argument stays an undefined value.
        if (!id.isDouble() || !callback.isString())
            throw ProtocolError(QStringLiteral("Bildirim kanalının yanıtında geçersiz bildirim"));
        result.push_back({qint64(id.toDouble()), callback.toString(), o.value(QStringLiteral("argument"))});
    }
    return result;
}

// Runs the notification's callback and writes the reply the server receives with the next poll.
std::string execute(const std::vector<std::shared_ptr<RemoteCallback>> &callbacks, const Incoming &n)
{
    QString failure;
    QJsonValue answer;
    // Looked up in the snapshot taken for this poll, so a callback registered meanwhile is not
    // found until the next poll.
    const auto it = std::find_if(callbacks.begin(), callbacks.end(),
                                 [&](const auto &c) { return c->callbackId() == n.callback; });
    if (it == callbacks.end()) {
        failure = QStringLiteral("'%1' adında kayıtlı geri çağırma yok").arg(n.callback);
    } else {
        try {
            answer = (*it)->Execute(n.argument);
        } catch (const VexorError &e) {
            failure = e.message();
        } catch (const std::exception &e) {
            failure = QString::fromLocal8Bit(e.what());
        } catch (...) {
            failure = QStringLiteral("bilinmeyen hata");
        }
    }
    JsonWriter w;
    w.beginObject();
    w.key("id");
    w.value(std::int64_t(n.id));
    w.key("callback");
    w.value(n.callback);
    // An empty failure text selects the "reply" key; otherwise the failure text goes under
    // "error".
    if (failure.isEmpty()) {
        w.key("reply");
        writeJsonValue(w, answer);
    } else {
        w.key("error");
        w.value(failure);
    }
    w.endObject();
    return w.take();
}

} // namespace

// Shared by the owner and the thread through shared_ptr; stopping, callbacks, clientId, settings
// and thread are read and written only under lock.
struct ChannelManager::State
{
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<std::shared_ptr<RemoteCallback>> callbacks;
    QString clientId;
    ChannelSettings settings;
    std::thread thread;

    // Waits for the pause; true when stop() asked to end meanwhile.
    bool pause(std::chrono::milliseconds length)
    {
        std::unique_lock guard(lock);
        // The predicate form returns true as soon as stopping is set, so stop()'s notify_all ends
        // the pause early.
        return wake.wait_for(guard, length, [this] { return stopping; });
    }

    static void run(const std::shared_ptr<State> &self);
};

void ChannelManager::State::run(const std::shared_ptr<State> &self)
{
    const ChannelSettings s = self->settings;
    Connection connection;
    connection.HostName = s.host;
    connection.Port = s.port;
    connection.ConnectTimeoutMs = s.connectTimeoutMs;
    connection.ReadTimeoutMs = s.readTimeoutMs;
    connection.UserName = s.userName;
    connection.Password = s.password;
    connection.Tls = s.tls;
    connection.CaFile = s.caFile;
    // Answers to the last notifications; kept until a poll carrying them has been answered.
    std::vector<std::string> replies;
    // Current backoff; it returns to the configured first pause after every answered poll.
    int pauseMs = s.pauseMs;
    for (;;) {
        std::vector<std::shared_ptr<RemoteCallback>> callbacks;
        QString client;
        {
            std::lock_guard guard(self->lock);
            if (self->stopping)
                break;
            callbacks = self->callbacks;
            client = self->clientId;
        }
        try {
            // Returns at once when already open, so a connection reconnects only after a failure
            // has closed it.
            connection.open();
            const Connection::Reply reply = connection.post("channel/poll", pollBody(s, client, callbacks, replies));
            if (reply.status == 410) {
                // The server counts this id as gone. Only our own stop() says goodbye for it;
                // should anything else have done so, carry on under a new id.
                replies.clear();
                std::lock_guard guard(self->lock);
                if (self->stopping)
                    break;
                // Replies already cleared above are not resent, since the server no longer knows
                // the old id.
                self->clientId = newClientId();
                continue;
            }
            if (reply.status != 200) {
                // Any other status becomes a RemoteError from the body's error class and message,
                // empty when the body is not JSON, and is then handled like a network failure.
                const QJsonObject error = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body))
                                              .object().value(QStringLiteral("error")).toObject();
                throw RemoteError(error.value(QStringLiteral("class")).toString(),
                                  error.value(QStringLiteral("message")).toString());
            }
            // Parsed before the replies are cleared: if the answer is malformed, the same replies
            // go out again with the next poll.
            const std::vector<Incoming> notes = parseNotifications(reply.body);
            replies.clear();
            pauseMs = s.pauseMs;
            for (const Incoming &n : notes) {
                {
                    std::lock_guard guard(self->lock);
                    // A stop between notifications skips the rest of the batch; their replies are
                    // never sent.
                    if (self->stopping)
                        break;
                }
                replies.push_back(execute(callbacks, n));
            }
        } catch (const std::exception &e) {
            // Closing here makes the next round open a fresh connection after the pause.
            connection.close();
            qCInfo(lcChannel, "notification channel %s:%d: %s; trying again in %d ms", qPrintable(s.host), s.port,
                   e.what(), pauseMs);
            if (self->pause(std::chrono::milliseconds(pauseMs)))
                break;
            // Grows the pause by doubling up to the cap; the pause itself is taken first, so the
            // first retry waits the configured value.
            pauseMs = std::min(pauseMs * 2, std::max(kLongestPauseMs, s.pauseMs));
        }
    }
    connection.close();
}

// Only allocates the shared state; no thread runs until the first registration.
ChannelManager::ChannelManager()
    : d(std::make_shared<State>())
{
}

ChannelManager::~ChannelManager()
{
    stop();
}

void ChannelManager::registerCallback(std::shared_ptr<RemoteCallback> callback)
{
    // A null callback or one without an id is refused before the lock is taken.
    if (!callback || callback->callbackId().isEmpty())
        throw InvalidOperation(QStringLiteral("Geri çağırma nesnesi ya da adı yok"));
    std::lock_guard guard(d->lock);
    const QString id = callback->callbackId();
    const auto same = std::find_if(d->callbacks.begin(), d->callbacks.end(),
                                   [&](const auto &c) { return c->callbackId() == id; });
    // A callback with the same id replaces the old one in its place, so the list never holds two
    // entries with one id.
    if (same != d->callbacks.end())
        *same = std::move(callback);
    else
        d->callbacks.push_back(std::move(callback));
    // While the thread runs, only the list changes; the settings copied at start stay in force.
    if (d->thread.joinable())
        return;
    // ReconnectPauseMs is raised to at least 1 ms: a pause of 0 would double to 0 forever, while 1
    // grows 1, 2, 4, … up to 30000.
    d->settings = {HostName, Port, ChannelName, ManagerId, ConnectTimeoutMs, ReadTimeoutMs, std::max(1, ReconnectPauseMs),
                   UserName, Password, Tls, CaFile};
    d->clientId = newClientId();
    d->stopping = false;
    // The thread gets its own shared_ptr to State.
    d->thread = std::thread(&State::run, d);
}

void ChannelManager::stop()
{
    std::thread thread;
    QString client;
    ChannelSettings s;
    {
        std::lock_guard guard(d->lock);
        // Moving the thread out under the lock makes a second stop() and isRunning() see it as
        // ended at once.
        if (!d->thread.joinable())
            return;
        d->stopping = true;
        thread = std::move(d->thread);
        client = d->clientId;
        s = d->settings;
    }
    d->wake.notify_all();

    // The goodbye releases the poll the server holds for us, so the thread returns at once.
    Connection leave;
    leave.HostName = s.host;
    leave.Port = s.port;
    leave.ConnectTimeoutMs = std::min(s.connectTimeoutMs, kLeaveTimeoutMs);
    leave.ReadTimeoutMs = kLeaveTimeoutMs;
    leave.UserName = s.userName;
    leave.Password = s.password;
    leave.Tls = s.tls;
    leave.CaFile = s.caFile;
    try {
        leave.open();
        JsonWriter w;
        w.beginObject();
        writeIdentity(w, s, client);
        w.endObject();
        leave.post("channel/leave", w.take());
    } catch (const VexorError &e) {
        qCInfo(lcChannel, "notification channel: goodbye not delivered: %s", qPrintable(e.message()));
    }
    // Without a delivered goodbye, this waits until the held poll ends or times out.
    thread.join();

    std::lock_guard guard(d->lock);
    // Reset so that a later registration starts a fresh thread under a new id; clientId() reads
    // empty until then.
    d->stopping = false;
    d->clientId.clear();
}

bool ChannelManager::isRunning() const
{
    std::lock_guard guard(d->lock);
    return d->thread.joinable();
}

QString ChannelManager::clientId() const
{
    std::lock_guard guard(d->lock);
    return d->clientId;
}

} // namespace vexor
