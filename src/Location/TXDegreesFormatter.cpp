/*
 * Turns degrees into short text and back in the user's locale. stringFromNumber rounds to the set
 * digits, strips trailing zeros and adds the suffix; numberFromString takes the suffix off and
 * checks the range, which the writing side does not.
 */
#include "Location/TXDegreesFormatter.h"

#include <cmath>

TXDegreesFormatter::TXDegreesFormatter(double minimum, double maximum, int fractionDigits)
    : m_minimum(minimum)
    , m_maximum(maximum)
    , m_fractionDigits(fractionDigits)
{
    m_locale.setNumberOptions(QLocale::OmitGroupSeparator);
}

QString TXDegreesFormatter::stringFromNumber(double value) const
{
    QString text = m_locale.toString(value, 'f', m_fractionDigits);
    // Trailing zeros say nothing: "48.8566°", "2°".
    const QString decimal = m_locale.decimalPoint();
    // Without a decimal separator the zeros count: with no fraction digits, 180 would shrink to
    // 18.
    if (text.contains(decimal)) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(decimal))
            text.chop(decimal.size());
    }
    // With four digits, -0.00001 is written as -0.0000, which the stripping leaves as -0.
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    return text + m_suffix;
}

std::optional<double> TXDegreesFormatter::numberFromString(const QString &text) const
{
    QString number = text.trimmed();
    if (!m_suffix.isEmpty() && number.endsWith(m_suffix))
        number.chop(m_suffix.size());
    number = number.trimmed();
    // A minus sign typed as the Unicode minus or a dash reads as minus.
    number.replace(QChar(0x2212), QLatin1Char('-'));
    bool ok = false;
    double value = m_locale.toDouble(number, &ok);
    if (!ok)
        value = QLocale::c().toDouble(number, &ok);
    // NaN would pass both range comparisons, so it needs the finiteness test.
    if (!ok || !std::isfinite(value) || value < m_minimum || value > m_maximum)
        return std::nullopt;
    return value;
}
