/*
 * Keeps long-poll notification clients, one per channel and client id, and holds each broadcast as
 * a queued delivery per registered callback until a later poll acknowledges it. handlePoll and
 * handleLeave parse the request envelope, record acknowledged replies, then either answer at once
 * with the client's waiting deliveries or park the responder. broadcast queues a shared Note for
 * every client of a channel and answers any parked poll that now has something to send. start()
 * launches a timer thread running run(), which answers parked polls at their deadline and forgets
 * quiet clients and expired departures. All state sits behind m_lock, and every responder is
 * called only after that lock is released.
 */
#include "channel.h"

#include "appserver.h"
#include "settings.h"

#include "server/connection.h"
#include "server/errors.h"
#include "server/jsonwriter.h"

#include <boost/asio/ip/address.hpp>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vexor {

using Clock = std::chrono::steady_clock;

// One broadcast. argumentJson is the compact text written raw into every poll answer, so the
// argument is serialized once. replyCount counts every reply received, while replies keeps only
// the newest ones.
struct NotificationChannel::Note
{
    std::uint64_t id = 0;
    QString channel;
    QJsonValue argument;
    std::string argumentJson;
    QDateTime sentAt;
    int deliveries = 0;
    int replyCount = 0;
    std::deque<Reply> replies;
};

// The parsed body of a poll or leave request; manager is empty when the body has none.
struct NotificationChannel::PollEnvelope
{
    struct Answered
    {
        std::uint64_t id = 0;
        QString callback;
        QJsonValue reply;
        QString error; // set instead of a reply when the callback failed on the client
    };
    QString channel;
    QString manager;
    QString client;
    QStringList callbacks;
    std::vector<Answered> replies;
};

namespace {

// Turns any JSON value, scalars included, into compact text by wrapping it in a one-element array
// and cutting the brackets off again.
std::string compactJson(const QJsonValue &value)
{
    // QJsonDocument writes arrays and objects only; a one-element array carries any value.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the first and last characters, the wrapper's brackets: the value 5 is written as "[5]"
    // and comes back as "5".
    return std::string(text.constData() + 1, std::size_t(text.size() - 2));
}

// Parses any single JSON value, scalars included, by wrapping the text in brackets. Text holding
// more than one element is refused: "1,2" becomes "[1,2]" with two elements, and empty text
// becomes "[]" with none.
std::optional<QJsonValue> parseJsonValue(std::string_view text)
{
    QByteArray wrapped;
    wrapped.reserve(qsizetype(text.size()) + 2);
    wrapped.append('[');
    wrapped.append(text.data(), qsizetype(text.size()));
    wrapped.append(']');
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return std::nullopt;
    return doc.array().at(0);
}

// Builds the body {"error":{"class":...,"message":...}}; requestBroadcast reads this same shape
// back when the server refuses.
HttpResponse errorResponse(int status, const char *className, const QString &message)
{
    JsonWriter w;
    w.beginObject();
    w.key("error");
    w.beginObject();
    w.key("class");
    w.value(className);
    w.key("message");
    w.value(message);
    w.endObject();
    w.endObject();
    HttpResponse res;
    res.status = status;
    res.body = w.take();
    return res;
}

// The 403 sent when a channel and client id pair is registered to another owner.
HttpResponse foreignClientResponse()
{
    return errorResponse(403, "EVexorChannelError", QStringLiteral("Bu bildirim istemcisi başka bir kullanıcıya ait"));
}

// Who a client belongs to: the user named by the credentials or, where the server has no
// users, the caller's address.
QString ownerKeyOf(const QString &owner, const HttpRequest &request)
{
    return owner.isEmpty() ? QStringLiteral("address:") + QString::fromStdString(request.remoteAddress) : owner;
}

// The answer to a parked poll whose hold time ran out: the same shape as deliveriesResponse, with
// no entries.
HttpResponse emptyListResponse()
{
    HttpResponse res;
    res.body = "{\"notifications\":[]}";
    return res;
}

// The 403 sent by the admin endpoints to callers that are not on a loopback address.
HttpResponse forbiddenResponse()
{
    return errorResponse(403, "EVexorAccessDenied",
                         QStringLiteral("Yönetim işlemleri yalnızca sunucunun kendi makinesinden yapılabilir"));
}

// Length is counted in QString UTF-16 units. With maxLength 64, a 64-unit string passes, "" passes
// only when mayBeEmpty is set, and any non-string fails.
bool validName(const QJsonValue &value, std::size_t maxLength, bool mayBeEmpty)
{
    if (!value.isString())
        return false;
    const qsizetype length = value.toString().size();
    return (mayBeEmpty || length > 0) && std::size_t(length) <= maxLength;
}


// Timestamps in the status output are UTC with milliseconds.
QString isoTime(const QDateTime &t)
{
    return t.toUTC().toString(Qt::ISODateWithMs);
}

} // namespace

