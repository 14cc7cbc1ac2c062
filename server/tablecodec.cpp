/*
 * Converts tables to and from a JSON object with a "columns" array of name/type pairs and a "rows"
 * array holding one array of values per row. TableEncoder writes through a JsonWriter: the
 * constructor opens the object and the rows array, then each row is beginRow, one add call per
 * column in order, and endRow, and finish closes both. It checks every value against its column's
 * type and throws logic_error on misuse. TableReader parses forward only with simdjson on demand:
 * the constructor reads the columns and stops at the first row, next() fills per-row cells, and
 * the as* accessors convert a cell to the kind asked for. copyReaderToTable and decodeTable stream
 * cells straight into a MemTable instead, and malformed input raises ProtocolError.
 */
#include "tablecodec.h"

#include "errors.h"

#include "common/cpushare.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace vexor {

namespace ondemand = simdjson::ondemand;

namespace {

bool isNumberType(FieldType t)
{
    // These types travel as JSON doubles. Date and DateTime count because they are written as day
    // numbers.
    return t == FieldType::Double || t == FieldType::Currency || t == FieldType::Bcd
        || t == FieldType::Date || t == FieldType::DateTime;
}

bool isIntType(FieldType t)
{
    return t == FieldType::Int32 || t == FieldType::Int64;
}

bool fitsInt32(qint64 v)
{
    // Used by both the encoder and the reader to reject values an Int32 column cannot hold; for
    // example 3000000000 fails.
    return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
}

QString typeText(FieldType t)
{
    const std::string_view name = fieldTypeName(t);
    return QLatin1String(name.data(), qsizetype(name.size()));
}

const char *expectedText(FieldType t)
{
    // Wording for the "expected" part of a cell error. Double, Currency, Bcd, Date and DateTime
    // all fall to the default.
    switch (t) {
    case FieldType::Int32:
    case FieldType::Int64: return "an integer";
    case FieldType::String: return "a string";
    case FieldType::Blob: return "a base64 string";
    case FieldType::Boolean: return "true or false";
    default: return "a number";
    }
}

const char *jsonTypeText(ondemand::json_type t)
{
    switch (t) {
    case ondemand::json_type::array: return "an array";
    case ondemand::json_type::object: return "an object";
    case ondemand::json_type::number: return "a number";
    case ondemand::json_type::string: return "a string";
    case ondemand::json_type::boolean: return "a boolean";
    case ondemand::json_type::null: return "null";
    }
    return "something else";
}

QString simdjsonText(simdjson::error_code error)
{
    return QString::fromUtf8(simdjson::error_message(error));
}

} // namespace

// ---- encoder ----

TableEncoder::TableEncoder(JsonWriter &writer, const std::vector<FieldDef> &columns)
    : m_writer(writer)
{
    // The constructor writes the whole header and leaves the outer object and the rows array open
    // until finish(). m_types keeps each column's type so every later add can check its value.
    m_types.reserve(columns.size());
    m_writer.beginObject();
    m_writer.key("columns");
    m_writer.beginArray();
    for (const FieldDef &f : columns) {
        m_writer.beginObject();
        m_writer.key("name");
        m_writer.value(f.name);
        m_writer.key("type");
        m_writer.value(fieldTypeName(f.type));
        m_writer.endObject();
        m_types.push_back(f.type);
    }
    m_writer.endArray();
    m_writer.key("rows");
    m_writer.beginArray();
}

void TableEncoder::beginRow()
{
    // Rows cannot nest, and nothing may follow finish(), because the closing brackets are already
    // written.
    if (m_inRow || m_finished)
        throw std::logic_error("TableEncoder: beginRow inside a row or after finish");
    m_writer.beginArray();
    m_inRow = true;
    m_column = 0;
}

void TableEncoder::endRow()
{
    if (!m_inRow)
        throw std::logic_error("TableEncoder: endRow without beginRow");
    // A short row is caught here; a long one is already caught in next() when the extra value
    // arrives.
    if (m_column != m_types.size())
        throw std::logic_error("TableEncoder: row has fewer values than columns");
    m_writer.endArray();
    m_inRow = false;
    // A report writes its rows between steps of its statement; either may be where it pauses.
    yieldIfDue();
}

