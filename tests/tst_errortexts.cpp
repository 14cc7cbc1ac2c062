// The texts of the dispatcher's error replies reach the user unchanged, so each one must arrive
// as Turkish UTF-8: sent over HTTP to a real server, decoded from the bytes the client reads.
#include "appserver.h"
#include "servermethods_skeleton.h"

#include "server/catalogue.h"
#include "server/connection.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QtTest>

using namespace vexor;
using namespace Qt::StringLiterals;

namespace {

// What readError extracts from one reply; status is filled in every case, while className and
// message stay empty whenever problem is set.
struct ErrorReply
{
    int status = 0;
    QString className;
    QString message;
    QString problem; // why the reply itself is unusable; empty when it is fine
};

// Bytes as the client receives them; the message must survive a strict UTF-8 decode.
ErrorReply readError(const Connection::Reply &reply)
{
    ErrorReply r;
    r.status = reply.status;
    // The body is taken exactly as the client received it, so the checks below see the server's
    // bytes and not text some other layer has already decoded.
    const QByteArray bytes = QByteArray::fromStdString(reply.body);
    // A stateless decoder keeps nothing between calls, so in this single call a sequence cut off
    // at the end of the body counts as invalid instead of waiting for more bytes.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(bytes);
    // The reply is rejected before any JSON parsing, so an error text that was sent in a non-UTF-8
    // encoding fails with this reason rather than with a confusing comparison.
    if (decoder.hasError()) {
        r.problem = u"reply is not UTF-8"_s;
        return r;
    }
    // A body that is not JSON, is not an object, or has no "error" object gives an empty object
    // here, and every value read from it below is then an empty string.
    const QJsonObject error = QJsonDocument::fromJson(decoded.toUtf8()).object().value("error"_L1).toObject();
    r.className = error.value("class"_L1).toString();
    r.message = error.value("message"_L1).toString();
    // Only a missing message marks the reply as unusable; an empty class alone is left for the
    // callers' class comparison to report.
    if (r.message.isEmpty())
        r.problem = u"no error message in "_s + decoded;
    return r;
}

// Marks of UTF-8 read as Latin-1, replacement characters, or the record reader's English.
QString textFault(const QString &message)
{
    // These are the lead characters that two-byte Turkish letters produce when UTF-8 is read as
    // Latin-1, so "ü" shows as "Ã¼"; U+FFFD is what a lenient decoder puts in place of a broken
    // byte.
    static const QRegularExpression mojibake(u"[ÃÄÅ]|\uFFFD"_s);
    // The match is case-sensitive, so only a capital "Record" counts. The \b boundaries keep
    // "fields", which the Turkish texts quote, from matching "field", and keep "numbers" from
    // matching "number".
    static const QRegularExpression english(u"\\b(expected|got|field|such|Record|element|must|unexpected|without|number)\\b"_s);
    // Mangling is checked first, so a message that is both mangled and English is reported as
    // mangled.
    if (message.contains(mojibake))
        return u"mangled letters"_s;
    const auto m = english.match(message);
    // Only the first English word found is named in the failure.
    if (m.hasMatch())
        return u"English word '%1'"_s.arg(m.captured(1));
    return {};
}

// A valid argument of each input kind; the refusal under test is put in one position.
QJsonValue acceptable(const ParamSpec &p)
{
    // An out position must receive null whatever its kind, which the "out value" row checks from
    // the refusing side.
    if (p.out)
        return QJsonValue::Null;
    switch (p.kind) {
    // An empty string is the filler for text, so the filler adds no letters that textFault could
    // object to.
    case Kind::String: return u""_s;
    case Kind::Int32:
    case Kind::Int64:
    // A single 0 serves all three numeric kinds; it has no fraction and lies within the range of
    // int32.
    case Kind::Double: return 0;
    case Kind::Boolean: return false;
    // Every kind not listed, records and callbacks among them, gets null as its filler.
    default: return QJsonValue::Null;
    }
}

} // namespace

// One server and one connection live for the whole run; the table rows and the catalogue loop send
// their bodies over that same open connection, one after another.
class TestErrorTexts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void errorPaths_data();
    void errorPaths();
    void everyParameterRefusal();

private:
    // Posts one raw JSON body to the "call" endpoint and hands back the reply as received.
    Connection::Reply call(const QByteArray &body);

    // Held by pointer because the server can only be built in initTestCase, once its settings have
    // been chosen.
    std::unique_ptr<AppServer> m_server;
    Connection m_connection;
};

// The server has to be started before the connection reads its port, and the connection has to be
// opened before any test slot runs.
void TestErrorTexts::initTestCase()
{
    ServerSettings settings;
    // Port 0 lets the server pick any free port; port() reports the port it actually chose once
    // start() has run.
    settings.port = 0;
    m_server = std::make_unique<AppServer>(settings, std::make_shared<TServerMethods1Skeleton>());
    m_server->start();
    m_connection.HostName = u"127.0.0.1"_s;
    m_connection.Port = m_server->port();
    m_connection.open();
}

void TestErrorTexts::cleanupTestCase()
{
    // The client side is closed first, before the server it is connected to stops.
    m_connection.close();
    m_server->stop();
}