// Reads the poll and leave envelope. Strict: a client that sends something else has a fault
// that should show at once rather than as missing notifications.
std::optional<NotificationChannel::PollEnvelope> NotificationChannel::parseEnvelope(
    std::string_view body, const ChannelOptions &options, bool needsCallbacks, QString &problem)
{
    using Envelope = PollEnvelope;
    // The body must be an object; a bare scalar parses but is refused here.
    const std::optional<QJsonValue> parsed = parseJsonValue(body);
    if (!parsed || !parsed->isObject()) {
        problem = QStringLiteral("Geçersiz kanal isteği: JSON nesnesi bekleniyordu");
        return std::nullopt;
    }
    const QJsonObject o = parsed->toObject();
    const auto limit = QString::number(options.maxNameLength);
    if (!validName(o.value(QStringLiteral("channel")), options.maxNameLength, false)) {
        problem = QStringLiteral("Geçersiz kanal isteği: \"channel\" en çok %1 karakterlik boş olmayan bir metin olmalı").arg(limit);
        return std::nullopt;
    }
    if (!validName(o.value(QStringLiteral("client")), options.maxNameLength, false)) {
        problem = QStringLiteral("Geçersiz kanal isteği: \"client\" en çok %1 karakterlik boş olmayan bir metin olmalı").arg(limit);
        return std::nullopt;
    }
    // manager may be missing; a missing manager gives an empty string through toString() below.
    const QJsonValue manager = o.value(QStringLiteral("manager"));
    if (!manager.isUndefined() && !validName(manager, options.maxNameLength, true)) {
        problem = QStringLiteral("Geçersiz kanal isteği: \"manager\" en çok %1 karakterlik bir metin olmalı").arg(limit);
        return std::nullopt;
    }
    Envelope e;
    e.channel = o.value(QStringLiteral("channel")).toString();
    e.client = o.value(QStringLiteral("client")).toString();
    e.manager = manager.toString();

    const QJsonValue callbacks = o.value(QStringLiteral("callbacks"));
    // Polls must carry callbacks, while leaves may omit them; when present, they are checked
    // either way.
    if (needsCallbacks || !callbacks.isUndefined()) {
        if (!callbacks.isArray()) {
            problem = QStringLiteral("Geçersiz kanal isteği: \"callbacks\" dizi olmalı");
            return std::nullopt;
        }
        for (const QJsonValue &name : callbacks.toArray()) {
            if (!validName(name, options.maxNameLength, false)) {
                problem = QStringLiteral("Geçersiz kanal isteği: geri çağırma adları en çok %1 karakterlik boş olmayan metinler olmalı").arg(limit);
                return std::nullopt;
            }
            // Duplicates collapse before the count is checked, so ["a","a","b"] stores two names
            // and the limit counts distinct names only.
            if (!e.callbacks.contains(name.toString()))
                e.callbacks.append(name.toString());
        }
        if (std::size_t(e.callbacks.size()) > options.maxCallbacksPerClient) {
            problem = QStringLiteral("Geçersiz kanal isteği: en çok %1 geri çağırma kaydedilebilir").arg(options.maxCallbacksPerClient);
            return std::nullopt;
        }
    }

    const QJsonValue replies = o.value(QStringLiteral("replies"));
    if (!replies.isUndefined()) {
        if (!replies.isArray()) {
            problem = QStringLiteral("Geçersiz kanal isteği: \"replies\" dizi olmalı");
            return std::nullopt;
        }
        for (const QJsonValue &item : replies.toArray()) {
            // A non-object item gives an empty object here; the isObject test below refuses it.
            const QJsonObject r = item.toObject();
            const QJsonValue id = r.value(QStringLiteral("id"));
            const double number = id.toDouble(-1);
            // The id must be a whole JSON number from 1 to 2^53, the range where a double holds
            // every integer exactly, so 0, 3.5 and "7" are all refused and the cast below is
            // exact.
            const bool integral = id.isDouble() && number >= 1 && number <= 9007199254740992.0 && std::floor(number) == number;
            const QJsonValue error = r.value(QStringLiteral("error"));
            const bool hasReply = r.contains(QStringLiteral("reply"));
            // The equality test is true when reply and error are both present or both missing, so
            // exactly one is required. An error must be a non-empty string, because a non-string
            // error turns into an empty string. A "reply": null still counts as present.
            if (!item.isObject() || !integral || !validName(r.value(QStringLiteral("callback")), options.maxNameLength, false)
                || hasReply == !error.isUndefined() || (!error.isUndefined() && error.toString().isEmpty())) {
                problem = QStringLiteral("Geçersiz kanal isteği: her yanıt {\"id\": sayı, \"callback\": metin, \"reply\": değer} "
                                         "ya da \"reply\" yerine \"error\": metin olmalı");
                return std::nullopt;
            }
            e.replies.push_back({std::uint64_t(number), r.value(QStringLiteral("callback")).toString(),
                                 r.value(QStringLiteral("reply")), error.toString()});
        }
    }
    return e;
}

NotificationChannel::NotificationChannel(ChannelOptions options)
    : m_options(std::move(options))
{
}

