/*
 * Writes records as JSON objects holding "type", "id" and "fields", and reads them back through a
 * process-wide registry that maps type names to factories. Writing numbers each record from a
 * counter that the record's fields share, so nested records get increasing ids. Reading checks the
 * envelope strictly, asks the registry for an empty record of the named type, and hands the
 * "fields" object to that record's unmarshalFields. The FieldCodec readers check each value's JSON
 * type and range and throw ProtocolError with Turkish messages; rethrowInField adds the record and
 * field names.
 */
#include "record.h"

#include "baglantiu.h"
#include "mobilstokunit.h"

#include <QJsonDocument>
#include <QJsonParseError>

#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace vexor {

// nextId is shared by reference: this record takes the current number and bumps it before its
// fields are written, so starting at 1 the outer record gets 1 and the first nested record gets 2.
void Record::marshal(JsonWriter &writer, int &nextId) const
{
    writer.beginObject();
    writer.key("type");
    writer.value(typeName());
    writer.key("id");
    writer.value(nextId++);
    writer.key("fields");
    writer.beginObject();
    // The fields object is opened and closed here, so marshalFields only writes key/value pairs.
    marshalFields(writer, nextId);
    writer.endObject();
    writer.endObject();
}

std::string Record::toJson() const
{
    JsonWriter writer;
    // Each standalone text numbers from 1, the lowest id that unmarshalRecord accepts.
    int nextId = 1;
    marshal(writer, nextId);
    return writer.take();
}

// A type registered twice makes add throw InvalidOperation, and that exception would leave
// instance() without a registry.
RecordRegistry::RecordRegistry()
{
    registerBaglantiuRecords(*this);
    registerMobilstokunitRecords(*this);
}

RecordRegistry &RecordRegistry::instance()
{
    // A function-local static is built once, on first use, and later calls share it; C++ makes its
    // initialisation thread-safe.
    static RecordRegistry registry;
    return registry;
}

void RecordRegistry::add(const QString &typeName, Factory factory)
{
    // Writing takes the lock exclusively; the lookups below take it shared, so they may run side
    // by side.
    std::unique_lock lock(m_lock);
    if (m_factories.contains(typeName))
        throw InvalidOperation(u"Record type \"%1\" is already registered"_s.arg(typeName));
    m_factories.insert(typeName, factory);
}

std::unique_ptr<Record> RecordRegistry::create(const QString &typeName) const
{
    // The factory is copied out under the lock and called after the lock is released, so building
    // a record never holds it. An unknown name yields nullptr, not an exception.
    Factory factory = nullptr;
    {
        std::shared_lock lock(m_lock);
        factory = m_factories.value(typeName);
    }
    return factory ? factory() : nullptr;
}

bool RecordRegistry::contains(const QString &typeName) const
{
    std::shared_lock lock(m_lock);
    return m_factories.contains(typeName);
}

QStringList RecordRegistry::typeNames() const
{
    std::shared_lock lock(m_lock);
    QStringList names = m_factories.keys();
    // Sorting makes the list alphabetical whatever order the map gives.
    names.sort();
    return names;
}

std::unique_ptr<Record> unmarshalRecord(const QJsonValue &json)
{
    // JSON null means no record; callers must handle nullptr.
    if (json.isNull())
        return nullptr;
    if (!json.isObject())
        throw ProtocolError(u"Kayıt nesnesi bekleniyordu, %1 geldi"_s.arg(detail::describeJson(json)));

    const QJsonObject object = json.toObject();
    const QJsonValue type = object.value("type"_L1);
    // A missing "type" gets its own message, apart from one of the wrong kind.
    if (!type.isString() || type.toString().isEmpty()) {
        throw ProtocolError(type.isUndefined()
                                ? u"Kayıt nesnesinde \"type\" yok"_s
                                : u"Kaydın \"type\" değeri bir sınıf adı olmalı, %1 geldi"_s.arg(
                                      detail::describeJson(type)));
    }
    const QString typeName = type.toString();

    // A reference stands for an object written earlier in the same value; none of our records
    // contains one, so it can only come from a sender that marshals something else.
    if (object.contains("ref"_L1)) {
        throw ProtocolError(
            u"%1 kaydı: başvuru nesneleri (\"ref\") desteklenmiyor"_s.arg(typeName));
    }

    std::unique_ptr<Record> record = RecordRegistry::instance().create(typeName);
    if (!record)
        throw ProtocolError(u"Bilinmeyen kayıt türü \"%1\""_s.arg(typeName));

    // Only "type", "id" and "fields" may appear; names are compared exactly, so a member spelt in
    // another case is refused.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() != "type"_L1 && it.key() != "id"_L1 && it.key() != "fields"_L1) {
            throw ProtocolError(
                u"%1 kaydı: beklenmeyen üye \"%2\""_s.arg(typeName, it.key()));
        }
    }
    // The id only matters for references, which are refused above; still it must be an id.
    const QJsonValue id = object.value("id"_L1);
    if (!id.isUndefined()) {
        const double n = id.toDouble(-1);
        if (!id.isDouble() || n != std::trunc(n) || n < 1
            || n > std::numeric_limits<qint32>::max()) {
            throw ProtocolError(
                u"%1 kaydı: \"id\" pozitif bir tam sayı olmalı, %2 geldi"_s.arg(
                    typeName, detail::describeJson(id)));
        }
    }

    // "fields" is required even when the record has none; then it is an empty object.
    const QJsonValue fields = object.value("fields"_L1);
    if (!fields.isObject()) {
        throw ProtocolError(fields.isUndefined()
                                ? u"%1 kaydında \"fields\" yok"_s.arg(typeName)
                                : u"%1 kaydı: \"fields\" bir nesne olmalı, %2 geldi"_s.arg(
                                      typeName, detail::describeJson(fields)));
    }
    record->unmarshalFields(fields.toObject());
    return record;
}

