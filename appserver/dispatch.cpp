/*
 * Implements the parameter checks and result writers that the generated dispatcher runs around
 * each remote call. Each arg* function reads one position of the call's JSON parameter array and
 * checks its JSON type and range. It then either returns the converted value or throws a CallError
 * of class kParamErrorClass with status 400 that names the method, the position and the parameter.
 * A result is written as beginResult, then one putValue per value, then endResult, which gives
 * {"result":[...]}. Failures while writing, such as a non-finite double, also leave as a
 * CallError.
 */
#include "dispatch.h"

#include "common/cpushare.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace vexor {

// Catalogue names and the texts below are UTF-8 source text.
static QString text(std::string_view s)
{
    // Built from the explicit size, so the view need not end in a null character.
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

CallError notAvailable(std::string_view methodName)
{
    // Answers with status 501 and names the method with the TServerMethods1 prefix.
    return CallError(kNotAvailableClass,
                     QStringLiteral("TServerMethods1.%1 bu sunucuda henüz kullanılamıyor").arg(text(methodName)), 501);
}

void throwParamError(const MethodSpec &method, int position, const QString &problem)
{
    // The position indexes method.params without a bounds check, so it must be below the method's
    // parameter count.
    const auto &p = method.params[size_t(position)];
    throw CallError(kParamErrorClass, QStringLiteral("%1: %2. konumdaki '%3' parametresi: %4")
                                          .arg(method.commandText()).arg(position).arg(text(p.name), problem), 400);
}

static QString jsonKind(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return QStringLiteral("boolean");
    case QJsonValue::Double: return QStringLiteral("sayı");
    case QJsonValue::String: return QStringLiteral("metin");
    case QJsonValue::Array: return QStringLiteral("dizi");
    case QJsonValue::Object: return QStringLiteral("nesne");
    // Undefined falls out of the switch to the final text, as would any type not listed here.
    case QJsonValue::Undefined: break;
    }
    return QStringLiteral("tanımsız");
}

static QString expected(const char *what, const QJsonValue &v)
{
    return QStringLiteral("%1 bekleniyordu, %2 geldi").arg(QString::fromUtf8(what), jsonKind(v));
}

void checkArgumentCount(const MethodSpec &method, const QJsonArray &params)
{
    // Both counts must match exactly. A method declared with 3 parameters and called with 2 fails,
    // and the message carries both numbers.
    if (params.size() != qsizetype(method.params.size()))
        throw CallError(kParamErrorClass, QStringLiteral("%1: %2 parametre bekleniyordu, %3 geldi")
                                              .arg(method.commandText()).arg(method.params.size()).arg(params.size()), 400);
}

void checkOutArgument(const MethodSpec &method, const QJsonArray &params, int position)
{
    // An output position must be sent as JSON null. Any other value is refused and its JSON kind
    // is named in the error.
    if (!params.at(position).isNull())
        throwParamError(method, position, expected("çıkış değeri için null", params.at(position)));
}

QString argString(const MethodSpec &method, const QJsonArray &params, int position)
{
    const QJsonValue v = params.at(position);
    if (!v.isString())
        throwParamError(method, position, expected("metin", v));
    return v.toString();
}