// Stopping joins the timer thread and answers any parked polls before the members go.
NotificationChannel::~NotificationChannel()
{
    stop();
}

// A second call while running does nothing; the thread runs run() until stop() clears m_running.
void NotificationChannel::start()
{
    std::lock_guard lock(m_lock);
    if (m_running)
        return;
    m_running = true;
    m_timer = std::thread([this] { run(); });
}

// Under the lock it clears m_running, takes every parked responder with a 503 and drops the
// deadlines. It then wakes and joins the timer thread, and only then sends the answers. A second
// call finds no parked polls and no joinable thread.
void NotificationChannel::stop()
{
    std::vector<Answer> answers;
    {
        std::lock_guard lock(m_lock);
        m_running = false;
        for (auto &[key, client] : m_clients) {
            if (client.held)
                answers.emplace_back(std::exchange(client.held, nullptr),
                                     errorResponse(503, "EVexorChannelError", QStringLiteral("Sunucu kapanıyor")));
        }
        m_deadlines = {};
    }
    m_wake.notify_all();
    if (m_timer.joinable())
        m_timer.join();
    answerAll(answers);
}

// Every shown caller calls this with m_lock released. Clearing lets run() reuse the same vector on
// each pass.
void NotificationChannel::answerAll(std::vector<Answer> &answers)
{
    for (auto &[respond, response] : answers)
        respond(std::move(response));
    answers.clear();
}

// Lists the whole outbox, not only new entries. A delivery stays in the outbox until a later poll
// names it in its replies, so an unacknowledged delivery is sent again on every poll.
HttpResponse NotificationChannel::deliveriesResponse(const Client &client)
{
    JsonWriter w;
    w.beginObject();
    w.key("notifications");
    w.beginArray();
    for (const Delivery &d : client.outbox) {
        w.beginObject();
        w.key("id");
        w.value(std::int64_t(d.note->id));
        w.key("callback");
        w.value(d.callback);
        w.key("argument");
        w.raw(d.note->argumentJson);
        w.endObject();
    }
    w.endArray();
    w.endObject();
    HttpResponse res;
    res.body = w.take();
    return res;
}

// A reply is matched to a delivery by note id and callback name; the match counts as the
// acknowledgement and removes the delivery from the outbox.
void NotificationChannel::recordReplies(Client &client, const PollEnvelope &envelope)
{
    for (const PollEnvelope::Answered &answered : envelope.replies) {
        const auto it = std::find_if(client.outbox.begin(), client.outbox.end(), [&](const Delivery &d) {
            return d.note->id == answered.id && d.callback == answered.callback;
        });
        // A reply sent twice (its poll's answer was lost) or for a forgotten delivery.
        if (it == client.outbox.end())
            continue;
        Note &note = *it->note;
        Reply reply;
        reply.client = envelope.client;
        reply.callback = answered.callback;
        reply.error = answered.error;
        reply.receivedAt = QDateTime::currentDateTimeUtc();
        // Error replies keep no JSON. A reply longer than maxReplyBytes keeps only its size, so
        // the status output shows it as null with its byte count.
        if (answered.error.isEmpty()) {
            std::string json = compactJson(answered.reply);
            reply.bytes = json.size();
            if (json.size() <= m_options.maxReplyBytes)
                reply.json = std::move(json);
        }
        ++note.replyCount;
        note.replies.push_back(std::move(reply));
        // With repliesPerNotification 3 and five replies, replyCount reaches 5 while only the last
        // three remain.
        while (note.replies.size() > m_options.repliesPerNotification)
            note.replies.pop_front();
        dropDelivery(client, it);
    }
}

std::size_t NotificationChannel::deliveryBytes(const Delivery &delivery)
{
    // What the delivery costs to keep and to send: the argument, the callback's name and
    // the bookkeeping around them.
    return delivery.note->argumentJson.size() + std::size_t(delivery.callback.size()) * 2 + 64;
}

// Keeps a delivery until its client acknowledges it, within the client's and the channel's
// bounds: the client's oldest deliveries go first, never another client's.
void NotificationChannel::queueDelivery(Client &client, Delivery delivery, const QString &clientId)
{
    const std::size_t bytes = deliveryBytes(delivery);
    // The client's oldest deliveries are dropped until the count is below maxPendingPerClient and
    // the new delivery fits both the client's and the channel's byte limits, or until the outbox
    // is empty.
    while (!client.outbox.empty()
           && (client.outbox.size() >= m_options.maxPendingPerClient
               || client.pendingBytes + bytes > m_options.maxPendingBytesPerClient
               || m_pendingBytes + bytes > m_options.maxPendingBytes)) {
        qWarning("vexor-server: client %s of channel %s acknowledges too little; notification %llu dropped for it",
                 qPrintable(clientId), qPrintable(delivery.note->channel),
                 static_cast<unsigned long long>(client.outbox.front().note->id));
        dropDelivery(client, client.outbox.begin());
    }
    // Reached with the bounds still exceeded only when the outbox is empty. That happens when this
    // delivery alone exceeds the client's byte limit, or when other clients hold the channel's
    // total. The delivery is then not queued.
    if (client.pendingBytes + bytes > m_options.maxPendingBytesPerClient || m_pendingBytes + bytes > m_options.maxPendingBytes) {
        qWarning("vexor-server: no room for notification %llu to client %s",
                 static_cast<unsigned long long>(delivery.note->id), qPrintable(clientId));
        return;
    }
    // These totals rise here and fall only in dropDelivery and forgetClient, which keeps them in
    // step with the outboxes.
    client.pendingBytes += bytes;
    m_pendingBytes += bytes;
    client.outbox.push_back(std::move(delivery));
}

