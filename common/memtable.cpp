/*
 * Holds a table in memory column by column. Each column keeps its cells in one typed vector,
 * chosen by storageOf from the field type. Text and blob cells live in one byte arena per column,
 * with offsets marking where each row starts and ends. A column gets a null bitset only when its
 * first null is written. Rows are added either with appendRow followed by the set methods, or
 * through an Appender that pushes one cell per column and then calls endRow; an Appender destroyed
 * mid-row takes its cells back. The readers convert between storages. Dates are stored as day
 * numbers counted from 1899-12-30, with the time of day as the fraction.
 */
#include "memtable.h"

#include "formats.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace vexor {

namespace {

// fieldTypeName indexes this array by the numeric value of FieldType, and fieldTypeFromName
// returns the index as a FieldType. The order of the names must therefore follow the order of the
// enumerators.
constexpr std::array<std::string_view, 10> kTypeNames = {
    "int32", "int64", "double", "currency", "bcd", "string", "date", "datetime", "boolean", "blob",
};

constexpr qint64 kMsPerDay = 86400000;

// Day number zero. For example, 2.5 is 1 Jan 1900 at 12:00.
QDate dayZero()
{
    return QDate(1899, 12, 30);
}

// Day numbers beyond this (about 270,000 years) are garbage, not dates.
constexpr double kMaxDays = 1e8;

// std::to_chars without a precision gives the shortest text that reads back to the same double,
// always with '.' whatever the locale. For example, 0.1 gives "0.1" and 1e20 gives "1e+20".
QString shortestText(double value)
{
    char buf[32];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, int(res.ptr - buf));
}

// The current default locale with grouping turned off, so 1234567 shows as "1234567" while the
// decimal separator still follows the locale.
QLocale displayLocale()
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

// std::llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The lower bound -2^63
// is itself accepted, because it is the smallest qint64.
qint64 roundToInt64(double value)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double limit = 9223372036854775808.0;
    if (!std::isfinite(value) || value >= limit || value < -limit)
        throw std::out_of_range("number does not fit a 64-bit integer");
    return std::llround(value);
}

// Only spaces and tabs are removed; newlines and other whitespace stay.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// Precondition: type is one of the ten enumerators, because it is used directly as an array index.
std::string_view fieldTypeName(FieldType type) noexcept
{
    return kTypeNames[size_t(type)];
}

// The match is exact and case-sensitive; an unknown name gives nullopt.
std::optional<FieldType> fieldTypeFromName(std::string_view name) noexcept
{
    for (size_t i = 0; i < kTypeNames.size(); ++i) {
        if (kTypeNames[i] == name)
            return FieldType(i);
    }
    return std::nullopt;
}

// The fraction is dropped toward zero: -1.5 becomes -1 day, which is 1899-12-29. NaN, infinity and
// magnitudes beyond kMaxDays give an invalid QDate.
QDate dayNumberToDate(double days)
{
    if (!std::isfinite(days) || std::abs(days) > kMaxDays)
        return {};
    return dayZero().addDays(qint64(std::trunc(days)));
}

