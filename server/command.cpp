/*
 * Builds one JSON remote call and decodes its answer. beginCall starts {"command": …, "params":[,
 * each bind or skipOut appends one element in parameter order, and execute checks the count,
 * closes the request, posts it to "call" and parses the reply with simdjson's on-demand parser.
 * The decoded values live in a Reply that serves the typed getters until the next beginCall;
 * positions below the parameter count address out parameters and the parameter count itself
 * addresses the result. Calls must come in that order: beginCall, every bind, execute, then
 * getters.
 */
#include "command.h"

#include "catalogue.h"
#include "connection.h"
#include "errors.h"
#include "jsonwriter.h"
#include "record.h"
#include "tablecodec.h"

#include "common/memtable.h"

#include <QBuffer>
#include <QJsonDocument>

#include <simdjson.h>

#include <limits>
#include <optional>
#include <variant>
#include <vector>

namespace vexor {

namespace od = simdjson::ondemand;

using Scalar = std::variant<std::monostate, QString, qint64, double, bool>;

// Everything one execution returned; replaced as a whole by the next execution.
struct Command::Reply
{
    // The raw reply; the on-demand document and any TableReader read into it in place, so it must
    // stay alive as long as they do.
    std::string body;
    od::parser parser;
    od::document document;
    // Indexed by parameter position; only out positions receive a value, the rest stay monostate.
    std::vector<Scalar> outValues;
    Scalar scalarResult;
    std::unique_ptr<Record> record;
    std::unique_ptr<TableReader> table;
    std::optional<MemTable> packet;
    // A read-only QBuffer over streamBytes, handed out by streamAt.
    std::unique_ptr<QBuffer> stream;
    QByteArray streamBytes;
    QJsonArray jsonArray;
};

// Keeps references only: the connection and the method must outlive the command.
Command::Command(Connection &connection, const MethodSpec &method)
    : m_connection(connection)
    , m_method(method)
{
}

Command::~Command() = default;

static QString where(const MethodSpec &m, int position)
{
    const QString name = m.commandText();
    // Positions inside the parameter list name the parameter; any later position is described as
    // the result, so with two parameters position 2 reads as the result.
    if (position < int(m.params.size())) {
        const auto &p = m.params[size_t(position)];
        return QStringLiteral("%1, konum %2 (%3)").arg(name).arg(position)
            .arg(QString::fromLatin1(p.name.data(), qsizetype(p.name.size())));
    }
    return QStringLiteral("%1, sonuç (konum %2)").arg(name).arg(position);
}

void Command::beginCall()
{
    // Dropping the old reply makes getters throw or return null until execute succeeds again.
    m_reply.reset();
    m_request.clear();
    m_bound = 0;
    // The writer appends to m_request; the object is closed with "]}" in execute.
    JsonWriter w(&m_request);
    w.beginObject();
    w.key("command");
    w.value(m_method.commandText());
    w.key("params");
    // The array stays open; every bind appends one element.
    m_request += '[';
}

static void appendSeparator(std::string &request, int bound)
{
    // A comma precedes every element but the first: bound 0 adds nothing, bound 1 adds ",".
    if (bound > 0)
        request += ',';
}

void Command::bindString(const QString &value)
{
    appendSeparator(m_request, m_bound++);
    const QByteArray utf8 = value.toUtf8();
    JsonWriter::appendEscaped(m_request, std::string_view(utf8.constData(), size_t(utf8.size())));
}

void Command::bindInt32(qint32 value)
{
    appendSeparator(m_request, m_bound++);
    m_request += std::to_string(value);
}

void Command::bindDouble(double value)
{
    // The count rises only after the number is written, so the error names the position being
    // bound.
    appendSeparator(m_request, m_bound);
    try {
        JsonWriter::appendDouble(m_request, value);
    } catch (const std::invalid_argument &) {
        throw ProtocolError(where(m_method, m_bound) + QStringLiteral(": sayı değil (NaN/sonsuz) gönderilemez"));
    }
    ++m_bound;
}

void Command::bindRecord(const Record *record)
{
    appendSeparator(m_request, m_bound++);
    if (!record) {
        m_request += "null";
        return;
    }
    JsonWriter w(&m_request);
    // Record numbering starts at 1 for each bound record.
    int nextId = 1;
    record->marshal(w, nextId);
}

void Command::bindCallback(const RemoteCallback *callback)
{
    appendSeparator(m_request, m_bound++);
    if (!callback) {
        m_request += "null";
        return;
    }
    // Sends a reference by callback id, written as {"callback": id}.
    JsonWriter w(&m_request);
    w.beginObject();
    w.key("callback");
    w.value(callback->callbackId());
    w.endObject();
}

void Command::skipOut()
{
    appendSeparator(m_request, m_bound++);
    // An out parameter still occupies its place as null so later positions stay aligned.
    m_request += "null";
}

static QString utf8(std::string_view s)
{
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

static Scalar decodeScalar(od::value value, Kind kind, const MethodSpec &m, int position)
{
    switch (kind) {
    case Kind::String:
        // The get_* calls throw simdjson_error on a type mismatch; execute turns that into a
        // ProtocolError.
        return utf8(std::string_view(value.get_string()));
    case Kind::Int32: {
        // Int32 is read as 64 bits and range-checked, so 3000000000 is refused; it is stored as
        // qint64, the same alternative as Int64, and int32At narrows it.
        const std::int64_t v = value.get_int64();
        if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
            throw ProtocolError(where(m, position) + QStringLiteral(": int32 sınırları dışında"));
        return qint64(v);
    }
    case Kind::Int64:
        return qint64(std::int64_t(value.get_int64()));
    case Kind::Double:
        return double(value.get_double());
    case Kind::Boolean:
        return bool(value.get_bool());
    default:
        break;
    }
    throw ProtocolError(where(m, position) + QStringLiteral(": beklenmeyen değer türü"));
}

void Command::execute()
{
    // A missing or extra bind is refused before anything is sent.
    if (m_bound != int(m_method.params.size()))
        throw InvalidOperation(QStringLiteral("%1: %2 parametre bağlandı, %3 bekleniyordu")
                                   .arg(m_method.commandText()).arg(m_bound).arg(m_method.params.size()));
    m_request += "]}";

    // The new reply is built separately and becomes m_reply only once it has decoded fully.
    auto reply = std::make_unique<Reply>();
    Connection::Reply http = m_connection.post("call", m_request,
                                                 m_method.longWait ? Connection::Wait::Long : Connection::Wait::Short);
    reply->body = std::move(http.body);
    // simdjson reads up to SIMDJSON_PADDING bytes past the end; the view below declares the
    // capacity as that readable room.
    if (reply->body.capacity() < reply->body.size() + simdjson::SIMDJSON_PADDING)
        reply->body.reserve(reply->body.size() + simdjson::SIMDJSON_PADDING);

    const int n = int(m_method.params.size());
    // Three parameters and a result give 4 expected values.
    const int expected = n + (m_method.hasResult ? 1 : 0);
    reply->outValues.resize(size_t(n));
    bool haveResult = false;
    try {
        simdjson::padded_string_view view(reply->body.data(), reply->body.size(), reply->body.capacity());
        reply->document = reply->parser.iterate(view);
        od::object envelope = reply->document.get_object();
        for (auto member : envelope) {
            const std::string_view key = member.unescaped_key();
            // An error member ends the call as RemoteError wherever it appears, with class
            // "Exception" when none is given.
            if (key == "error") {
                od::object error = member.value().get_object();
                QString className = QStringLiteral("Exception");
                QString message;
                for (auto f : error) {
                    const std::string_view k = f.unescaped_key();
                    if (k == "class")
                        className = utf8(std::string_view(f.value().get_string()));
                    else if (k == "message")
                        message = utf8(std::string_view(f.value().get_string()));
                }
                throw RemoteError(className, message);
            }
            if (key != "result")
                continue;
            // A result under a non-200 status is not decoded; the loop ends and the final
            // ProtocolError reports the status.
            if (http.status != 200)
                break;
            int position = 0;
            od::array values = member.value().get_array();
            for (auto element : values) {
                od::value v = element.value();
                if (position < n) {
                    const ParamSpec &p = m_method.params[size_t(position)];
                    // Values at in positions are not read; the on-demand iteration skips them.
                    if (p.out)
                        reply->outValues[size_t(position)] = decodeScalar(v, p.kind, m_method, position);
                } else if (position == n && m_method.hasResult) {
                    haveResult = true;
                    switch (m_method.resultKind) {
                    case Kind::Record:
                    case Kind::AnyObject:
                        // A null record leaves record empty, so recordAt returns nullptr.
                        if (v.type() != od::json_type::null) {
                            od::object object = v.get_object();
                            const std::string_view raw = object.raw_json();
                            const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(raw.data(), qsizetype(raw.size())));
                            reply->record = unmarshalRecord(doc.object());
                        }
                        break;
                    case Kind::Table:
                        // The reader walks the rest of the reply lazily, row by row.
                        reply->table = std::make_unique<TableReader>(v);
                        // Counted as the result so the count check passes; jumping out stops the
                        // array iteration, which would otherwise consume the rows the reader still
                        // needs.
                        ++position;
                        goto done;
                    case Kind::TablePacket:
                        reply->packet.emplace(decodeTable(v));
                        break;
                    case Kind::Stream: {
                        const std::string_view b64 = v.get_string();
                        auto decoded = QByteArray::fromBase64Encoding(QByteArray(b64.data(), qsizetype(b64.size())),
                                                                      QByteArray::AbortOnBase64DecodingErrors);
                        // Invalid base64 is refused whole rather than decoded partly.
                        if (!decoded)
                            throw ProtocolError(where(m_method, position) + QStringLiteral(": geçersiz base64 akış"));
                        reply->streamBytes = std::move(*decoded);
                        reply->stream = std::make_unique<QBuffer>(&reply->streamBytes);
                        reply->stream->open(QIODevice::ReadOnly);
                        break;
                    }
                    case Kind::JsonArray: {
                        od::array array = v.get_array();
                        const std::string_view raw = array.raw_json();
                        reply->jsonArray = QJsonDocument::fromJson(QByteArray(raw.data(), qsizetype(raw.size()))).array();
                        break;
                    }
                    default:
                        // Every other kind goes through decodeScalar, which refuses anything but
                        // the five scalar kinds.
                        reply->scalarResult = decodeScalar(v, m_method.resultKind, m_method, position);
                    }
                } else {
                    throw ProtocolError(m_method.commandText() + QStringLiteral(": yanıtta fazla değer var"));
                }
                ++position;
            }
        done:
            // Too few values are caught here; too many were refused in the loop.
            if (position != expected)
                throw ProtocolError(QStringLiteral("%1: yanıtta %2 değer var, %3 bekleniyordu")
                                        .arg(m_method.commandText()).arg(position).arg(expected));
            if (m_method.hasResult && !haveResult)
                throw ProtocolError(m_method.commandText() + QStringLiteral(": yanıtta sonuç yok"));
            // Returning here also leaves the rest of the envelope unread, which a table reader
            // depends on.
            m_reply = std::move(reply);
            return;
        }
    } catch (const simdjson::simdjson_error &e) {
        // Malformed JSON and type mismatches both end up as a ProtocolError naming the HTTP
        // status.
        throw ProtocolError(QStringLiteral("%1: sunucudan geçersiz yanıt (HTTP %2, %3)")
                                .arg(m_method.commandText()).arg(http.status).arg(QString::fromUtf8(e.what())));
    }
    // Reached when the envelope has neither an error nor a decodable result.
    throw ProtocolError(QStringLiteral("%1: sunucudan geçersiz yanıt (HTTP %2)").arg(m_method.commandText()).arg(http.status));
}

template<class T>
T Command::scalar(int position) const
{
    if (!m_reply)
        throw InvalidOperation(m_method.commandText() + QStringLiteral(": çalıştırılmadı"));
    // Any position at or past the parameter count reads the result.
    const Scalar &s = position < int(m_reply->outValues.size()) ? m_reply->outValues[size_t(position)]
                                                                 : m_reply->scalarResult;
    // A monostate at an in position, or a value of another type, gives InvalidOperation.
    if (const T *v = std::get_if<T>(&s))
        return *v;
    throw InvalidOperation(where(m_method, position) + QStringLiteral(": bu konumda bu türde değer yok"));
}

QString Command::stringAt(int position) const { return scalar<QString>(position); }
qint32 Command::int32At(int position) const { return qint32(scalar<qint64>(position)); }
qint64 Command::int64At(int position) const { return scalar<qint64>(position); }
double Command::doubleAt(int position) const { return scalar<double>(position); }
bool Command::booleanAt(int position) const { return scalar<bool>(position); }

// The position is not consulted: a reply holds at most one record, owned by the reply and valid
// until the next beginCall or execute.
Record *Command::recordAt(int) const
{
    return m_reply ? m_reply->record.get() : nullptr;
}

TableReader *Command::tableAt(int) const
{
    return m_reply ? m_reply->table.get() : nullptr;
}

MemTable Command::takeTablePacketAt(int)
{
    // The packet can be taken only once; a second call throws.
    if (!m_reply || !m_reply->packet)
        throw InvalidOperation(m_method.commandText() + QStringLiteral(": tablo paketi yok"));
    MemTable table = std::move(*m_reply->packet);
    m_reply->packet.reset();
    return table;
}

QIODevice *Command::streamAt(int) const
{
    return m_reply ? m_reply->stream.get() : nullptr;
}

QJsonArray Command::jsonArrayAt(int) const
{
    // Returns a copy; empty before a successful execute.
    return m_reply ? m_reply->jsonArray : QJsonArray();
}

} // namespace vexor