// Returns the iterator after the erased element, so callers can drop entries while they walk the
// outbox.
std::deque<NotificationChannel::Delivery>::iterator NotificationChannel::dropDelivery(Client &client,
                                                                                    std::deque<Delivery>::iterator it)
{
    const std::size_t bytes = deliveryBytes(*it);
    client.pendingBytes -= bytes;
    m_pendingBytes -= bytes;
    return client.outbox.erase(it);
}

// Erasing destroys any parked responder unanswered, so the shown callers answer it first or forget
// only clients with none. An owner whose count reaches zero leaves the count map.
void NotificationChannel::forgetClient(std::map<Key, Client>::iterator it)
{
    m_pendingBytes -= it->second.pendingBytes;
    const auto owner = m_clientsPerOwner.find(it->second.owner);
    if (owner != m_clientsPerOwner.end() && --owner->second == 0)
        m_clientsPerOwner.erase(owner);
    m_clients.erase(it);
}

// An owner at its limit gives up its longest-quiet client for a new one: a client that
// restarted under a new id comes back at once, and ids made up in bulk cost only their maker.
void NotificationChannel::makeRoomFor(const QString &owner, std::vector<Answer> &answers)
{
    auto oldest = m_clients.end();
    for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (it->second.owner != owner)
            continue;
        // Clients without a parked poll come before parked ones (false sorts below true), and
        // among equals the oldest lastSeen wins. If A is parked with lastSeen 10 and B is not
        // parked with lastSeen 20, B is chosen.
        if (oldest == m_clients.end() || bool(it->second.held) < bool(oldest->second.held)
            || (bool(it->second.held) == bool(oldest->second.held) && it->second.lastSeen < oldest->second.lastSeen))
            oldest = it;
    }
    if (oldest == m_clients.end())
        return;
    // The evicted client's parked poll hears 410, the same answer a leave gives.
    if (oldest->second.held)
        answers.emplace_back(std::exchange(oldest->second.held, nullptr),
                             errorResponse(410, "EVexorChannelError", QStringLiteral("İstemci kanaldan ayrıldı")));
    forgetClient(oldest);
}

NotificationChannel::BroadcastResult NotificationChannel::broadcast(const QJsonValue &argument, const QString &channel)
{
    // The note and its JSON are built outside the lock. The id is taken inside it, so ids start at
    // 1 and rise in the order broadcasts take the lock.
    auto note = std::make_shared<Note>();
    note->channel = channel;
    // An absent argument travels as null; JSON has no "undefined".
    note->argument = argument.isUndefined() ? QJsonValue(QJsonValue::Null) : argument;
    note->argumentJson = compactJson(note->argument);
    note->sentAt = QDateTime::currentDateTimeUtc();

    std::vector<Answer> answers;
    BroadcastResult result;
    {
        std::lock_guard lock(m_lock);
        note->id = ++m_lastId;
        const auto now = Clock::now();
        // Keys order by channel and then client id, so starting from an empty client id reaches
        // this channel's first client; the loop stops where the channel changes.
        for (auto it = m_clients.lower_bound({channel, QString()}); it != m_clients.end() && it->first.first == channel; ++it) {
            Client &client = it->second;
            // One delivery per registered callback: a client with three callbacks gets three
            // entries that share one note.
            for (const QString &callback : std::as_const(client.callbacks)) {
                queueDelivery(client, {note, callback}, it->first.second);
                ++note->deliveries;
            }
            // A parked poll is answered at once with everything waiting. Refreshing lastSeen keeps
            // the sweep in run() from forgetting the client.
            if (client.held && !client.outbox.empty()) {
                answers.emplace_back(std::exchange(client.held, nullptr), deliveriesResponse(client));
                client.lastSeen = now;
            }
        }
        result = {note->id, note->deliveries};
        m_history.push_back(std::move(note));
        // History keeps the newest historySize notes for the status output and notification().
        while (m_history.size() > m_options.historySize)
            m_history.pop_front();
    }
    answerAll(answers);
    return result;
}

