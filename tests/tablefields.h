#pragma once

// Reading a table's cells by field name in tests. A field the table lacks fails loudly: a
// test that read 0 or "" for it would pass for the wrong reason.

#include "common/memtable.h"

#include <QList>
#include <QString>

#include <stdexcept>
#include <string>

namespace vexor::test {

inline int fieldOf(const MemTable &t, QStringView field)
{
    const int c = t.fieldIndex(field);
    if (c < 0)
        throw std::runtime_error("the table has no field " + field.toString().toStdString());
    return c;
}
inline int fieldOf(const MemTable &t, const char *field)
{
    return fieldOf(t, QString::fromLatin1(field));
}

template <class Field>
double number(const MemTable &t, int row, const Field &field)
{
    return t.asDouble(row, fieldOf(t, field));
}

template <class Field>
qint64 integer(const MemTable &t, int row, const Field &field)
{
    return t.asInt(row, fieldOf(t, field));
}

template <class Field>
QString text(const MemTable &t, int row, const Field &field)
{
    return t.asString(row, fieldOf(t, field));
}

// Every row's value of an integer field, in table order.
template <class Field>
QList<qint64> integers(const MemTable &t, const Field &field)
{
    const int c = fieldOf(t, field);
    QList<qint64> v;
    for (int r = 0; r < t.rowCount(); ++r)
        v << t.asInt(r, c);
    return v;
}

// The first row whose integer field holds `value`; -1 when none does.
template <class Field>
int rowWhere(const MemTable &t, const Field &field, qint64 value)
{
    const int c = fieldOf(t, field);
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.asInt(r, c) == value)
            return r;
    }
    return -1;
}

} // namespace vexor::test