Connection::Reply TestErrorTexts::call(const QByteArray &body)
{
    // The string_view only borrows body's bytes, which is enough because body outlives the
    // synchronous post call.
    return m_connection.post("call", std::string_view(body.constData(), size_t(body.size())));
}

void TestErrorTexts::errorPaths_data()
{
    // text only has to be contained in the message, so a row can pin one distinctive piece of a
    // longer text.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("text");

    // The record rows put their record in the first position, and tail then supplies the other
    // thirteen values and closes the array and the envelope.
    const QByteArray sepetEkle = R"({"command":"TServerMethods1.SepetEkle2","params":[)";
    const QByteArray tail = R"(,1,2,"b","s",1,18,10,0,0,0,0,0,0]})";
    // The record header names the class SepetEkle2 expects, so in the rows built on it only the
    // "fields" value varies; each of those rows adds the closing "}" itself.
    const QByteArray bilgi = R"({"type":"baglantiu.TSonucBilgisi","id":1,"fields":)";

    // "[1]" is valid JSON, but it is not an object, so the envelope itself is refused.
    QTest::newRow("envelope") << QByteArray("[1]") << 400 << u"EVexorProtocolError"_s << u"Geçersiz çağrı"_s;
    // The unknown name contains non-ASCII letters and is echoed back in the message, which also
    // checks that the name survives the round trip.
    QTest::newRow("unknown method") << QByteArray(R"({"command":"TServerMethods1.Yokİşlem","params":[]})") << 404
                                    << u"EVexorUnknownMethod"_s << u"Bilinmeyen sunucu yöntemi: TServerMethods1.Yokİşlem"_s;
    QTest::newRow("argument count") << QByteArray(R"({"command":"TServerMethods1.EchoString","params":[]})") << 400
                                    << u"EVexorParamError"_s << u"1 parametre bekleniyordu, 0 geldi"_s;
    QTest::newRow("out value") << QByteArray(R"({"command":"TServerMethods1.KurlariAl","params":[1,null]})") << 400
                               << u"EVexorParamError"_s << u"çıkış değeri için null bekleniyordu, sayı geldi"_s;
    QTest::newRow("string") << QByteArray(R"({"command":"TServerMethods1.EchoString","params":[true]})") << 400
                            << u"EVexorParamError"_s << u"metin bekleniyordu, boolean geldi"_s;
    QTest::newRow("int32 kind") << QByteArray(R"({"command":"TServerMethods1.KucukResimVer","params":["1"]})") << 400
                                << u"EVexorParamError"_s << u"int32 bekleniyordu, metin geldi"_s;
    // 1.5 is a number, but it has a fraction, so int32 refuses it and the message names the value.
    QTest::newRow("int32 fraction") << QByteArray(R"({"command":"TServerMethods1.KucukResimVer","params":[1.5]})") << 400
                                    << u"EVexorParamError"_s << u"int32 bekleniyordu, 1.5 geldi"_s;
    // Only position five holds a wrong value here, an array where a double belongs; the null in
    // the first position is the record.
    QTest::newRow("double") << sepetEkle + "null,1,2,\"b\",\"s\",[],18,10,0,0,0,0,0,0]}" << 400
                            << u"EVexorParamError"_s << u"double bekleniyordu, dizi geldi"_s;
    QTest::newRow("callback") << QByteArray(R"({"command":"TServerMethods1.MobilStokaraGeri","params":["a",null,0,0,{"x":1}]})")
                              << 400 << u"EVexorParamError"_s << u"{\"callback\": \"kimlik\"} bekleniyordu"_s;
    QTest::newRow("record kind") << sepetEkle + "\"kayıt\"" + tail << 400 << u"EVexorParamError"_s
                                 << u"kayıt nesnesi bekleniyordu, metin geldi"_s;
    QTest::newRow("record class") << sepetEkle + R"({"type":"mobilstokunit.TMobilStok","id":1,"fields":{}})" + tail << 400
                                  << u"EVexorParamError"_s << u"baglantiu.TSonucBilgisi bekleniyordu, mobilstokunit.TMobilStok geldi"_s;
    QTest::newRow("record without type") << sepetEkle + R"({"id":1,"fields":{}})" + tail << 400 << u"EVexorParamError"_s
                                         << u"Kayıt nesnesinde \"type\" yok"_s;
    QTest::newRow("record type unknown") << sepetEkle + R"({"type":"x.Çiçek","fields":{}})" + tail << 400
                                         << u"EVexorParamError"_s << u"Bilinmeyen kayıt türü \"x.Çiçek\""_s;
    QTest::newRow("record member") << sepetEkle + R"({"type":"baglantiu.TSonucBilgisi","fields":{},"ek":1})" + tail << 400
                                   << u"EVexorParamError"_s << u"beklenmeyen üye \"ek\""_s;
    QTest::newRow("record id") << sepetEkle + R"({"type":"baglantiu.TSonucBilgisi","id":-1,"fields":{}})" + tail << 400
                               << u"EVexorParamError"_s << u"\"id\" pozitif bir tam sayı olmalı, sayı -1 geldi"_s;
    QTest::newRow("record without fields") << sepetEkle + R"({"type":"baglantiu.TSonucBilgisi"})" + tail << 400
                                           << u"EVexorParamError"_s << u"baglantiu.TSonucBilgisi kaydında \"fields\" yok"_s;
    QTest::newRow("record reference") << sepetEkle + R"({"type":"baglantiu.TSonucBilgisi","ref":1})" + tail << 400
                                      << u"EVexorParamError"_s << u"başvuru nesneleri (\"ref\") desteklenmiyor"_s;
    QTest::newRow("no such field") << sepetEkle + bilgi + R"({"FEvil":1}})" + tail << 400 << u"EVexorParamError"_s
                                   << u"\"FEvil\" alanı: böyle bir alan yok"_s;
    QTest::newRow("field string") << sepetEkle + bilgi + R"({"FADI":5}})" + tail << 400 << u"EVexorParamError"_s
                                  << u"\"FADI\" alanı: metin bekleniyordu, sayı 5 geldi"_s;
    QTest::newRow("field int32") << sepetEkle + bilgi + R"({"FCARINO":1.5}})" + tail << 400 << u"EVexorParamError"_s
                                 << u"32 bitlik tam sayı bekleniyordu, sayı 1.5 geldi"_s;
    // 3e9 is above the int32 maximum of 2147483647; only the end of the message is pinned, and
    // that leaves the spelling of the number open.
    QTest::newRow("field int32 range") << sepetEkle + bilgi + R"({"FCARINO":3e9}})" + tail << 400 << u"EVexorParamError"_s
                                       << u"geldi (aralık dışında)"_s;
    QTest::newRow("field boolean") << sepetEkle + bilgi + R"({"FVarmi":"evet"}})" + tail << 400 << u"EVexorParamError"_s
                                   << u"true ya da false bekleniyordu, metin geldi"_s;
    QTest::newRow("fields not object") << sepetEkle + bilgi + "[]}" + tail << 400 << u"EVexorParamError"_s
                                       << u"\"fields\" bir nesne olmalı, dizi geldi"_s;
    // A well-formed call that passes every check still fails, with 501 and its own class rather
    // than 400.
    QTest::newRow("not available") << QByteArray(R"({"command":"TServerMethods1.EchoString","params":["ğüşıöç"]})")
                                   << 501 << u"EVexorNotAvailable"_s << u"TServerMethods1.EchoString bu sunucuda henüz kullanılamıyor"_s;
}

