/*
 * Works out the amounts of an order line and the price of a stock item for an account from a list
 * or campaign price, a VAT rate and a set of discount rates. stockPrice does exact integer
 * arithmetic in kuruş when every input has at most two decimals, and falls back to doubles rounded
 * to two places otherwise. PreparedDiscounts does the per-account work once (effective rates,
 * hundredths, combined rate, text), so it is not repeated for each stock row. loadAccountPricing
 * reads an account's campaign flag and discount rows; forBrand falls back to the general discounts
 * when a brand has none of its own.
 */
#include "pricing.h"

#include "database.h"

#include "common/formats.h"
#include "common/satirhesabi.h"

#include <QLocale>

#include <cmath>
#include <optional>

namespace vexor {

namespace {

double round2(double value)
{
    return roundHalfAwayFromZero(value, 2);
}

double effectiveRate(double rate)
{
    return gecerliIndirimOrani(rate);
}

// `value` in whole hundredths when it has at most two decimals (as the double nearest to
// them: 12.34 is 1234, 2.675 is not exact).
std::optional<qint64> hundredthsOf(double value)
{
    // The bound keeps value * 100 below 2^53, where a double still holds every whole number
    // exactly.
    if (!std::isfinite(value) || std::fabs(value) > 1e13)
        return std::nullopt;
    const qint64 h = std::llround(value * 100);
    // The hundredths are divided back and must equal the value. 12.34 gives 1234 and passes; 2.675
    // fails, so the caller takes the double path.
    if (double(h) / 100 != value)
        return std::nullopt;
    return h;
}

// numerator / denominator (denominator > 0) rounded to a whole number, halves away from zero.
qint64 divideRounded(__int128 numerator, __int128 denominator)
{
    const bool negative = numerator < 0;
    const __int128 magnitude = negative ? -numerator : numerator;
    // This is floor(m/d + 1/2) in integers. For example, 5/2 gives (10+2)/4 = 3, and -5/2 gives
    // -3.
    const __int128 q = (2 * magnitude + denominator) / (2 * denominator);
    return qint64(negative ? -q : q);
}

double kurusToDouble(qint64 kurus)
{
    return double(kurus) / 100;
}

QString rateText(double rate)
{
    // A rate of 12.5 becomes "12.50", then "12.5", then "12,5"; a rate of 10 becomes "10." and
    // then "10".
    QString text = QLocale::c().toString(round2(rate), 'f', 2);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    text.replace(QLatin1Char('.'), QLatin1Char(','));
    return text;
}

} // namespace

bool Discounts::any() const
{
    for (double r : rates) {
        if (effectiveRate(r) > 0)
            return true;
    }
    return false;
}

double applyDiscounts(double amount, const Discounts &discounts)
{
    return ardisikIndirimUygula(amount, discounts.rates);
}

double combinedRate(const Discounts &discounts)
{
    return round2(100 - applyDiscounts(100, discounts));
}

QString discountText(const Discounts &discounts, bool campaign)
{
    if (campaign)
        return QStringLiteral("NET");
    QStringList parts;
    for (double r : discounts.rates) {
        const double rate = effectiveRate(r);
        if (rate > 0)
            parts << rateText(rate);
    }
    // Rates of 10 and 5 give "10+5"; with no positive rate the text is "0".
    return parts.isEmpty() ? QStringLiteral("0") : parts.join(QLatin1Char('+'));
}

LineAmounts lineAmounts(double quantity, double unitPrice, const Discounts &discounts, double vatRate)
{
    LineAmounts a;
    // Each step rounds from the step before, so discount + net always equals amount and net + vat
    // always equals total. A quantity of zero gives a net unit price of 0 instead of dividing by
    // zero.
    a.amount = round2(quantity * unitPrice);
    a.net = round2(applyDiscounts(a.amount, discounts));
    a.discount = round2(a.amount - a.net);
    a.vat = round2(a.net * vatRate / 100);
    a.total = round2(a.net + a.vat);
    a.netUnitPrice = quantity != 0 ? round2(a.net / quantity) : 0;
    return a;
}

PreparedDiscounts::PreparedDiscounts(const Discounts &accountDiscounts)
{
    // Once any effective rate has more than two decimals, exact is false and stays false; that
    // rate's hundredths entry is then 0.
    for (size_t i = 0; i < applied.rates.size(); ++i) {
        applied.rates[i] = effectiveRate(accountDiscounts.rates[i]);
        const auto h = hundredthsOf(applied.rates[i]);
        exact = exact && h.has_value();
        hundredths[i] = h.value_or(0);
    }
    combinedRate = vexor::combinedRate(applied);
    text = discountText(applied);
}

StockPrice stockPrice(double listPrice, double campaignPrice, bool onCampaign, double vatRate,
                      const PreparedDiscounts &accountDiscounts)
{
    // A campaign price takes no account discounts, so it uses this default-made set.
    static const PreparedDiscounts none;
    StockPrice p;
    p.campaign = onCampaign && campaignPrice > 0;
    const PreparedDiscounts &d = p.campaign ? none : accountDiscounts;
    p.discounts = d.applied;
    p.combinedRate = d.combinedRate;
    p.discountText = p.campaign ? discountText(d.applied, true) : d.text;

    const auto list = hundredthsOf(listPrice);
    // Outside a campaign this is 0, so it never blocks the exact path.
    const auto campaign = p.campaign ? hundredthsOf(campaignPrice) : std::optional<qint64>(0);
    const auto vat = hundredthsOf(vatRate);
    if (list && campaign && vat && d.exact) {
        // Kuruş: the net price is price x (10000 - rate) / 10000 for each rate, rounded once.
        const qint64 price = p.campaign ? *campaign : *list;
        __int128 numerator = price;
        __int128 denominator = 1;
        // For 10000 kuruş with rates 1000 and 500, this gives 10000*9000*9500 / 10000² = 8550,
        // i.e. 85.50, rounded once at the end. __int128 holds the growing product.
        for (qint64 rate : d.hundredths) {
            if (rate > 0) {
                numerator *= 10000 - rate;
                denominator *= 10000;
            }
        }
        const qint64 net = divideRounded(numerator, denominator);
        p.listPrice = kurusToDouble(*list);
        p.campaignPrice = kurusToDouble(*campaign);
        p.price = kurusToDouble(price);
        p.netPrice = kurusToDouble(net);
        // With 20% VAT, 8550 * 12000 / 10000 gives 10260, i.e. 102.60.
        p.vatIncluded = kurusToDouble(divideRounded(__int128(net) * (10000 + *vat), 10000));
        return p;
    }
    p.listPrice = round2(listPrice);
    p.campaignPrice = p.campaign ? round2(campaignPrice) : 0;
    p.price = p.campaign ? p.campaignPrice : p.listPrice;
    p.netPrice = round2(applyDiscounts(p.price, p.discounts));
    p.vatIncluded = round2(p.netPrice * (1 + vatRate / 100));
    return p;
}

StockPrice stockPrice(double listPrice, double campaignPrice, bool onCampaign, double vatRate,
                      const Discounts &accountDiscounts)
{
    return stockPrice(listPrice, campaignPrice, onCampaign, vatRate, PreparedDiscounts(accountDiscounts));
}

const Discounts &AccountPricing::forBrand(int brandId) const
{
    const auto it = byBrand.find(brandId);
    return it != byBrand.end() ? it->second : general;
}

AccountPricing loadAccountPricing(Database &db, int accountId)
{
    AccountPricing pricing;
    // A non-positive id, or an id with no account row, returns the default pricing without setting
    // accountId.
    if (accountId <= 0)
        return pricing;
    const auto campaigns = db.scalar(QStringLiteral("SELECT campaigns FROM accounts WHERE id = ?"), {accountId});
    if (!campaigns)
        return pricing;
    pricing.accountId = accountId;
    pricing.campaigns = campaigns->toInt() != 0;
    CachedStatement statement = db.cached(QStringLiteral("SELECT brand_id, ind1, ind2, ind3, ind4 FROM account_discounts WHERE account_id = ?"));
    QSqlQuery &q = statement.run({accountId});
    while (q.next()) {
        Discounts d;
        // Columns 1 to 4 hold the rates. When several rows share a brand, or several have a NULL
        // brand, the last row read wins.
        for (int i = 0; i < 4; ++i)
            d.rates[size_t(i)] = q.value(i + 1).toDouble();
        if (q.value(0).isNull())
            pricing.general = d;
        else
            pricing.byBrand[q.value(0).toInt()] = d;
    }
    return pricing;
}

} // namespace vexor