qint32 argInt32(const MethodSpec &method, const QJsonArray &params, int position)
{
    const QJsonValue v = params.at(position);
    if (!v.isDouble())
        throwParamError(method, position, expected("int32", v));
    const double d = v.toDouble();
    // Three bounds: 3.5 fails the floor test, 2147483648 exceeds the int32 maximum, and
    // -2147483648 passes.
    if (d != std::floor(d) || d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        throwParamError(method, position, QStringLiteral("int32 bekleniyordu, %1 geldi").arg(d));
    // After the checks the value is a whole number within the int32 range, so the cast loses
    // nothing.
    return qint32(d);
}

double argDouble(const MethodSpec &method, const QJsonArray &params, int position)
{
    const QJsonValue v = params.at(position);
    if (!v.isDouble())
        throwParamError(method, position, expected("double", v));
    return v.toDouble();
}

QString argCallback(const MethodSpec &method, const QJsonArray &params, int position)
{
    const QJsonValue v = params.at(position);
    // Null means no callback was given, and the caller receives an empty string.
    if (v.isNull())
        return {};
    // toObject on a non-object yields an empty object, so id is undefined here. The check below
    // then rejects both that case and a missing or empty id.
    const QJsonValue id = v.toObject().value(QStringLiteral("callback"));
    if (!v.isObject() || !id.isString() || id.toString().isEmpty())
        throwParamError(method, position, QStringLiteral("{\"callback\": \"kimlik\"} bekleniyordu"));
    return id.toString();
}

std::unique_ptr<Record> argAnyRecord(const MethodSpec &method, const QJsonArray &params, int position)
{
    const QJsonValue v = params.at(position);
    // Null passes through as nullptr, which argRecord in turn returns unchanged.
    if (v.isNull())
        return nullptr;
    if (!v.isObject())
        throwParamError(method, position, expected("kayıt nesnesi", v));
    try {
        return unmarshalRecord(v);
    } catch (const VexorError &e) {
        // The unmarshalling error's message becomes the problem text. throwParamError never
        // returns, so no value is needed after the catch.
        throwParamError(method, position, e.message());
    }
}

void beginResult(JsonWriter &reply)
{
    // Opens {"result":[ , which endResult must later close with ]}.
    reply.beginObject();
    reply.key("result");
    reply.beginArray();
}

void endResult(JsonWriter &reply)
{
    reply.endArray();
    reply.endObject();
}

void putValue(JsonWriter &reply, const QString &value) { reply.value(value); }
void putValue(JsonWriter &reply, qint32 value) { reply.value(std::int64_t(value)); }
void putValue(JsonWriter &reply, qint64 value) { reply.value(std::int64_t(value)); }
void putValue(JsonWriter &reply, bool value) { reply.value(value); }

void putValue(JsonWriter &reply, double value)
{
    try {
        reply.value(value);
    } catch (const std::invalid_argument &) {
        // The writer's invalid_argument for a NaN or infinite value becomes a CallError with the
        // default status 500.
        throw CallError(QStringLiteral("EVexorServerError"), QStringLiteral("Sonuç bir sayı değil (NaN/sonsuz)"));
    }
}

void putValue(JsonWriter &reply, const QByteArray &stream)
{
    // Byte streams travel as base64 text inside a JSON string.
    const QByteArray b64 = stream.toBase64();
    reply.value(std::string_view(b64.constData(), size_t(b64.size())));
}

void putValue(JsonWriter &reply, const QJsonArray &array)
{
    const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
    reply.raw(std::string_view(json.constData(), size_t(json.size())));
}

void putValue(JsonWriter &reply, const EncodedTable &table)
{
    // A report's table may run to megabytes: copied in pieces, a long call can give way between
    // them (yieldIfDue does nothing on the threads of short calls).
    constexpr size_t kPiece = 256 * 1024;
    // For a 600 KiB table: the first 256 KiB go through raw, and the loop then appends pieces at
    // 256 KiB and 512 KiB, the last one 88 KiB.
    const std::string_view json = table.json;
    if (json.size() <= kPiece) {
        reply.raw(json);
        return;
    }
    reply.reserve(json.size());
    reply.raw(json.substr(0, kPiece));
    for (size_t at = kPiece; at < json.size(); at += kPiece) {
        yieldIfDue();
        reply.buffer().append(json.substr(at, kPiece)); // the same value goes on: no separator
    }
}

void putValue(JsonWriter &reply, const Record *record)
{
    if (!record) {
        reply.null();
        return;
    }
    // Each top-level record starts its own counter at 1, and marshal receives it by reference.
    int nextId = 1;
    record->marshal(reply, nextId);
}

} // namespace vexor