void NotificationChannel::handlePoll(HttpRequest &&request, HttpResponder respond, const QString &owner)
{
    QString problem;
    // Polls must name their callbacks, so needsCallbacks is true.
    const std::optional<PollEnvelope> envelope = parseEnvelope(request.body, m_options, true, problem);
    if (!envelope) {
        respond(errorResponse(400, "EVexorProtocolError", problem));
        return;
    }
    const Key key{envelope->channel, envelope->client};
    const QString ownerKey = ownerKeyOf(owner, request);
    // Authenticated callers are limited per user, others per address.
    const std::size_t ownerLimit = owner.isEmpty() ? m_options.maxClientsPerAddress : m_options.maxClientsPerUser;
    std::vector<Answer> answers;
    {
        std::lock_guard lock(m_lock);
        auto it = m_clients.find(key);
        // A new client id from an owner already at its limit first evicts one of that owner's
        // clients. Because of max(1, ...), a limit of 0 still allows one client per owner.
        if (m_running && it == m_clients.end() && !m_departed.contains(key)) {
            const auto count = m_clientsPerOwner.find(ownerKey);
            if (count != m_clientsPerOwner.end() && count->second >= std::max<std::size_t>(1, ownerLimit))
                makeRoomFor(ownerKey, answers);
        }
        // The order of checks matters: shutdown refuses everything, a departed id is refused
        // before ownership is looked at, and the total limit applies only to new ids.
        if (!m_running) {
            answers.emplace_back(std::move(respond), errorResponse(503, "EVexorChannelError", QStringLiteral("Sunucu kapanıyor")));
        } else if (m_departed.contains(key)) {
            answers.emplace_back(std::move(respond),
                                 errorResponse(410, "EVexorChannelError", QStringLiteral("İstemci kanaldan ayrıldı")));
        } else if (it != m_clients.end() && it->second.owner != ownerKey) {
            answers.emplace_back(std::move(respond), foreignClientResponse());
        } else if (it == m_clients.end() && m_clients.size() >= m_options.maxClients) {
            answers.emplace_back(std::move(respond),
                                 errorResponse(503, "EVexorChannelError", QStringLiteral("Bildirim kanalı dolu")));
        } else {
            if (it == m_clients.end()) {
                // The owner is fixed when the client is first registered; its count falls again in
                // forgetClient.
                it = m_clients.emplace(key, Client{}).first;
                it->second.owner = ownerKey;
                ++m_clientsPerOwner[ownerKey];
            }
            Client &client = it->second;
            const auto now = Clock::now();
            // Each poll replaces the manager and the callback list, so a client changes its
            // callbacks just by polling with a new list.
            client.manager = envelope->manager;
            client.callbacks = envelope->callbacks;
            client.lastSeen = now;
            // Replies are recorded before the outbox is filtered, so acknowledgements for dropped
            // callbacks still reach their notes.
            recordReplies(client, *envelope);
            // Deliveries for callbacks the client no longer lists are dropped.
            for (auto d = client.outbox.begin(); d != client.outbox.end();)
                d = client.callbacks.contains(d->callback) ? std::next(d) : dropDelivery(client, d);
            // A second poll of the same client: the first one's connection is usually gone
            // (the client timed out or reconnected). Its answer tells a live one it lost.
            if (client.held)
                answers.emplace_back(std::exchange(client.held, nullptr),
                                     errorResponse(409, "EVexorChannelError",
                                                   QStringLiteral("Bu istemcinin daha yeni bir bekleyen isteği var")));
            if (!client.outbox.empty()) {
                answers.emplace_back(std::move(respond), deliveriesResponse(client));
            } else {
                client.held = std::move(respond);
                // A new serial makes the deadline entries of earlier holds stop matching in run().
                ++client.holdSerial;
                client.holdUntil = now + m_options.holdTime;
                m_deadlines.push({client.holdUntil, key, client.holdSerial});
                // Compaction starts at twice the client count plus 1024; with 100 clients, the
                // queue is rebuilt once it passes 1224 entries.
                if (m_deadlines.size() > 2 * m_clients.size() + 1024)
                    dropStaleDeadlines();
                // The timer may be sleeping until a later time than this new deadline, so it is
                // woken to recompute.
                m_wake.notify_one();
            }
        }
    }
    answerAll(answers);
}

void NotificationChannel::handleLeave(HttpRequest &&request, HttpResponder respond, const QString &owner)
{
    QString problem;
    // Leaves may omit callbacks; any replies they carry are still recorded before the client goes.
    const std::optional<PollEnvelope> envelope = parseEnvelope(request.body, m_options, false, problem);
    if (!envelope) {
        respond(errorResponse(400, "EVexorProtocolError", problem));
        return;
    }
    const Key key{envelope->channel, envelope->client};
    const QString ownerKey = ownerKeyOf(owner, request);
    std::vector<Answer> answers;
    bool foreign = false;
    {
        std::lock_guard lock(m_lock);
        const auto it = m_clients.find(key);
        // Someone else's client stays, with its held poll and its waiting deliveries.
        foreign = it != m_clients.end() && it->second.owner != ownerKey;
        if (foreign) {
            answers.emplace_back(std::move(respond), foreignClientResponse());
        } else if (it != m_clients.end()) {
            recordReplies(it->second, *envelope);
            if (it->second.held)
                answers.emplace_back(std::exchange(it->second.held, nullptr),
                                     errorResponse(410, "EVexorChannelError", QStringLiteral("İstemci kanaldan ayrıldı")));
            // Its pending bytes and its owner count go with it.
            forgetClient(it);
        }
        // The leave may overtake the client's last poll; remember it long enough to refuse that one.
        if (!foreign && m_departed.size() < m_options.maxClients)
            m_departed[key] = Clock::now() + m_options.forgetAfter;
    }
    answerAll(answers);
    // The foreign caller already had its 403 through answerAll.
    if (foreign)
        return;
    HttpResponse res;
    res.body = "{\"left\":true}";
    respond(std::move(res));
}

