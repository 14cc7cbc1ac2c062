#include "jsonwriter.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <stdexcept>

namespace vexor {

JsonWriter::JsonWriter(std::string *out)
    : m_out(out ? out : &m_own)
{
}

std::string JsonWriter::take()
{
    std::string result = std::move(*m_out);
    m_out->clear();
    m_hasElement.clear();
    m_afterKey = false;
    return result;
}

void JsonWriter::separate()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    if (!m_hasElement.empty()) {
        if (m_hasElement.back())
            m_out->push_back(',');
        m_hasElement.back() = true;
    }
}

void JsonWriter::beginObject()
{
    separate();
    m_out->push_back('{');
    m_hasElement.push_back(false);
}

void JsonWriter::endObject()
{
    m_out->push_back('}');
    m_hasElement.pop_back();
}

void JsonWriter::beginArray()
{
    separate();
    m_out->push_back('[');
    m_hasElement.push_back(false);
}

void JsonWriter::endArray()
{
    m_out->push_back(']');
    m_hasElement.pop_back();
}

void JsonWriter::key(std::string_view name)
{
    separate();
    appendEscaped(*m_out, name);
    m_out->push_back(':');
    m_afterKey = true;
}

void JsonWriter::value(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    value(std::string_view(utf8.constData(), size_t(utf8.size())));
}

void JsonWriter::value(std::string_view utf8)
{
    separate();
    appendEscaped(*m_out, utf8);
}

void JsonWriter::value(std::int64_t number)
{
    separate();
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, number);
    m_out->append(buf, res.ptr);
}

void JsonWriter::value(double number)
{
    separate();
    appendDouble(*m_out, number);
}

void JsonWriter::value(bool flag)
{
    separate();
    m_out->append(flag ? "true" : "false");
}

void JsonWriter::null()
{
    separate();
    m_out->append("null");
}

void JsonWriter::raw(std::string_view json)
{
    separate();
    m_out->append(json);
}

namespace {

int digitCount(std::uint64_t n)
{
    int count = 1;
    while (n >= 10) {
        n /= 10;
        ++count;
    }
    return count;
}

// Amounts, rates and quantities are mostly whole, or whole hundredths or thousandths, of
// moderate size. Such a number is written from its integer digits here, as the exact text
// std::to_chars would give: for the double nearest to k / 10^d with at most 15 digits those
// digits are the shortest that read back to it (no other decimal of as few digits lies that
// close), and to_chars writes them in plain form unless the exponent form is shorter, a tie
// going to the plain form. Returns false, writing nothing, for any other number.
bool appendShortDecimal(std::string &out, double number)
{
    const double magnitude = std::fabs(number);
    if (number == 0 || !(magnitude < 1e12))
        return false;
    static constexpr double kScale[] = {1, 100, 1000};
    static constexpr int kPlaces[] = {0, 2, 3};
    for (int i = 0; i < 3; ++i) {
        const double k = std::nearbyint(magnitude * kScale[i]);
        if (k / kScale[i] != magnitude)
            continue;
        const auto whole = std::uint64_t(k);
        const auto unit = std::uint64_t(kScale[i]);
        const std::uint64_t integerPart = whole / unit;
        std::uint64_t fraction = whole % unit;
        int places = kPlaces[i];
        while (places > 0 && fraction % 10 == 0) {
            fraction /= 10;
            --places;
        }
        // The significant digits: those of `whole` without its trailing zeros.
        std::uint64_t significant = whole;
        while (significant % 10 == 0)
            significant /= 10;
        const int digits = digitCount(significant);
        const int exponent = integerPart > 0 ? digitCount(integerPart) - 1 : digitCount(whole) - kPlaces[i] - 1;
        const int exponentDigits = std::max(2, digitCount(std::uint64_t(std::abs(exponent))));
        const int scientificLength = (digits > 1 ? digits + 1 : 1) + 2 + exponentDigits;
        const int plainLength = digitCount(integerPart) + (places > 0 ? places + 1 : 0);
        if (plainLength > scientificLength)
            return false;
        char buf[40];
        char *p = buf;
        if (number < 0)
            *p++ = '-';
        p = std::to_chars(p, buf + sizeof buf, integerPart).ptr;
        if (places > 0) {
            *p++ = '.';
            char *end = p + places;
            for (char *q = end; q != p; fraction /= 10)
                *--q = char('0' + fraction % 10);
            p = end;
        }
        out.append(buf, p);
        return true;
    }
    return false;
}

} // namespace

void JsonWriter::appendDouble(std::string &out, double number)
{
    if (!std::isfinite(number))
        throw std::invalid_argument("JSON cannot carry NaN or infinity");
    if (appendShortDecimal(out, number))
        return;
    char buf[32];
    // Shortest text that reads back to the same double; integral values stay integral.
    auto res = std::to_chars(buf, buf + sizeof buf, number);
    out.append(buf, res.ptr);
}

namespace {

// True when one of the eight bytes is a control character, '"' or '\\': the bytes a JSON
// string cannot carry as they are. Each test is exact for "any byte of the word".
bool needsEscaping(std::uint64_t word)
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    auto hasZero = [](std::uint64_t v) { return ((v - ones) & ~v & highs) != 0; };
    const bool control = ((word - ones * 0x20) & ~word & highs) != 0;
    return control || hasZero(word ^ (ones * '"')) || hasZero(word ^ (ones * '\\'));
}

} // namespace

void JsonWriter::appendEscaped(std::string &out, std::string_view utf8)
{
    static const char hex[] = "0123456789abcdef";
    out.push_back('"');
    size_t start = 0;
    // Texts seldom hold anything to escape: runs of eight plain bytes are passed over at once.
    size_t i = 0;
    for (; i + 8 <= utf8.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, utf8.data() + i, 8);
        if (needsEscaping(word))
            break;
    }
    for (; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        out.append(utf8.data() + start, i - start);
        start = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\n': out.append("\\n"); break;
        case '\r': out.append("\\r"); break;
        case '\t': out.append("\\t"); break;
        case '\b': out.append("\\b"); break;
        case '\f': out.append("\\f"); break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xf]);
        }
    }
    out.append(utf8.data() + start, utf8.size() - start);
    out.push_back('"');
}

} // namespace vexor