void TestErrorTexts::errorPaths()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, className);
    QFETCH(QString, text);

    const ErrorReply r = readError(call(body));
    // The problem is checked first, so that an unusable reply fails with its reason and not
    // through an empty class or message.
    QVERIFY2(r.problem.isEmpty(), qPrintable(r.problem));
    QCOMPARE(r.status, status);
    QCOMPARE(r.className, className);
    QVERIFY2(r.message.contains(text), qPrintable(r.message));
    const QString fault = textFault(r.message);
    QVERIFY2(fault.isEmpty(), qPrintable(fault + u": "_s + r.message));
}

// Every position of every method refused once with a value of the wrong kind: whichever
// helper reads it, the text names the parameter in Turkish.
void TestErrorTexts::everyParameterRefusal()
{
    // Counted so that the final check can catch a catalogue with no parameters at all, where the
    // loop would otherwise pass without testing anything.
    int refusals = 0;
    for (const MethodSpec &method : catalogue()) {
        for (size_t position = 0; position < method.params.size(); ++position) {
            const ParamSpec &p = method.params[position];
            // A full array of acceptable values is built first, so that the single swapped
            // position is the only thing that can be refused.
            QJsonArray params;
            for (const ParamSpec &other : method.params)
                params.append(acceptable(other));
            // An array is no value any parameter takes; an out position wants null.
            params[qsizetype(position)] = QJsonArray{1};
            const QJsonObject envelope{{"command"_L1, method.commandText()}, {"params"_L1, params}};
            const ErrorReply r = readError(call(QJsonDocument(envelope).toJson(QJsonDocument::Compact)));
            // Each failure is labelled with the command and the parameter name, so a failing
            // method can be found in the output.
            const QString where = method.commandText() + u" "_s + QString::fromUtf8(p.name.data(), qsizetype(p.name.size()));
            QVERIFY2(r.problem.isEmpty(), qPrintable(where + u": "_s + r.problem));
            QCOMPARE(r.status, 400);
            // Positions are counted from zero, so the first parameter, named p, must appear as "0.
            // konumdaki 'p' parametresi".
            QVERIFY2(r.message.contains(u"%1. konumdaki '%2' parametresi"_s.arg(position).arg(QString::fromUtf8(p.name.data(), qsizetype(p.name.size())))),
                     qPrintable(where + u": "_s + r.message));
            const QString fault = textFault(r.message);
            QVERIFY2(fault.isEmpty(), qPrintable(where + u": "_s + fault + u": "_s + r.message));
            ++refusals;
        }
    }
    QVERIFY(refusals > 0);
}

QTEST_GUILESS_MAIN(TestErrorTexts)
#include "tst_errortexts.moc"