void NotificationChannel::handleAdminBroadcast(HttpRequest &&request, HttpResponder respond)
{
    // Only loopback callers get past this point.
    if (!isLoopbackAddress(request.remoteAddress)) {
        respond(forbiddenResponse());
        return;
    }
    const std::optional<QJsonValue> body = parseJsonValue(request.body);
    // An unparsable body becomes an empty object, which then fails the object test with a 400.
    const QJsonObject o = body ? body->toObject() : QJsonObject();
    const QJsonValue channel = o.value(QStringLiteral("channel"));
    if (!body || !body->isObject() || (!channel.isUndefined() && !validName(channel, m_options.maxNameLength, false))) {
        respond(errorResponse(400, "EVexorProtocolError",
                              QStringLiteral("Geçersiz yayın isteği: {\"argument\": değer, \"channel\": metin} bekleniyordu")));
        return;
    }
    // With no channel given, the default channel is used.
    const QString channelName = channel.isUndefined() ? kDefaultChannelName : channel.toString();
    // Every client keeps the argument until it answers: it stays small.
    if (compactJson(o.value(QStringLiteral("argument"))).size() > m_options.maxArgumentBytes) {
        respond(errorResponse(413, "EVexorProtocolError",
                              QStringLiteral("Yayın içeriği çok büyük (en çok %1 bayt)").arg(m_options.maxArgumentBytes)));
        return;
    }
    // broadcast turns a missing argument into null.
    const BroadcastResult result = broadcast(o.value(QStringLiteral("argument")), channelName);
    // The answer {"id","channel","deliveries"} is what requestBroadcast reads back.
    JsonWriter w;
    w.beginObject();
    w.key("id");
    w.value(std::int64_t(result.id));
    w.key("channel");
    w.value(channelName);
    w.key("deliveries");
    w.value(result.deliveries);
    w.endObject();
    HttpResponse res;
    res.body = w.take();
    respond(std::move(res));
}

void NotificationChannel::handleAdminStatus(HttpRequest &&request, HttpResponder respond)
{
    if (!isLoopbackAddress(request.remoteAddress)) {
        respond(forbiddenResponse());
        return;
    }
    // Each list is copied under its own lock, so the two can reflect slightly different moments.
    const std::vector<ClientInfo> clientList = clients();
    const std::vector<Notification> notes = recentNotifications();
    JsonWriter w;
    w.beginObject();
    w.key("clients");
    w.beginArray();
    for (const ClientInfo &c : clientList) {
        w.beginObject();
        w.key("channel");
        w.value(c.channel);
        w.key("manager");
        w.value(c.manager);
        w.key("client");
        w.value(c.client);
        w.key("callbacks");
        w.beginArray();
        for (const QString &name : c.callbacks)
            w.value(name);
        w.endArray();
        w.key("waiting");
        w.value(c.waiting);
        w.key("pending");
        w.value(std::int64_t(c.pending));
        w.endObject();
    }
    w.endArray();
    w.key("notifications");
    w.beginArray();
    for (const Notification &n : notes) {
        w.beginObject();
        w.key("id");
        w.value(std::int64_t(n.id));
        w.key("channel");
        w.value(n.channel);
        w.key("sentAt");
        w.value(isoTime(n.sentAt));
        w.key("argument");
        w.raw(compactJson(n.argument));
        w.key("deliveries");
        w.value(n.deliveries);
        w.key("replyCount");
        w.value(n.replyCount);
        w.key("replies");
        w.beginArray();
        for (const Reply &r : n.replies) {
            w.beginObject();
            w.key("client");
            w.value(r.client);
            w.key("callback");
            w.value(r.callback);
            w.key("receivedAt");
            w.value(isoTime(r.receivedAt));
            if (!r.error.isEmpty()) {
                w.key("error");
                w.value(r.error);
            } else {
                w.key("reply");
                // Oversized replies appear as null beside their byte count; error replies carry
                // "error" instead of "reply" and "bytes".
                r.json.empty() ? w.null() : w.raw(r.json);
                w.key("bytes");
                w.value(std::int64_t(r.bytes));
            }
            w.endObject();
        }
        w.endArray();
        w.endObject();
    }
    w.endArray();
    w.endObject();
    HttpResponse res;
    res.body = w.take();
    respond(std::move(res));
}