QDateTime dayNumberToDateTime(double days)
{
    if (!std::isfinite(days) || std::abs(days) > kMaxDays)
        return {};
    // The integral part is the day, the fraction's magnitude the time of day, also before 1899.
    const double whole = std::trunc(days);
    QDate date = dayZero().addDays(qint64(whole));
    // Example: -1.25 gives the date 1899-12-29 and 0.25 × 86400000 = 21600000 ms, which is 06:00.
    qint64 ms = std::llround(std::abs(days - whole) * double(kMsPerDay));
    // Rounding to milliseconds can reach a full day: a fraction of 0.9999999999 gives 86400000 ms.
    // That moves the value to midnight of the next day, because QTime cannot hold 24:00.
    if (ms >= kMsPerDay) {
        date = date.addDays(1);
        ms = 0;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

double dateToDayNumber(QDate date)
{
    return double(dayZero().daysTo(date));
}

// This is the inverse of dayNumberToDateTime. Before day zero the fraction is subtracted, so
// 1899-12-29 06:00 gives -1.25, which reads back to the same moment.
double dateTimeToDayNumber(const QDateTime &dateTime)
{
    const double days = double(dayZero().daysTo(dateTime.date()));
    const double fraction = double(dateTime.time().msecsSinceStartOfDay()) / double(kMsPerDay);
    return days < 0 ? days - fraction : days + fraction;
}

// Double, Currency, Bcd, Date and DateTime all share F64 storage; only def.type tells them apart.
// The final return is reached only for a value outside the enumerators.
MemTable::Storage MemTable::storageOf(FieldType type) noexcept
{
    switch (type) {
    case FieldType::Int32: return Storage::I32;
    case FieldType::Int64: return Storage::I64;
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd:
    case FieldType::Date:
    case FieldType::DateTime: return Storage::F64;
    case FieldType::Boolean: return Storage::Bool;
    case FieldType::String:
    case FieldType::Blob: return Storage::Bytes;
    }
    return Storage::Bytes;
}

// Drops the field definitions as well as the rows; the table is inactive until setFields is called
// again.
void MemTable::close()
{
    m_columns.clear();
    m_rowCount = 0;
    m_active = false;
}

// Replaces any earlier columns and discards all rows. A Bytes column starts with the single offset
// 0: it always holds rowCount + 1 offsets, and row r's bytes are arena[offsets[r], offsets[r+1]).
void MemTable::setFields(std::vector<FieldDef> fields)
{
    std::vector<Column> columns(fields.size());
    for (size_t i = 0; i < fields.size(); ++i) {
        columns[i].storage = storageOf(fields[i].type);
        columns[i].def = std::move(fields[i]);
        if (columns[i].storage == Storage::Bytes)
            columns[i].offsets.push_back(0);
    }
    m_columns = std::move(columns);
    m_rowCount = 0;
    m_active = true;
}

// An exact match is tried over all fields before a case-insensitive one. With the fields "sec" and
// "SEC", looking up "SEC" therefore gives 1, not 0. A name that matches no field gives -1.
int MemTable::fieldIndex(QStringView name) const
{
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].def.name == name)
            return int(i);
    }
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (name.compare(m_columns[i].def.name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// The column is not checked, so callers pass an index in range. The pattern is used only by
// displayText, and only for numeric columns.
void MemTable::setDisplayFormat(int column, const QString &pattern)
{
    m_columns[size_t(column)].def.displayFormat = pattern;
}

// Bytes columns reserve rows + 1 offsets. The arena and the null bitsets are not reserved, since
// their sizes depend on the content.
void MemTable::reserveRows(int rows)
{
    for (Column &c : m_columns) {
        switch (c.storage) {
        case Storage::I32: c.i32.reserve(size_t(rows)); break;
        case Storage::I64: c.i64.reserve(size_t(rows)); break;
        case Storage::F64: c.f64.reserve(size_t(rows)); break;
        case Storage::Bool: c.flags.reserve(size_t(rows)); break;
        case Storage::Bytes: c.offsets.reserve(size_t(rows) + 1); break;
        }
    }
}

bool MemTable::isNull(int row, int column) const
{
    // Q_ASSERT checks the row only in debug builds, and the column is not checked at all. The same
    // holds for every reader and writer here.
    Q_ASSERT(row >= 0 && row < m_rowCount);
    return nullAt(m_columns[size_t(column)], row);
}

// Nulls read as 0, because setNull zeroes the stored value.
double MemTable::asDouble(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    const Column &c = m_columns[size_t(column)];
    switch (c.storage) {
    case Storage::I32: return c.i32[size_t(row)];
    case Storage::I64: return double(c.i64[size_t(row)]);
    case Storage::F64: return c.f64[size_t(row)];
    case Storage::Bool: return c.flags[size_t(row)] ? 1.0 : 0.0;
    case Storage::Bytes:
        if (c.def.type == FieldType::String) {
            // A text cell must be a whole number after trimming, with '.' as the decimal point: "
            // 12.5 " gives 12.5, while "12,5" gives 0 because parsing stops at the comma. Blob
            // cells give 0.
            const std::string_view text = trimmed(bytesView(row, column));
            double v = 0;
            auto res = std::from_chars(text.data(), text.data() + text.size(), v);
            return res.ec == std::errc() && res.ptr == text.data() + text.size() ? v : 0.0;
        }
        return 0.0;
    }
    return 0.0;
}

qint64 MemTable::asInt(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    const Column &c = m_columns[size_t(column)];
    switch (c.storage) {
    case Storage::I32: return c.i32[size_t(row)];
    case Storage::I64: return c.i64[size_t(row)];
    // Rounds half away from zero; NaN, infinity and values outside qint64 give 0 instead of
    // throwing.
    case Storage::F64: {
        const double v = c.f64[size_t(row)];
        try {
            return roundToInt64(v);
        } catch (const std::out_of_range &) {
            return 0;
        }
    }
    case Storage::Bool: return c.flags[size_t(row)] ? 1 : 0;
    case Storage::Bytes:
        if (c.def.type == FieldType::String) {
            // Only plain integer text parses: "12.5" leaves ".5" unread and gives 0.
            const std::string_view text = trimmed(bytesView(row, column));
            qint64 v = 0;
            auto res = std::from_chars(text.data(), text.data() + text.size(), v);
            return res.ec == std::errc() && res.ptr == text.data() + text.size() ? v : 0;
        }
        return 0;
    }
    return 0;
}

bool MemTable::asBool(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    const Column &c = m_columns[size_t(column)];
    if (c.storage == Storage::Bool)
        return c.flags[size_t(row)] != 0;
    // A text cell is true only for "1" or "true" in any case, after trimming; "yes" or "2" is
    // false. All other storages are true when their numeric value is nonzero.
    if (c.storage == Storage::Bytes) {
        const std::string_view text = trimmed(bytesView(row, column));
        return text == "1" || QByteArrayView(text.data(), qsizetype(text.size())).compare("true", Qt::CaseInsensitive) == 0;
    }
    return asDouble(row, column) != 0.0;
}

// Returns an empty view for columns that are not Bytes. The view points into the column's arena,
// so a later write to that column can move or change the bytes it shows.
std::string_view MemTable::bytesView(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    const Column &c = m_columns[size_t(column)];
    if (c.storage != Storage::Bytes)
        return {};
    const quint32 begin = c.offsets[size_t(row)];
    return std::string_view(c.arena.data() + begin, c.offsets[size_t(row) + 1] - begin);
}

QByteArray MemTable::asBytes(int row, int column) const
{
    const std::string_view bytes = bytesView(row, column);
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Gives locale-independent text: ISO dates, shortest round-trip numbers, base64 for blobs, and
// "True"/"False" for flags. A null cell gives a null QString.
QString MemTable::asString(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    const Column &c = m_columns[size_t(column)];
    if (nullAt(c, row))
        return QString();
    switch (c.def.type) {
    case FieldType::String: {
        const std::string_view text = bytesView(row, column);
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    }
    case FieldType::Blob:
        return QString::fromLatin1(asBytes(row, column).toBase64());
    case FieldType::Int32:
    case FieldType::Int64:
        return QString::number(asInt(row, column));
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd:
        return shortestText(c.f64[size_t(row)]);
    case FieldType::Date:
        return dayNumberToDate(c.f64[size_t(row)]).toString(Qt::ISODate);
    case FieldType::DateTime:
        return dayNumberToDateTime(c.f64[size_t(row)]).toString(Qt::ISODateWithMs);
    case FieldType::Boolean:
        return c.flags[size_t(row)] ? QStringLiteral("True") : QStringLiteral("False");
    }
    return QString();
}

// A null cell gives an invalid QVariant. A garbage day number gives a QVariant holding an invalid
// QDate or QDateTime.
QVariant MemTable::value(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    const Column &c = m_columns[size_t(column)];
    if (nullAt(c, row))
        return QVariant();
    switch (c.def.type) {
    case FieldType::Int32: return QVariant(int(c.i32[size_t(row)]));
    case FieldType::Int64: return QVariant(qlonglong(c.i64[size_t(row)]));
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd: return QVariant(c.f64[size_t(row)]);
    case FieldType::String: return QVariant(asString(row, column));
    case FieldType::Date: return QVariant(dayNumberToDate(c.f64[size_t(row)]));
    case FieldType::DateTime: return QVariant(dayNumberToDateTime(c.f64[size_t(row)]));
    case FieldType::Boolean: return QVariant(c.flags[size_t(row)] != 0);
    case FieldType::Blob: return QVariant(asBytes(row, column));
    }
    return QVariant();
}

QString MemTable::displayText(int row, int column) const
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    const Column &c = m_columns[size_t(column)];
    if (nullAt(c, row))
        return QString();
    // A display format applies only to integer and floating-point columns, through asDouble. For
    // example, a Double 1234.5 with kTutarBicimi in a Turkish locale shows "1.234,50", and without
    // a format it shows "1234,5".
    if (!c.def.displayFormat.isEmpty() && c.storage != Storage::Bytes && c.storage != Storage::Bool
        && c.def.type != FieldType::Date && c.def.type != FieldType::DateTime)
        return formatNumber(asDouble(row, column), c.def.displayFormat, QLocale());
    switch (c.def.type) {
    case FieldType::Int32:
    case FieldType::Int64:
        return displayLocale().toString(asInt(row, column));
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd:
        return displayLocale().toString(c.f64[size_t(row)], 'g', QLocale::FloatingPointShortest);
    case FieldType::Date:
        return formatShortDate(dayNumberToDate(c.f64[size_t(row)]));
    case FieldType::DateTime:
        return formatShortDateTime(dayNumberToDateTime(c.f64[size_t(row)]));
    case FieldType::String:
    case FieldType::Boolean:
        return asString(row, column);
    // Blobs have no display text.
    case FieldType::Blob:
        return QString();
    }
    return QString();
}

// Each column gets a zero or empty cell: for Bytes, the new end offset equals the arena size. Only
// columns that already have a bitset get another word, once row >> 6 passes its size. Appending
// row 64 to a column with one word adds a second.
int MemTable::appendRow()
{
    const int row = m_rowCount;
    // The row count is an int, so this stops at INT_MAX before it can overflow.
    if (row == std::numeric_limits<int>::max())
        throw std::length_error("table row limit reached");
    for (Column &c : m_columns) {
        switch (c.storage) {
        case Storage::I32: c.i32.push_back(0); break;
        case Storage::I64: c.i64.push_back(0); break;
        case Storage::F64: c.f64.push_back(0.0); break;
        case Storage::Bool: c.flags.push_back(0); break;
        case Storage::Bytes: c.offsets.push_back(quint32(c.arena.size())); break;
        }
        if (!c.nullBits.empty() && c.nullBits.size() <= size_t(row >> 6))
            c.nullBits.push_back(0);
    }
    ++m_rowCount;
    return row;
}

// A column without a bitset has no nulls, so there is nothing to clear.
void MemTable::clearNull(Column &c, int row)
{
    if (!c.nullBits.empty())
        c.nullBits[size_t(row) >> 6] &= ~(quint64(1) << (row & 63));
}

// The bitset is created on the first null with ceil(rowCount / 64) words, so 100 rows give 2
// words. The value is zeroed before the bit is set because setUtf8 clears the bit; the other order
// would lose the null.
void MemTable::setNull(int row, int column)
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    Column &c = m_columns[size_t(column)];
    // The stored value goes back to zero or empty so that reads need no null test.
    switch (c.storage) {
    case Storage::I32: c.i32[size_t(row)] = 0; break;
    case Storage::I64: c.i64[size_t(row)] = 0; break;
    case Storage::F64: c.f64[size_t(row)] = 0.0; break;
    case Storage::Bool: c.flags[size_t(row)] = 0; break;
    case Storage::Bytes: setUtf8(row, column, {}); break;
    }
    if (c.nullBits.empty())
        c.nullBits.assign((size_t(m_rowCount) + 63) / 64, 0);
    c.nullBits[size_t(row) >> 6] |= quint64(1) << (row & 63);
}

void MemTable::setInt(int row, int column, qint64 value)
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    Column &c = m_columns[size_t(column)];
    switch (c.storage) {
    case Storage::I32:
        // An out-of-range value throws before anything is written, so the cell and its null bit
        // stay as they were.
        if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
            throw std::out_of_range("number does not fit a 32-bit integer column");
        c.i32[size_t(row)] = qint32(value);
        break;
    case Storage::I64: c.i64[size_t(row)] = value; break;
    case Storage::F64: c.f64[size_t(row)] = double(value); break;
    case Storage::Bool: c.flags[size_t(row)] = value != 0; break;
    // Text columns get the decimal digits: -42 becomes "-42". 24 bytes hold the 20 characters of
    // the smallest qint64.
    case Storage::Bytes: {
        char buf[24];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        setUtf8(row, column, std::string_view(buf, size_t(res.ptr - buf)));
        break;
    }
    }
    clearNull(c, row);
}