FieldType TableEncoder::next(const char *what)
{
    // Every add method calls this first. It returns the type of the column the value is for and
    // moves the cursor on by one.
    if (!m_inRow)
        throw std::logic_error(std::string("TableEncoder: ") + what + " outside a row");
    if (m_column >= m_types.size())
        throw std::logic_error("TableEncoder: row has more values than columns");
    return m_types[m_column++];
}

void TableEncoder::expect(FieldType type, std::initializer_list<FieldType> allowed, const char *what)
{
    // A linear scan of the few allowed types. A miss throws logic_error naming the column's type.
    for (FieldType t : allowed) {
        if (t == type)
            return;
    }
    throw std::logic_error(std::string("TableEncoder: ") + what + " for a column of type "
                           + std::string(fieldTypeName(type)));
}

void TableEncoder::addNull()
{
    next("null");
    m_writer.null();
}

void TableEncoder::addInt(qint64 value)
{
    const FieldType t = next("integer");
    // An Int32 column rejects an out-of-range value before anything is written. A number-type
    // column takes the integer written as a double, so 5 into a Currency column is written through
    // the double overload.
    if (t == FieldType::Int32 && !fitsInt32(value))
        throw std::logic_error("TableEncoder: integer out of range for an int32 column");
    if (isNumberType(t)) {
        m_writer.value(double(value));
        return;
    }
    // Otherwise only Int32 and Int64 accept an integer; String, Boolean and Blob columns throw.
    expect(t, {FieldType::Int32, FieldType::Int64}, "integer");
    m_writer.value(std::int64_t(value));
}

void TableEncoder::addDouble(double value)
{
    const FieldType t = next("number");
    expect(t, {FieldType::Double, FieldType::Currency, FieldType::Bcd, FieldType::Date, FieldType::DateTime},
           "number");
    m_writer.value(value);
}

void TableEncoder::addBool(bool value)
{
    expect(next("boolean"), {FieldType::Boolean}, "boolean");
    m_writer.value(value);
}

