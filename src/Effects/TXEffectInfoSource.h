#pragma once

#include "Foundation/QVPlistValue.h"

#include <QString>

#include <optional>

// Where a transform keeps its settings: the effect group that owns it. Reads never fail; a
// missing or wrongly typed value reads as 0, false or nothing. Writes announce only real changes.
class TXEffectInfoSource
{
public:
    virtual ~TXEffectInfoSource() = default;

    virtual bool boolForKey(const QString &key) const = 0;
    virtual qint64 integerForKey(const QString &key) const = 0;
    virtual float floatForKey(const QString &key) const = 0;
    virtual QVPlistValue objectForKey(const QString &key) const = 0;  // a none value when absent
    virtual std::optional<QVPlistArray> arrayForKey(const QString &key) const = 0;
    virtual std::optional<QString> stringForKey(const QString &key) const = 0;

    virtual void setBool(bool value, const QString &key) = 0;
    virtual void setInteger(qint64 value, const QString &key) = 0;
    virtual void setFloat(float value, const QString &key) = 0;
    virtual void setObject(const QVPlistValue &value, const QString &key) = 0;
    virtual void removeObjectForKey(const QString &key) = 0;
};