void MemTable::setDouble(int row, int column, double value)
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    Column &c = m_columns[size_t(column)];
    switch (c.storage) {
    case Storage::I32:
    // Integer columns round half away from zero, so 2.5 stores 3. A non-finite or too-large value
    // throws out_of_range. This returns instead of breaking because setInt has already cleared the
    // null bit.
    case Storage::I64: setInt(row, column, roundToInt64(value)); return;
    case Storage::F64: c.f64[size_t(row)] = value; break;
    case Storage::Bool: c.flags[size_t(row)] = value != 0.0; break;
    case Storage::Bytes: {
        char buf[32];
        auto res = std::to_chars(buf, buf + sizeof buf, value);
        setUtf8(row, column, std::string_view(buf, size_t(res.ptr - buf)));
        break;
    }
    }
    clearNull(c, row);
}

void MemTable::setBool(int row, int column, bool value)
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    Column &c = m_columns[size_t(column)];
    if (c.storage == Storage::Bytes) {
        // Text columns get the same "True"/"False" that asString gives for Boolean columns.
        setUtf8(row, column, value ? std::string_view("True") : std::string_view("False"));
        return;
    }
    if (c.storage == Storage::Bool) {
        c.flags[size_t(row)] = value;
        clearNull(c, row);
        return;
    }
    setInt(row, column, value ? 1 : 0);
}

