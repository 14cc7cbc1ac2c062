/*
 * Defines the field tables of this unit's eight record types through VEXOR_DEFINE_FIELD_TABLE,
 * adds each type to a RecordRegistry, and turns a text of hexadecimal digits into bytes.
 * HexAkisaCevir reads two digits per byte, high digit first, and throws ProtocolError on the first
 * character that is not an ASCII hex digit, naming its code point and its position.
 */
#include "mobilstokunit.h"

using namespace Qt::StringLiterals;

namespace vexor {

VEXOR_DEFINE_FIELD_TABLE(TMobilCariBilgisi, VEXOR_TMOBILCARIBILGISI_FIELDS)
VEXOR_DEFINE_FIELD_TABLE(TAcilisEkran, VEXOR_TACILISEKRAN_FIELDS)
VEXOR_DEFINE_FIELD_TABLE(TAcilisEkranlariki, VEXOR_TACILISEKRANLARIKI_FIELDS)
VEXOR_DEFINE_FIELD_TABLE(TMobilStok, VEXOR_TMOBILSTOK_FIELDS)
VEXOR_DEFINE_FIELD_TABLE(TMobilSepet, VEXOR_TMOBILSEPET_FIELDS)
VEXOR_DEFINE_FIELD_TABLE(TAcilisEkranlar, VEXOR_TACILISEKRANLAR_FIELDS)
VEXOR_DEFINE_FIELD_TABLE(TMobilStoklar, VEXOR_TMOBILSTOKLAR_FIELDS)
VEXOR_DEFINE_FIELD_TABLE(TMobilSepetler, VEXOR_TMOBILSEPETLER_FIELDS)

void registerMobilstokunitRecords(RecordRegistry &registry)
{
    registry.add<TMobilCariBilgisi>();
    registry.add<TAcilisEkran>();
    registry.add<TAcilisEkranlariki>();
    registry.add<TMobilStok>();
    registry.add<TMobilSepet>();
    registry.add<TAcilisEkranlar>();
    registry.add<TMobilStoklar>();
    registry.add<TMobilSepetler>();
}

namespace {

// Only ASCII digits count: QChar::isDigit would also take Arabic-Indic and full-width digits.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // -1 marks every other character, spaces and separators included, so the caller refuses the
    // whole text.
    return -1;
}

} // namespace

QByteArray HexAkisaCevir(const QString &hex)
{
    QByteArray bytes;
    // An odd count still ends in a byte of its own: 5 digits give 3 bytes.
    bytes.reserve((hex.size() + 1) / 2);
    int pending = -1; // high digit waiting for its partner
    for (qsizetype i = 0; i < hex.size(); ++i) {
        const int digit = hexDigit(hex.at(i));
        if (digit < 0) {
            // The code point is shown as four upper-case hex digits padded with zeros, and the
            // position counts from zero.
            throw ProtocolError(
                u"Resim metni onaltılık değil: %2. konumda U+%1 karakteri"_s
                    .arg(QString::number(hex.at(i).unicode(), 16).toUpper().rightJustified(4, u'0'))
                    .arg(i));
        }
        if (pending < 0) {
            pending = digit;
        } else {
            // The pending digit becomes the high half: "4a" gives 4 << 4 | 10 = 0x4A.
            bytes.append(char(pending << 4 | digit));
            pending = -1;
        }
    }
    // A lone last digit is kept unshifted as its own byte: "abc" gives 0xAB, then 0x0C.
    if (pending >= 0)
        bytes.append(char(pending));
    return bytes;
}

} // namespace vexor