std::unique_ptr<Record> unmarshalRecordJson(const QByteArray &utf8)
{
    // A bare null, with or without surrounding whitespace, yields nullptr before any parsing.
    if (utf8.trimmed() == "null")
        return nullptr;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &error);
    if (error.error != QJsonParseError::NoError) {
        // arg fills the lowest-numbered placeholder first, so the error text lands in %1 and the
        // offset in %2.
        throw ProtocolError(u"Kayıt metni geçerli JSON değil (%2. konumda: %1)"_s.arg(
            error.errorString()).arg(error.offset));
    }
    if (document.isObject())
        return unmarshalRecord(document.object());
    throw ProtocolError(u"Kayıt nesnesi bekleniyordu, dizi geldi"_s);
}

namespace detail {

void throwWrongClass(const QString &actual, const QString &expected)
{
    throw ProtocolError(u"%1 sınıfından bir kayıt bekleniyordu, %2 geldi"_s.arg(expected, actual));
}

QString describeJson(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return value.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Double:
        // Seventeen significant digits tell any two doubles apart, so 0.1 shows as
        // 0.10000000000000001.
        return u"sayı "_s + QString::number(value.toDouble(), 'g', 17);
    case QJsonValue::String:
        return u"metin"_s;
    case QJsonValue::Array:
        return u"dizi"_s;
    case QJsonValue::Object:
        return u"nesne"_s;
    case QJsonValue::Undefined:
        // Undefined is the value of an absent member; it falls through to the text after the
        // switch.
        break;
    }
    return u"hiçbir şey"_s;
}

QString FieldCodec<QString>::read(const QJsonValue &json)
{
    if (!json.isString())
        throw ProtocolError(u"metin bekleniyordu, "_s + describeJson(json) + u" geldi"_s);
    return json.toString();
}

qint32 FieldCodec<qint32>::read(const QJsonValue &json)
{
    if (!json.isDouble())
        throw ProtocolError(u"32 bitlik tam sayı bekleniyordu, "_s + describeJson(json) + u" geldi"_s);
    const double n = json.toDouble();
    // A fractional value such as 3.5 fails, since trunc gives 3.
    if (n != std::trunc(n))
        throw ProtocolError(u"32 bitlik tam sayı bekleniyordu, "_s + describeJson(json) + u" geldi"_s);
    // Both ends are inclusive: -2147483648 passes, 2147483648 fails.
    if (n < std::numeric_limits<qint32>::min() || n > std::numeric_limits<qint32>::max()) {
        throw ProtocolError(u"32 bitlik tam sayı bekleniyordu, "_s + describeJson(json)
                            + u" geldi (aralık dışında)"_s);
    }
    return static_cast<qint32>(n);
}

void FieldCodec<double>::write(JsonWriter &w, double v, int &)
{
    // Throwing ProtocolError here, before JsonWriter's std::invalid_argument, gives callers one
    // exception type.
    if (!std::isfinite(v))
        throw ProtocolError(u"%1 JSON olarak yazılamaz"_s.arg(v));
    w.value(v);
}

double FieldCodec<double>::read(const QJsonValue &json)
{
    if (!json.isDouble())
        throw ProtocolError(u"sayı bekleniyordu, "_s + describeJson(json) + u" geldi"_s);
    const double n = json.toDouble();
    // A value that passed the type test is still refused when it is not finite.
    if (!std::isfinite(n))
        throw ProtocolError(u"sonlu bir sayı bekleniyordu"_s);
    return n;
}

bool FieldCodec<bool>::read(const QJsonValue &json)
{
    if (!json.isBool())
        throw ProtocolError(u"true ya da false bekleniyordu, "_s + describeJson(json) + u" geldi"_s);
    return json.toBool();
}

QString elementContext(qsizetype index)
{
    // Index 3 gives "3. öğe: ", which prefixes the problem text.
    return u"%1. öğe: "_s.arg(index);
}

void throwNullElement(qsizetype index)
{
    throw ProtocolError(elementContext(index) + u"kayıt yok (null)"_s);
}

void throwNotArray(const QJsonValue &json)
{
    throw ProtocolError(u"kayıt dizisi bekleniyordu, "_s + describeJson(json) + u" geldi"_s);
}

void rethrowInField(const QString &typeName, std::string_view key, const QString &problem)
{
    // The field tables in record.h name an unknown key with this phrase; the user reads Turkish.
    static const QString unknownField = u"no such field"_s;
    // Any problem text other than that exact phrase is passed through as it is.
    throw ProtocolError(u"%1 kaydı, \"%2\" alanı: %3"_s.arg(
        typeName, QString::fromUtf8(key.data(), qsizetype(key.size())),
        problem == unknownField ? u"böyle bir alan yok"_s : problem));
}

} // namespace detail

} // namespace vexor
