/*
 * Declares the error type that calls answer with, and the helpers the generated dispatcher uses to
 * read parameters and write results. A CallError carries a class name, a message and an HTTP
 * status. Parameter problems use kParamErrorClass with status 400, and methods not yet available
 * use kNotAvailableClass with status 501. The templates narrow argAnyRecord's record to the
 * expected type and forward unique_ptr results to the Record pointer overload.
 */
#pragma once

#include "wiretypes.h"

#include "server/catalogue.h"
#include "server/errors.h"
#include "server/jsonwriter.h"
#include "server/record.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

#include <memory>

namespace vexor {

// An error a call answers with: its class name and message travel to the client unchanged.
class CallError : public VexorError
{
public:
    // When no status is given, the error answers with status 500.
    CallError(const QString &className, const QString &message, int httpStatus = 500)
        : VexorError(className, message), m_httpStatus(httpStatus) {}
    int httpStatus() const { return m_httpStatus; }

private:
    int m_httpStatus;
};

// The class names of the errors the server itself raises.
inline const QString kParamErrorClass = QStringLiteral("EVexorParamError");
inline const QString kNotAvailableClass = QStringLiteral("EVexorNotAvailable");

CallError notAvailable(std::string_view methodName);

// Parameter checks and conversions used by the generated dispatcher. Each names the method,
// the position and the parameter in its error.
void checkArgumentCount(const MethodSpec &method, const QJsonArray &params);
void checkOutArgument(const MethodSpec &method, const QJsonArray &params, int position);
QString argString(const MethodSpec &method, const QJsonArray &params, int position);
qint32 argInt32(const MethodSpec &method, const QJsonArray &params, int position);
double argDouble(const MethodSpec &method, const QJsonArray &params, int position);
QString argCallback(const MethodSpec &method, const QJsonArray &params, int position);
std::unique_ptr<Record> argAnyRecord(const MethodSpec &method, const QJsonArray &params, int position);
// Because this never returns, the argument readers need no return value after calling it.
[[noreturn]] void throwParamError(const MethodSpec &method, int position, const QString &problem);

template<class T>
std::unique_ptr<T> argRecord(const MethodSpec &method, const QJsonArray &params, int position)
{
    std::unique_ptr<Record> any = argAnyRecord(method, params, position);
    if (!any)
        return nullptr;
    // The record arrives as its dynamic type. A different subclass is refused, and both the
    // expected type and the received type are named in the error.
    if (!dynamic_cast<T *>(any.get()))
        throwParamError(method, position, QStringLiteral("%1 bekleniyordu, %2 geldi")
                                              .arg(QString::fromUtf8(method.params[size_t(position)].recordType.data(),
                                                                       qsizetype(method.params[size_t(position)].recordType.size())),
                                                   any->typeName()));
    // The cast is only reached after the dynamic_cast succeeded, and release hands ownership over
    // without copying the record.
    return std::unique_ptr<T>(static_cast<T *>(any.release()));
}

void beginResult(JsonWriter &reply);
void endResult(JsonWriter &reply);
void putValue(JsonWriter &reply, const QString &value);
void putValue(JsonWriter &reply, qint32 value);
void putValue(JsonWriter &reply, qint64 value);
void putValue(JsonWriter &reply, double value);
void putValue(JsonWriter &reply, bool value);
void putValue(JsonWriter &reply, const QByteArray &stream);
void putValue(JsonWriter &reply, const QJsonArray &array);
void putValue(JsonWriter &reply, const EncodedTable &table);
void putValue(JsonWriter &reply, const Record *record);
template<class T>
void putValue(JsonWriter &reply, const std::unique_ptr<T> &record)
{
    // An empty pointer reaches the Record overload as null and is written as JSON null.
    putValue(reply, static_cast<const Record *>(record.get()));
}

} // namespace vexor