void TableEncoder::addString(QStringView text)
{
    expect(next("string"), {FieldType::String}, "string");
    // Converted to UTF-8 because the writer takes bytes. The view passed on is only used within
    // this call, while utf8 lives.
    const QByteArray utf8 = text.toUtf8();
    m_writer.value(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void TableEncoder::addUtf8(std::string_view text)
{
    expect(next("string"), {FieldType::String}, "string");
    m_writer.value(text);
}

void TableEncoder::addBlob(QByteArrayView bytes)
{
    expect(next("blob"), {FieldType::Blob}, "blob");
    // Written as padded base64, which is the form TableReader::readCell demands (a length that is
    // a multiple of 4).
    const QByteArray base64 = bytes.toByteArray().toBase64();
    m_writer.value(std::string_view(base64.constData(), size_t(base64.size())));
}

void TableEncoder::addDate(QDate date)
{
    const FieldType t = next("date");
    expect(t, {FieldType::Date, FieldType::DateTime}, "date");
    // An invalid date writes null rather than throwing. A valid one is written as its day number.
    if (!date.isValid())
        m_writer.null();
    else
        m_writer.value(dateToDayNumber(date));
}

void TableEncoder::addDateTime(const QDateTime &dateTime)
{
    const FieldType t = next("date-time");
    expect(t, {FieldType::Date, FieldType::DateTime}, "date-time");
    // A date-time sent to a Date column keeps only its date part, so the time of day is dropped.
    if (!dateTime.isValid())
        m_writer.null();
    else if (t == FieldType::Date)
        m_writer.value(dateToDayNumber(dateTime.date()));
    else
        m_writer.value(dateTimeToDayNumber(dateTime));
}

void TableEncoder::addValue(const QVariant &value)
{
    // A null or invalid variant becomes null for every column type, through addNull's own checks.
    if (!value.isValid() || value.isNull()) {
        addNull();
        return;
    }
    // Checked before m_types[m_column] is read, so that index stays in range when the call is out
    // of place.
    if (m_column >= m_types.size() || !m_inRow) {
        next("value"); // throws the right message
        return;
    }
    // Peeks at the column's type without moving the cursor; the add call chosen below moves it.
    const FieldType t = m_types[m_column];
    const int vt = value.metaType().id();
    bool ok = true;
    switch (t) {
    case FieldType::Int32:
    case FieldType::Int64: {
        qint64 number = 0;
        // A floating value fits an integer column only if it is finite and whole: 42.0 becomes 42,
        // while 42.5 or NaN fails. The bound keeps the cast inside the qint64 range.
        if (vt == QMetaType::Double || vt == QMetaType::Float) {
            const double d = value.toDouble();
            ok = std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.2e18;
            number = ok ? qint64(d) : 0;
        } else {
            // Other variants use QVariant's own conversion: the string "12" converts, while "abc"
            // clears ok.
            number = value.toLongLong(&ok);
        }
        // The Int32 range is checked here so that a bad value ends as invalid_argument rather than
        // addInt's logic_error.
        if (ok && t == FieldType::Int32 && !fitsInt32(number))
            ok = false;
        if (ok)
            addInt(number);
        break;
    }
    case FieldType::Date:
    case FieldType::DateTime:
        // Date columns accept a QDate, a QDateTime, or a string tried first as an ISO date-time
        // with milliseconds and then as an ISO date.
        if (vt == QMetaType::QDate) {
            addDate(value.toDate());
            return;
        }
        if (vt == QMetaType::QDateTime) {
            addDateTime(value.toDateTime());
            return;
        }
        if (vt == QMetaType::QString) {
            const QString text = value.toString();
            const QDateTime dt = QDateTime::fromString(text, Qt::ISODateWithMs);
            if (dt.isValid()) {
                addDateTime(dt);
                return;
            }
            const QDate d = QDate::fromString(text, Qt::ISODate);
            if (d.isValid()) {
                addDate(d);
                return;
            }
        }
        // Any other variant falls through to numeric conversion and is written as a raw day number
        // via addDouble.
        [[fallthrough]];
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd: {
        const double d = value.toDouble(&ok);
        // Infinity and NaN are refused, because JSON has no way to write them.
        ok = ok && std::isfinite(d);
        if (ok)
            addDouble(d);
        break;
    }
    case FieldType::String:
        // String, Boolean and Blob use QVariant's conversions without a failure flag, so ok stays
        // true for them.
        addString(value.toString());
        break;
    case FieldType::Boolean:
        addBool(value.toBool());
        break;
    case FieldType::Blob:
        addBlob(value.toByteArray());
        break;
    }
    // When ok is false nothing was written and the cursor did not move, so the row is still at
    // this column.
    if (!ok)
        throw std::invalid_argument("TableEncoder: value does not convert to column type "
                                    + std::string(fieldTypeName(t)));
}

void TableEncoder::finish()
{
    if (m_inRow)
        throw std::logic_error("TableEncoder: finish inside a row");
    // A second finish() is a no-op. Calling it inside a row has already thrown above.
    if (m_finished)
        return;
    m_writer.endArray();
    m_writer.endObject();
    m_finished = true;
}

void encodeTable(JsonWriter &writer, const MemTable &table)
{
    // Each cell is passed on in its stored form: date columns go out as their stored doubles, and
    // strings as raw UTF-8 bytes without passing through QString.
    std::vector<FieldDef> columns;
    columns.reserve(size_t(table.fieldCount()));
    for (int c = 0; c < table.fieldCount(); ++c)
        columns.push_back(table.field(c));
    TableEncoder encoder(writer, columns);
    for (int r = 0; r < table.rowCount(); ++r) {
        encoder.beginRow();
        for (int c = 0; c < table.fieldCount(); ++c) {
            // Nulls are checked first, so a null cell's stored value is never read.
            if (table.isNull(r, c)) {
                encoder.addNull();
                continue;
            }
            switch (columns[size_t(c)].type) {
            case FieldType::Int32:
            case FieldType::Int64: encoder.addInt(table.asInt(r, c)); break;
            case FieldType::Double:
            case FieldType::Currency:
            case FieldType::Bcd:
            case FieldType::Date:
            case FieldType::DateTime: encoder.addDouble(table.asDouble(r, c)); break;
            case FieldType::String: encoder.addUtf8(table.bytesView(r, c)); break;
            case FieldType::Boolean: encoder.addBool(table.asBool(r, c)); break;
            case FieldType::Blob: {
                const std::string_view bytes = table.bytesView(r, c);
                encoder.addBlob(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
                break;
            }
            }
        }
        encoder.endRow();
    }
    encoder.finish();
}

std::string encodeTable(const MemTable &table)
{
    std::string out;
    JsonWriter writer(&out);
    encodeTable(writer, table);
    return out;
}

// ---- reader ----

void TableReader::fail(const QString &message) const
{
    // Every reader error ends here as a ProtocolError with a common prefix; it never returns.
    throw ProtocolError(QStringLiteral("Invalid table: ") + message);
}

void TableReader::failCell(size_t column, ondemand::value &value, simdjson::error_code error) const
{
    const FieldDef &f = m_columns[column];
    QString got;
    ondemand::json_type jt;
    std::string_view token;
    // For a type mismatch the message describes what was found. Numbers and booleans show their
    // own token, trimmed of trailing whitespace and cut to 40 characters: an int32 column given
    // 1.5 reports "got 1.5". Other errors show simdjson's message.
    if (error == simdjson::INCORRECT_TYPE && value.type().get(jt) == simdjson::SUCCESS) {
        if (jt == ondemand::json_type::number || jt == ondemand::json_type::boolean) {
            token = value.raw_json_token();
            while (!token.empty() && (token.back() == ' ' || token.back() == '\n' || token.back() == '\r' || token.back() == '\t'))
                token.remove_suffix(1);
            got = QLatin1String(token.data(), qsizetype(std::min<size_t>(token.size(), 40)));
        } else {
            got = QLatin1String(jsonTypeText(jt));
        }
    } else {
        got = QStringLiteral("an unreadable value (%1)").arg(simdjsonText(error));
    }
    // Row numbers in messages are 1-based, because m_rowsRead counts only the rows already
    // finished.
    fail(QStringLiteral("row %1, column \"%2\" (%3): expected %4, got %5")
             .arg(m_rowsRead + 1)
             .arg(f.name, typeText(f.type), QLatin1String(expectedText(f.type)), got));
}

TableReader::TableReader(ondemand::value table)
{
    // Members are read in document order, and "columns" must come first because the on-demand
    // parser cannot go back. The loop stops at "rows", leaving the iterator on the first row;
    // members after it are checked later by finishObject.
    if (table.get_object().get(m_table) != simdjson::SUCCESS)
        fail(QStringLiteral("not a JSON object"));
    if (auto e = m_table.begin().get(m_member))
        fail(simdjsonText(e));
    if (auto e = m_table.end().get(m_memberEnd))
        fail(simdjsonText(e));
    bool haveColumns = false;
    while (m_member != m_memberEnd) {
        ondemand::field member;
        if (auto e = (*m_member).get(member))
            fail(simdjsonText(e));
        std::string_view key;
        if (auto e = member.unescaped_key().get(key))
            fail(simdjsonText(e));
        if (key == "columns") {
            if (haveColumns)
                fail(QStringLiteral("\"columns\" given twice"));
            readColumns(member.value());
            haveColumns = true;
        } else if (key == "rows") {
            if (!haveColumns)
                fail(QStringLiteral("\"rows\" before \"columns\""));
            if (member.value().get_array().get(m_rows) != simdjson::SUCCESS)
                fail(QStringLiteral("\"rows\" is not an array"));
            if (auto e = m_rows.begin().get(m_row))
                fail(simdjsonText(e));
            if (auto e = m_rows.end().get(m_rowEnd))
                fail(simdjsonText(e));
            // One Cell slot per column, reused for every row.
            m_cells.resize(m_columns.size());
            return;
        }
        // Other members are skipped: room for additions the reader does not need.
        ++m_member;
    }
    // Reached only when the object ended without a "rows" member.
    fail(haveColumns ? QStringLiteral("no \"rows\"") : QStringLiteral("no \"columns\""));
}

void TableReader::readColumns(ondemand::value columns)
{
    ondemand::array list;
    // Within each column object "name" and "type" may come in either order, and other keys are
    // ignored. An unknown type name is an error.
    if (columns.get_array().get(list) != simdjson::SUCCESS)
        fail(QStringLiteral("\"columns\" is not an array"));
    for (auto element : list) {
        ondemand::value v;
        if (auto e = element.get(v))
            fail(simdjsonText(e));
        // Built before push_back, so it names the 1-based position of the column being read.
        const QString where = QStringLiteral("column %1: ").arg(m_columns.size() + 1);
        ondemand::object column;
        if (v.get_object().get(column) != simdjson::SUCCESS)
            fail(where + QStringLiteral("not an object"));
        std::string_view name;
        std::string_view type;
        if (auto e = column.find_field_unordered("name").get_string().get(name))
            fail(where + QStringLiteral("\"name\" missing or not a string (%1)").arg(simdjsonText(e)));
        if (auto e = column.find_field_unordered("type").get_string().get(type))
            fail(where + QStringLiteral("\"type\" missing or not a string (%1)").arg(simdjsonText(e)));
        const std::optional<FieldType> fieldType = fieldTypeFromName(type);
        if (!fieldType)
            fail(where + QStringLiteral("unknown type \"%1\"").arg(QString::fromUtf8(type.data(), qsizetype(type.size()))));
        FieldDef def;
        def.name = QString::fromUtf8(name.data(), qsizetype(name.size()));
        def.type = *fieldType;
        m_columns.push_back(std::move(def));
        // m_types runs parallel to m_columns and is what readCell consults for each cell.
        m_types.push_back(*fieldType);
    }
}

// Where a row's cells go: the reader's own current-row cells ...
struct TableReader::CellSink
{
    // Writes into the reader's cells. Text is kept as the parser's string_view, while blob bytes
    // are copied into m_blobs.
    TableReader &r;
    void null(size_t c)
    {
        // Every field is cleared so that no value from an earlier row survives in a null cell.
        Cell &cell = r.m_cells[c];
        cell.null = true;
        cell.i = 0;
        cell.bytes = {};
        cell.blobSize = 0;
    }
    void integer(size_t c, qint64 v)
    {
        r.m_cells[c].null = false;
        r.m_cells[c].i = v;
    }
    void number(size_t c, double v)
    {
        r.m_cells[c].null = false;
        r.m_cells[c].d = v;
    }
    // Booleans share the integer slot as 0 or 1, which is why the accessors read c.i for Boolean
    // columns.
    void boolean(size_t c, bool v) { integer(c, v); }
    void text(size_t c, std::string_view v)
    {
        r.m_cells[c].null = false;
        r.m_cells[c].bytes = v;
    }
    void blob(size_t c, const QByteArray &bytes)
    {
        Cell &cell = r.m_cells[c];
        // Each cell keeps an offset and a size rather than a pointer, because appending may move
        // m_blobs. Both are quint32, so one row's blobs together must fit in that range.
        if (r.m_blobs.size() + size_t(bytes.size()) > std::numeric_limits<quint32>::max())
            r.fail(QStringLiteral("row %1: blobs exceed 4 GiB").arg(r.m_rowsRead + 1));
        cell.null = false;
        cell.blobOffset = quint32(r.m_blobs.size());
        cell.blobSize = quint32(bytes.size());
        r.m_blobs.append(bytes.constData(), size_t(bytes.size()));
    }
    // m_hasRow is what lets cell() and every accessor read this row.
    void endRow() { r.m_hasRow = true; }
};

// ... or straight into the table being filled.
struct TableReader::AppendSink
{
    // The column index is ignored: the appender takes values in column order, which advance
    // already keeps.
    MemTable::Appender &a;
    void null(size_t) { a.addNull(); }
    void integer(size_t, qint64 v) { a.addInt(v); }
    void number(size_t, double v) { a.addDouble(v); }
    void boolean(size_t, bool v) { a.addBool(v); }
    void text(size_t, std::string_view v) { a.addBytes(v); }
    void blob(size_t, const QByteArray &bytes) { a.addBytes(std::string_view(bytes.constData(), size_t(bytes.size()))); }
    void endRow() { a.endRow(); }
};

template <class Sink>
void TableReader::readCell(ondemand::value value, size_t column, Sink &sink)
{
    const FieldType type = m_types[column];
    simdjson::error_code error = simdjson::SUCCESS;
    // Try the column's kind first: a failed typed read does not consume the value, so null
    // is checked only when the value is not of the expected kind.
    switch (type) {
    case FieldType::Int32:
    case FieldType::Int64: {
        int64_t v = 0;
        error = value.get_int64().get(v);
        if (error == simdjson::SUCCESS) {
            // A JSON integer outside the int32 range, such as 2147483648, is an error for an Int32
            // column, not a clamp.
            if (type == FieldType::Int32 && !fitsInt32(v))
                fail(QStringLiteral("row %1, column \"%2\" (int32): %3 is out of range")
                         .arg(m_rowsRead + 1).arg(m_columns[column].name).arg(v));
            sink.integer(column, v);
            return;
        }
        break;
    }
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd:
    case FieldType::Date:
    case FieldType::DateTime: {
        double v = 0;
        error = value.get_double().get(v);
        if (error == simdjson::SUCCESS) {
            sink.number(column, v);
            return;
        }
        break;
    }
    case FieldType::String: {
        std::string_view v;
        error = value.get_string().get(v);
        if (error == simdjson::SUCCESS) {
            sink.text(column, v);
            return;
        }
        break;
    }
    case FieldType::Boolean: {
        bool v = false;
        error = value.get_bool().get(v);
        if (error == simdjson::SUCCESS) {
            sink.boolean(column, v);
            return;
        }
        break;
    }
    case FieldType::Blob: {
        std::string_view v;
        error = value.get_string().get(v);
        if (error == simdjson::SUCCESS) {
            // Our encoder always pads; Qt alone would let a cut-off tail through.
            const auto decoded = v.size() % 4 != 0
                ? QByteArray::FromBase64Result{QByteArray(), QByteArray::Base64DecodingStatus::IllegalInputLength}
                : QByteArray::fromBase64Encoding(QByteArray::fromRawData(v.data(), qsizetype(v.size())),
                                                 QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
            // AbortOnBase64DecodingErrors makes any character outside the alphabet fail. A length
            // that is not a multiple of 4 (6 characters, say) is refused above without decoding.
            if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok)
                fail(QStringLiteral("row %1, column \"%2\" (blob): invalid base64")
                         .arg(m_rowsRead + 1).arg(m_columns[column].name));
            sink.blob(column, decoded.decoded);
            return;
        }
        break;
    }
    }
    // Null is accepted only after a type mismatch. Any other error, or a wrong kind that is not
    // null, goes to failCell.
    bool isNull = false;
    if (error == simdjson::INCORRECT_TYPE && value.is_null().get(isNull) == simdjson::SUCCESS && isNull) {
        sink.null(column);
        return;
    }
    failCell(column, value, error);
}

template <class Sink>
bool TableReader::advance(Sink &sink)
{
    // Once the end has been seen, later calls return false without touching the parser again.
    if (m_atEnd)
        return false;
    // At the end of the rows the rest of the object is checked. m_atEnd is set only afterwards, so
    // an error there is raised on this call.
    if (!(m_row != m_rowEnd)) {
        finishObject();
        m_atEnd = true;
        return false;
    }
    ondemand::value rowValue;
    if (auto e = (*m_row).get(rowValue))
        fail(QStringLiteral("row %1: %2").arg(m_rowsRead + 1).arg(simdjsonText(e)));
    ondemand::array row;
    if (auto e = rowValue.get_array().get(row)) {
        fail(e == simdjson::INCORRECT_TYPE ? QStringLiteral("row %1 is not an array").arg(m_rowsRead + 1)
                                           : QStringLiteral("row %1: %2").arg(m_rowsRead + 1).arg(simdjsonText(e)));
    }
    const size_t columns = m_types.size();
    size_t n = 0;
    for (auto element : row) {
        ondemand::value v;
        if (auto e = element.get(v))
            fail(QStringLiteral("row %1: %2").arg(m_rowsRead + 1).arg(simdjsonText(e)));
        // Too many values are caught before readCell would index m_types past its end.
        if (n >= columns)
            fail(QStringLiteral("row %1 has more than %2 values").arg(m_rowsRead + 1).arg(columns));
        readCell(v, n, sink);
        ++n;
    }
    // For example, 3 columns and 2 values raise "row N has 2 values for 3 columns".
    if (n != columns)
        fail(QStringLiteral("row %1 has %2 values for %3 columns").arg(m_rowsRead + 1).arg(n).arg(columns));
    sink.endRow();
    // The counters advance only once the whole row has been read, so every failure names the row
    // being read.
    ++m_row;
    ++m_rowsRead;
    return true;
}

bool TableReader::next()
{
    // The previous row's cells and blob bytes stop being valid here. m_hasRow stays false if
    // advance returns false or throws.
    m_hasRow = false;
    m_blobs.clear();
    CellSink sink{*this};
    return advance(sink);
}

// Walks the table object to its closing brace so that a cut-off document is noticed and the
// caller's document is positioned after the table.
void TableReader::finishObject()
{
    // Starts past the "rows" member. A second "columns" or "rows" is rejected, and any other
    // member is skipped.
    ++m_member;
    while (m_member != m_memberEnd) {
        ondemand::field member;
        if (auto e = (*m_member).get(member))
            fail(simdjsonText(e));
        std::string_view key;
        if (auto e = member.unescaped_key().get(key))
            fail(simdjsonText(e));
        if (key == "columns" || key == "rows")
            fail(QStringLiteral("\"%1\" given twice").arg(QLatin1String(key.data(), qsizetype(key.size()))));
        ++m_member;
    }
}

const TableReader::Cell &TableReader::cell(int column) const
{
    // Throws before the first next() and after the end. column must lie between 0 and the column
    // count minus 1.
    if (!m_hasRow)
        throw std::logic_error("TableReader: no current row");
    return m_cells[size_t(column)];
}

int TableReader::indexOf(QStringView name) const
{
    // An exact match wins over a case-insensitive one, so two names differing only in case stay
    // distinct; -1 when none matches.
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name == name)
            return int(i);
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (name.compare(m_columns[i].name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

qint64 TableReader::asInt(int column) const
{
    const Cell &c = cell(column);
    // Each accessor returns its neutral value for null: 0, false, empty.
    if (c.null)
        return 0;
    const FieldType t = m_columns[size_t(column)].type;
    if (isIntType(t) || t == FieldType::Boolean)
        return c.i;
    if (isNumberType(t)) {
        // Number-type columns are rounded to nearest with halves away from zero (2.5 gives 3, -2.5
        // gives -3). A value that is not finite or is beyond the bound gives 0, as do String and
        // Blob.
        if (!std::isfinite(c.d) || std::abs(c.d) >= 9.2e18)
            return 0;
        return std::llround(c.d);
    }
    return 0;
}

double TableReader::asDouble(int column) const
{
    const Cell &c = cell(column);
    if (c.null)
        return 0;
    const FieldType t = m_columns[size_t(column)].type;
    if (isNumberType(t))
        return c.d;
    // Integer and Boolean cells are widened from c.i; String and Blob give 0.
    if (isIntType(t) || t == FieldType::Boolean)
        return double(c.i);
    return 0;
}

bool TableReader::asBool(int column) const
{
    const Cell &c = cell(column);
    if (c.null)
        return false;
    const FieldType t = m_columns[size_t(column)].type;
    // Any nonzero number, 0.5 included, reads as true.
    if (isNumberType(t))
        return c.d != 0;
    if (isIntType(t) || t == FieldType::Boolean)
        return c.i != 0;
    return false;
}

std::string_view TableReader::bytesView(int column) const
{
    const Cell &c = cell(column);
    if (c.null)
        return {};
    switch (m_columns[size_t(column)].type) {
    case FieldType::String: return c.bytes;
    // Points into m_blobs, so it is valid only until the next call to next() clears that buffer.
    case FieldType::Blob: return std::string_view(m_blobs.data() + c.blobOffset, c.blobSize);
    default: return {};
    }
}

QString TableReader::asString(int column) const
{
    const Cell &c = cell(column);
    if (c.null)
        return QString();
    switch (m_columns[size_t(column)].type) {
    case FieldType::String: return QString::fromUtf8(c.bytes.data(), qsizetype(c.bytes.size()));
    case FieldType::Int32:
    case FieldType::Int64: return QString::number(c.i);
    // Booleans print as "True" and "False", not as 1 and 0.
    case FieldType::Boolean: return c.i ? QStringLiteral("True") : QStringLiteral("False");
    // Day numbers are turned back into dates and printed in ISO form; date-times keep
    // milliseconds.
    case FieldType::Date: return dayNumberToDate(c.d).toString(Qt::ISODate);
    case FieldType::DateTime: return dayNumberToDateTime(c.d).toString(Qt::ISODateWithMs);
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd: {
        char buf[32];
        // to_chars without a format gives the shortest text that reads back to the same double
        // (0.1 gives "0.1"), which fits in 32 characters.
        auto res = std::to_chars(buf, buf + sizeof buf, c.d);
        return QString::fromLatin1(buf, qsizetype(res.ptr - buf));
    }
    // Blob bytes are shown as base64 again, as they were sent.
    case FieldType::Blob: return QString::fromLatin1(asBytes(column).toBase64());
    }
    return QString();
}

QByteArray TableReader::asBytes(int column) const
{
    const std::string_view bytes = bytesView(column);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QVariant TableReader::value(int column) const
{
    const Cell &c = cell(column);
    if (c.null)
        return QVariant();
    switch (m_columns[size_t(column)].type) {
    // Int32 cells come back as int, since the reader has already checked their range.
    case FieldType::Int32: return QVariant(int(c.i));
    case FieldType::Int64: return QVariant(qlonglong(c.i));
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd: return QVariant(c.d);
    case FieldType::Date: return QVariant(dayNumberToDate(c.d));
    case FieldType::DateTime: return QVariant(dayNumberToDateTime(c.d));
    case FieldType::Boolean: return QVariant(c.i != 0);
    // Goes through asString so the UTF-8 bytes become a QString.
    case FieldType::String: return QVariant(asString(column));
    case FieldType::Blob: return QVariant(asBytes(column));
    }
    return QVariant();
}

// ---- into the in-memory table ----

void copyReaderToTable(TableReader &reader, MemTable &table)
{
    // The fields are set first so the appender knows the column types. Cells then go from the
    // parser straight into the table through AppendSink. On any error the table is closed and the
    // error raised again.
    table.setFields(reader.columns());
    try {
        MemTable::Appender append(table);
        TableReader::AppendSink sink{append};
        // The reader's current row is not used on this path: cells go from the parser into
        // the table's columns.
        reader.m_hasRow = false;
        while (reader.advance(sink)) {
        }
    } catch (...) {
        table.close();
        throw;
    }
}

MemTable decodeTable(ondemand::value value)
{
    // Constructing the reader checks the header and leaves the parser at the first row.
    TableReader reader(value);
    MemTable table;
    copyReaderToTable(reader, table);
    return table;
}

MemTable decodeTable(std::string_view json)
{
    // The parser and the padded copy of the input are kept per thread: fresh buffers of a few
    // megabytes cost more in page faults than the parse itself. The table owns all it holds
    // once decoded, so reusing them afterwards is safe.
    thread_local ondemand::parser parser;
    thread_local std::string padded;
    // simdjson needs SIMDJSON_PADDING readable bytes after the input. The copy adds them as zeros,
    // and iterate is given the real length and the padded capacity.
    padded.assign(json);
    padded.append(simdjson::SIMDJSON_PADDING, '\0');
    ondemand::document doc;
    if (auto e = parser.iterate(padded.data(), json.size(), padded.size()).get(doc))
        throw ProtocolError(QStringLiteral("Invalid table: ") + simdjsonText(e));
    ondemand::value root;
    if (doc.get_value().get(root) != simdjson::SUCCESS)
        throw ProtocolError(QStringLiteral("Invalid table: not a JSON object"));
    MemTable table = decodeTable(root);
    const char *trailing = nullptr;
    // After the table the document must be used up. Only OUT_OF_BOUNDS, meaning the end was
    // reached, is accepted, so anything after the table is refused.
    if (doc.current_location().get(trailing) != simdjson::OUT_OF_BOUNDS)
        throw ProtocolError(QStringLiteral("Invalid table: unexpected content after the table"));
    return table;
}

} // namespace vexor