// Called only with m_lock held by recentNotifications or notification; it copies, so callers never
// see live notes.
NotificationChannel::Notification NotificationChannel::snapshot(const Note &note) const
{
    Notification n;
    n.id = note.id;
    n.channel = note.channel;
    n.argument = note.argument;
    n.sentAt = note.sentAt;
    n.deliveries = note.deliveries;
    n.replyCount = note.replyCount;
    n.replies.assign(note.replies.begin(), note.replies.end());
    return n;
}

std::vector<NotificationChannel::Notification> NotificationChannel::recentNotifications() const
{
    std::lock_guard lock(m_lock);
    std::vector<Notification> result;
    result.reserve(m_history.size());
    for (const auto &note : m_history)
        result.push_back(snapshot(*note));
    return result;
}

// A linear search of the history; an id that has already left the history gives nullopt.
std::optional<NotificationChannel::Notification> NotificationChannel::notification(std::uint64_t id) const
{
    std::lock_guard lock(m_lock);
    for (const auto &note : m_history) {
        if (note->id == id)
            return snapshot(*note);
    }
    return std::nullopt;
}

std::vector<NotificationChannel::ClientInfo> NotificationChannel::clients() const
{
    std::lock_guard lock(m_lock);
    std::vector<ClientInfo> result;
    result.reserve(m_clients.size());
    for (const auto &[key, c] : m_clients)
        result.push_back({key.first, c.manager, key.second, c.callbacks, bool(c.held), c.outbox.size()});
    return result;
}

// Deadlines of polls answered early stay in the queue until they come due; a client that
// polls far faster than the hold time would let them pile up.
void NotificationChannel::dropStaleDeadlines()
{
    // One entry per parked client, carrying its current serial: exactly the entries run() would
    // act on.
    std::vector<Deadline> live;
    for (const auto &[key, client] : m_clients) {
        if (client.held)
            live.push_back({client.holdUntil, key, client.holdSerial});
    }
    m_deadlines = decltype(m_deadlines)(std::greater<Deadline>(), std::move(live));
}

void NotificationChannel::run()
{
    using namespace std::chrono_literals;
    // With forgetAfter at 60 s, a quarter is 15 s and is clamped to 5 s; with 20 ms, it is 5 ms
    // and becomes 10 ms.
    const auto sweepEvery = std::clamp<Clock::duration>(m_options.forgetAfter / 4, 10ms, 5s);
    // The lock is held throughout, except while waiting and while sending answers.
    std::unique_lock lock(m_lock);
    auto nextSweep = Clock::now() + sweepEvery;
    std::vector<Answer> answers;
    while (m_running) {
        const auto now = Clock::now();
        // The queue's top is taken as its earliest deadline. Entries for gone clients, unparked
        // clients or old serials are popped and ignored.
        while (!m_deadlines.empty() && m_deadlines.top().at <= now) {
            const Deadline due = m_deadlines.top();
            m_deadlines.pop();
            const auto it = m_clients.find(due.key);
            // Polls answered early leave their deadline behind; the serial tells them apart.
            if (it != m_clients.end() && it->second.held && it->second.holdSerial == due.serial) {
                answers.emplace_back(std::exchange(it->second.held, nullptr), emptyListResponse());
                it->second.lastSeen = now;
            }
        }
        if (now >= nextSweep) {
            // Parked clients are never forgotten. next is taken first because forgetClient erases
            // it.
            for (auto it = m_clients.begin(); it != m_clients.end();) {
                const auto next = std::next(it);
                if (!it->second.held && now - it->second.lastSeen > m_options.forgetAfter)
                    forgetClient(it);
                it = next;
            }
            std::erase_if(m_departed, [&](const auto &entry) { return entry.second <= now; });
            nextSweep = now + sweepEvery;
        }
        // Answers go out with the lock released. The loop then starts over, because state may have
        // changed meanwhile.
        if (!answers.empty()) {
            lock.unlock();
            answerAll(answers);
            lock.lock();
            continue;
        }
        auto wakeAt = nextSweep;
        if (!m_deadlines.empty())
            wakeAt = std::min(wakeAt, m_deadlines.top().at);
        // Sleeps until the next sweep or the earliest deadline. handlePoll and stop cut the wait
        // short, and the loop test then sees m_running.
        m_wake.wait_until(lock, wakeAt);
    }
}

bool NotificationChannel::isLoopbackAddress(std::string_view address)
{
    namespace ip = boost::asio::ip;
    boost::system::error_code ec;
    const ip::address parsed = ip::make_address(std::string(address), ec);
    if (ec)
        return false;
    if (parsed.is_v6() && parsed.to_v6().is_v4_mapped())
        return ip::make_address_v4(ip::v4_mapped, parsed.to_v6()).is_loopback();
    return parsed.is_loopback();
}

