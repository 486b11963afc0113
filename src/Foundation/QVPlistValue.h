#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>
#include <variant>

class QVPlistValue;
using QVPlistArray = QList<QVPlistValue>;
using QVPlistDictionary = QMap<QString, QVPlistValue>;

// One property-list value: bool, 64-bit integer, real, string, date (seconds from 2001), data,
// array or dictionary; or none. Copies are cheap: containers are shared and immutable.
class QVPlistValue
{
public:
    enum class Type { None, Bool, Integer, Real, String, Date, Data, Array, Dictionary };

    QVPlistValue() = default;
    QVPlistValue(bool value) : m_value(value) {}
    QVPlistValue(int value) : m_value(static_cast<qint64>(value)) {}
    QVPlistValue(unsigned int value) : m_value(static_cast<qint64>(value)) {}
    QVPlistValue(qint64 value) : m_value(value) {}
    QVPlistValue(long value) : m_value(static_cast<qint64>(value)) {}
    QVPlistValue(float value) : m_value(static_cast<double>(value)) {}
    QVPlistValue(double value) : m_value(value) {}
    QVPlistValue(const QString &value) : m_value(value) {}
    QVPlistValue(const char *value) : m_value(QString::fromUtf8(value)) {}
    QVPlistValue(const QByteArray &value) : m_value(value) {}
    QVPlistValue(const QVPlistArray &value);
    QVPlistValue(const QVPlistDictionary &value);
    static QVPlistValue fromDate(double secondsSinceReferenceDate);

    Type type() const;
    bool isNone() const { return type() == Type::None; }
    bool isNumber() const;  // bool, integer or real
    bool isString() const { return type() == Type::String; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }

    // Numeric reads take any number and give the fallback for anything else.
    bool toBool(bool fallback = false) const;
    qint64 toInteger(qint64 fallback = 0) const;
    double toReal(double fallback = 0.0) const;
    float toFloat(float fallback = 0.0f) const;
    QString toString() const;        // empty unless a string
    double toDate() const;           // 0 unless a date
    QByteArray toData() const;       // empty unless data
    const QVPlistArray &toArray() const;            // empty unless an array
    const QVPlistDictionary &toDictionary() const;  // empty unless a dictionary

    // Value equality: numbers by numeric value, strings by content, containers element by element.
    bool operator==(const QVPlistValue &other) const;
    bool operator!=(const QVPlistValue &other) const { return !(*this == other); }

    // Property-list documents. Reading takes XML or binary; writing gives XML.
    static std::optional<QVPlistValue> fromPlistData(const QByteArray &data, QString *error = nullptr);
    QByteArray toXMLPlistData() const;
    QByteArray toBinaryPlistData() const;

    QString debugDescription() const;

private:
    struct DateValue { double seconds; };
    using Storage = std::variant<std::monostate, bool, qint64, double, QString, DateValue, QByteArray,
                                 std::shared_ptr<const QVPlistArray>, std::shared_ptr<const QVPlistDictionary>>;
    Storage m_value;
};
