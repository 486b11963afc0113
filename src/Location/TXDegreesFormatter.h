#pragma once

#include <QLocale>
#include <QString>

#include <optional>

// Degrees with the sign "°" after positive and negative numbers alike, in the user's locale
// (the C locale's "." is read too), within a range.
class TXDegreesFormatter
{
public:
    TXDegreesFormatter(double minimum, double maximum, int fractionDigits = 4);

    QString positiveSuffix() const { return m_suffix; }
    QString negativeSuffix() const { return m_suffix; }
    void setPositiveSuffix(const QString &suffix) { m_suffix = suffix; }
    void setNegativeSuffix(const QString &suffix) { m_suffix = suffix; }

    QString stringFromNumber(double value) const;
    // nullopt for text that is no number in range.
    std::optional<double> numberFromString(const QString &text) const;

private:
    double m_minimum;
    double m_maximum;
    int m_fractionDigits;
    QString m_suffix;
    QLocale m_locale;
};