// Returns 0 after sending or printing help, 2 for bad arguments or settings, and 1 when
// requestBroadcast throws a VexorError.
int runBroadcastCommand(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Sends a notification to every client of a running vexor-server."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("broadcast"), QStringLiteral("The command."));
    const QCommandLineOption config(QStringLiteral("config"), QStringLiteral("Settings file (default: vexor-server.ini beside the program)."), QStringLiteral("file"));
    // Older scripts name the address; the admin listener is always reached on this machine.
    const QCommandLineOption host(QStringLiteral("host"), QStringLiteral("Ignored: the server on this machine is asked."), QStringLiteral("address"));
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port of the server (default: its settings)."), QStringLiteral("port"));
    const QCommandLineOption message(QStringLiteral("message"), QStringLiteral("JSON value the clients receive (default {\"yenile\":true})."), QStringLiteral("json"));
    // host is accepted so old command lines still parse, but its value is never read.
    parser.addOptions({config, host, port, message});

    auto fail = [](const QString &text) {
        std::fprintf(stderr, "vexor-server: %s\n", qPrintable(text));
        return 2;
    };
    if (!parser.parse(arguments))
        return fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }

    ServerSettings settings;
    try {
        const QString configPath = parser.isSet(config)
            ? parser.value(config)
            : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("vexor-server.ini"));
        settings = ServerSettings::fromFile(configPath);
    } catch (const std::exception &e) {
        return fail(QString::fromUtf8(e.what()));
    }
    // The settings give the default port. An unparsable --port such as "abc" becomes 0 and fails
    // the range check.
    int portNumber = settings.port;
    if (parser.isSet(port)) {
        bool ok = false;
        portNumber = parser.value(port).toInt(&ok);
        if (!ok)
            portNumber = 0;
    }
    if (portNumber < 1 || portNumber > 65535)
        return fail(QStringLiteral("--port takes a number from 1 to 65535"));

    QJsonValue argument = QJsonObject{{QStringLiteral("yenile"), true}};
    if (parser.isSet(message)) {
        const QByteArray text = parser.value(message).toUtf8();
        // Any JSON value is accepted, scalars included.
        const std::optional<QJsonValue> parsed = parseJsonValue(std::string_view(text.constData(), std::size_t(text.size())));
        if (!parsed)
            return fail(QStringLiteral("--message is not valid JSON: %1").arg(parser.value(message)));
        argument = *parsed;
    }

    try {
        const NotificationChannel::BroadcastResult result = requestBroadcast(portNumber, argument);
        std::printf("vexor-server: notification %llu sent to %d callbacks on channel %s\n",
                    static_cast<unsigned long long>(result.id), result.deliveries, qPrintable(kDefaultChannelName));
        std::fflush(stdout);
        return 0;
    } catch (const VexorError &e) {
        std::fprintf(stderr, "vexor-server: %s\n", qPrintable(e.message()));
        return 1;
    }
}

NotificationChannel::BroadcastResult requestBroadcast(int port, const QJsonValue &argument, const QString &channel)
{
    const std::optional<AdminAccess> admin = AdminAccess::read(std::uint16_t(port));
    // The message names the expected file, so a missing or unreadable file can be found.
    if (!admin)
        throw ConnectionError(QStringLiteral("%1 numaralı bağlantı noktasında çalışan bir sunucunun yönetim bilgisi yok (%2)")
                                  .arg(port)
                                  .arg(QDir::toNativeSeparators(AdminAccess::fileFor(std::uint16_t(port)))));
    JsonWriter body;
    body.beginObject();
    body.key("channel");
    body.value(channel);
    body.key("argument");
    // The argument goes raw, so the server parses exactly the JSON value given.
    body.raw(compactJson(argument));
    body.endObject();

    Connection connection;
    connection.HostName = QStringLiteral("127.0.0.1");
    connection.Port = admin->port;
    connection.UserName = AdminAccess::kUser;
    connection.Password = admin->token;
    // Connecting may take 5 s and the answer 15 s.
    connection.ConnectTimeoutMs = 5000;
    connection.ReadTimeoutMs = 15000;
    connection.open();
    const Connection::Reply reply = connection.post("admin/broadcast", body.take());
    const QJsonObject answer = QJsonDocument::fromJson(QByteArray::fromStdString(reply.body)).object();
    // A refusal becomes a RemoteError carrying the server's error class, or EVexorProtocolError
    // when the body has none.
    if (reply.status != 200) {
        const QJsonObject error = answer.value(QStringLiteral("error")).toObject();
        throw RemoteError(error.value(QStringLiteral("class")).toString(QStringLiteral("EVexorProtocolError")),
                          QStringLiteral("Sunucu yayını reddetti (%1): %2")
                              .arg(reply.status)
                              .arg(error.value(QStringLiteral("message")).toString()));
    }
    const QJsonValue id = answer.value(QStringLiteral("id"));
    // A missing or non-numeric id is a protocol error; a missing deliveries count reads as 0.
    if (!id.isDouble())
        throw ProtocolError(QStringLiteral("Sunucunun yayın yanıtı anlaşılamadı"));
    return {std::uint64_t(id.toDouble()), answer.value(QStringLiteral("deliveries")).toInt()};
}

} // namespace vexor