void MemTable::setString(int row, int column, QStringView text)
{
    // Only String columns take the UTF-8 bytes directly. Blob and non-text columns go through
    // setValue, which converts by column type and throws invalid_argument when the text does not
    // convert.
    if (m_columns[size_t(column)].def.type == FieldType::String) {
        const QByteArray utf8 = text.toUtf8();
        setUtf8(row, column, std::string_view(utf8.constData(), size_t(utf8.size())));
        return;
    }
    setValue(row, column, QVariant(text.toString()));
}

void MemTable::setUtf8(int row, int column, std::string_view utf8)
{
    Q_ASSERT(row >= 0 && row < m_rowCount);
    Column &c = m_columns[size_t(column)];
    // A column that is not Bytes converts the text through setString and setValue.
    if (c.storage != Storage::Bytes) {
        setString(row, column, QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
        return;
    }
    const size_t begin = c.offsets[size_t(row)];
    const size_t end = c.offsets[size_t(row) + 1];
    const size_t newSize = c.arena.size() - (end - begin) + utf8.size();
    // Checked before anything changes, so an overflowing text leaves the cell untouched.
    if (newSize > std::numeric_limits<quint32>::max())
        throw std::length_error("text column exceeds 4 GiB");
    if (end - begin == utf8.size()) {
        // A text of the same length (a flag or a code written over the one that came): in
        // place, so that writing every row of a column stays linear.
        std::copy(utf8.begin(), utf8.end(), c.arena.begin() + std::ptrdiff_t(begin));
    } else if (row == m_rowCount - 1) {
        // The usual case while a table is being filled: the last cell ends the arena.
        c.arena.resize(begin);
        c.arena.append(utf8);
        c.offsets[size_t(row) + 1] = quint32(c.arena.size());
    } else {
        // Moves the rest of the arena and shifts every later offset, so rewriting cells in the
        // middle costs time linear in the rows after them.
        c.arena.replace(begin, end - begin, utf8);
        // Example: replacing 5 bytes with 2 gives a delta of 2^32 - 3, and adding it wraps around,
        // so an offset of 10 becomes 7.
        const quint32 delta = quint32(utf8.size()) - quint32(end - begin); // modular on purpose
        for (size_t r = size_t(row) + 1; r < c.offsets.size(); ++r)
            c.offsets[r] += delta;
    }
    clearNull(c, row);
}

void MemTable::setValue(int row, int column, const QVariant &value)
{
    // Both an invalid QVariant and a null one store a null.
    if (!value.isValid() || value.isNull()) {
        setNull(row, column);
        return;
    }
    const Column &c = m_columns[size_t(column)];
    const int valueType = value.metaType().id();
    bool ok = true;
    switch (c.def.type) {
    case FieldType::Int32:
    case FieldType::Int64: {
        // Floating-point values go through setDouble, so 2.5 stores 3 and an out-of-range value
        // throws out_of_range.
        if (valueType == QMetaType::Double || valueType == QMetaType::Float) {
            setDouble(row, column, value.toDouble());
            return;
        }
        const qint64 number = value.toLongLong(&ok);
        if (ok)
            setInt(row, column, number);
        break;
    }
    case FieldType::Date:
    case FieldType::DateTime:
        // An invalid QDate or QDateTime stores a null. Any other type falls through and is taken
        // as a day number, so 2.5 stores 1 Jan 1900 12:00, and text that is not a number throws.
        if (valueType == QMetaType::QDate) {
            if (!value.toDate().isValid())
                return setNull(row, column);
            setDouble(row, column, dateToDayNumber(value.toDate()));
            return;
        }
        if (valueType == QMetaType::QDateTime) {
            if (!value.toDateTime().isValid())
                return setNull(row, column);
            setDouble(row, column, dateTimeToDayNumber(value.toDateTime()));
            return;
        }
        [[fallthrough]];
    case FieldType::Double:
    case FieldType::Currency:
    case FieldType::Bcd: {
        const double number = value.toDouble(&ok);
        if (ok)
            setDouble(row, column, number);
        break;
    }
    case FieldType::Boolean:
        // Text is accepted only as "true"/"false" in any case or "1"/"0", after trimming; anything
        // else throws. Other types use QVariant::toBool.
        if (valueType == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (text.compare(u"true", Qt::CaseInsensitive) == 0 || text == u"1")
                setBool(row, column, true);
            else if (text.compare(u"false", Qt::CaseInsensitive) == 0 || text == u"0")
                setBool(row, column, false);
            else
                ok = false;
            break;
        }
        setBool(row, column, value.toBool());
        break;
    case FieldType::String:
        setString(row, column, value.toString());
        break;
    case FieldType::Blob:
        setBytes(row, column, value.toByteArray());
        break;
    }
    // When conversion fails, nothing has been written for that cell.
    if (!ok)
        throw std::invalid_argument("value does not convert to the column type");
}

void MemTable::swap(MemTable &other) noexcept
{
    m_columns.swap(other.m_columns);
    std::swap(m_rowCount, other.m_rowCount);
    std::swap(m_active, other.m_active);
}

// m_column counts the cells already pushed for the row in progress. After endRow it is 0, so a
// finished row is never undone.
MemTable::Appender::~Appender()
{
    // Take back the cells of an unfinished row so every column has rowCount() cells again.
    const size_t row = size_t(m_table.m_rowCount);
    for (size_t i = 0; i < m_column; ++i) {
        Column &c = m_table.m_columns[i];
        switch (c.storage) {
        case Storage::I32: c.i32.pop_back(); break;
        case Storage::I64: c.i64.pop_back(); break;
        case Storage::F64: c.f64.pop_back(); break;
        case Storage::Bool: c.flags.pop_back(); break;
        case Storage::Bytes:
            c.offsets.pop_back();
            // After the row's end offset is popped, the last offset is the previous row's end, and
            // the arena is cut back to it.
            c.arena.resize(c.offsets.back());
            break;
        }
        // Clears a null bit that addNull set for this row; the bitset word itself stays.
        if (c.nullBits.size() > (row >> 6))
            c.nullBits[row >> 6] &= ~(quint64(1) << (row & 63));
    }
}

// Never returns. The message names the column being filled, or reports an extra value once every
// column has one.
void MemTable::Appender::wrongValue() const
{
    if (m_column >= m_table.m_columns.size())
        throw std::logic_error("MemTable::Appender: more values than columns");
    throw std::logic_error("MemTable::Appender: value of the wrong kind for column "
                           + m_table.m_columns[m_column].def.name.toStdString());
}

void MemTable::Appender::addNull()
{
    if (m_column >= m_table.m_columns.size())
        throw std::logic_error("MemTable::Appender: more values than columns");
    Column &c = m_table.m_columns[m_column++];
    switch (c.storage) {
    case Storage::I32: c.i32.push_back(0); break;
    case Storage::I64: c.i64.push_back(0); break;
    case Storage::F64: c.f64.push_back(0.0); break;
    case Storage::Bool: c.flags.push_back(0); break;
    case Storage::Bytes: c.offsets.push_back(c.offsets.back()); break;
    }
    const size_t row = size_t(m_table.m_rowCount);
    // A column that had no nulls gets its bitset here, with zero words for all earlier rows. For
    // example, row 130 needs word 2, so the bitset grows to 3 words.
    if (c.nullBits.size() <= (row >> 6))
        c.nullBits.resize((row >> 6) + 1, 0);
    c.nullBits[row >> 6] |= quint64(1) << (row & 63);
}

void MemTable::Appender::endRow()
{
    // Every column must have received a cell before the row can end.
    if (m_column != m_table.m_columns.size())
        throw std::logic_error("MemTable::Appender: fewer values than columns");
    if (m_table.m_rowCount == std::numeric_limits<int>::max())
        throw std::length_error("table row limit reached");
    const int row = m_table.m_rowCount++;
    m_column = 0;
    // Columns with nulls keep a bit for every row.
    if ((row & 63) == 0) {
        for (Column &c : m_table.m_columns) {
            if (!c.nullBits.empty() && c.nullBits.size() <= size_t(row >> 6))
                c.nullBits.push_back(0);
        }
    }
}

void FloatAlanBicimle(MemTable &table)
{
    for (int i = 0; i < table.fieldCount(); ++i) {
        // Only Double columns get the amount pattern; Currency and Bcd keep their own display.
        if (table.field(i).type == FieldType::Double)
            table.setDisplayFormat(i, kTutarBicimi);
    }
}

bool TabloDoluMu(const MemTable &table)
{
    // An active table with at least one row.
    return table.isActive() && table.rowCount() > 0;
}

bool SeciliVarMi(const MemTable &table)
{
    if (!TabloDoluMu(table))
        return false;
    // The field is looked up with fieldIndex, so an exact "SEC" is preferred over other casings.
    const int sec = table.fieldIndex(u"SEC");
    if (sec < 0)
        return false;
    const FieldType type = table.field(sec).type;
    // Returns at the first row whose selection value is one, skipping nulls. A text cell must be
    // exactly "1" after trimming, so "1.0" does not count. A Boolean cell must be true, a numeric
    // cell exactly 1.0, and a Blob cell never counts.
    for (int row = 0; row < table.rowCount(); ++row) {
        if (table.isNull(row, sec))
            continue;
        bool one = false;
        switch (type) {
        case FieldType::String: one = trimmed(table.bytesView(row, sec)) == "1"; break;
        case FieldType::Blob: break;
        case FieldType::Boolean: one = table.asBool(row, sec); break;
        default: one = table.asDouble(row, sec) == 1.0; break;
        }
        if (one)
            return true;
    }
    return false;
}

} // namespace vexor
