#include "Updates/QVVersionComparator.h"

#include <QList>

namespace {

enum class PartType { Number, Text, Separator };

struct Part
{
    PartType type;
    QString text;
};

PartType typeOf(QChar c)
{
    if (c.isDigit())
        return PartType::Number;
    if (c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('+') || c.isSpace())
        return PartType::Separator;
    return PartType::Text;
}

// Runs of digits, runs of letters, and every separator on its own.
QList<Part> split(const QString &version)
{
    QList<Part> parts;
    for (const QChar c : version) {
        const PartType type = typeOf(c);
        if (!parts.isEmpty() && parts.last().type == type && type != PartType::Separator)
            parts.last().text += c;
        else
            parts.append({type, QString(c)});
    }
    return parts;
}

int compareNumbers(QString a, QString b)
{
    // Any length: leading zeros out, then longer is larger, then digit by digit.
    while (a.size() > 1 && a.front() == QLatin1Char('0'))
        a.remove(0, 1);
    while (b.size() > 1 && b.front() == QLatin1Char('0'))
        b.remove(0, 1);
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

} // namespace

int QVCompareVersions(const QString &a, const QString &b)
{
    const QList<Part> left = split(a.trimmed());
    const QList<Part> right = split(b.trimmed());
    const qsizetype common = std::min(left.size(), right.size());
    for (qsizetype i = 0; i < common; ++i) {
        const Part &l = left.at(i);
        const Part &r = right.at(i);
        if (l.type == r.type) {
            int order = 0;
            if (l.type == PartType::Number)
                order = compareNumbers(l.text, r.text);
            else if (l.type == PartType::Text)
                order = l.text.compare(r.text, Qt::CaseInsensitive);
            if (order != 0)
                return order < 0 ? -1 : 1;
            continue;
        }
        // 1.0.1 vs 1.0b1: more numbers is newer, a letter part is a pre-release.
        if (l.type == PartType::Text)
            return -1;
        if (r.type == PartType::Text)
            return 1;
        // A number against a separator: 1.0 vs 1..0; the number reads as the newer.
        return l.type == PartType::Number ? 1 : -1;
    }
    if (left.size() == right.size())
        return 0;
    // The longer one decides by what it goes on with: a letter part makes it older.
    const bool leftLonger = left.size() > right.size();
    const QList<Part> &longer = leftLonger ? left : right;
    qsizetype next = common;
    while (next < longer.size() && longer.at(next).type == PartType::Separator)
        ++next;
    const bool preRelease = next < longer.size() && longer.at(next).type == PartType::Text;
    // Only separators and zeros left: 1.0 and 1.0.0 are the same version.
    bool onlyZeros = true;
    for (qsizetype i = next; i < longer.size() && onlyZeros; ++i) {
        const Part &part = longer.at(i);
        onlyZeros = part.type == PartType::Separator ||
                    (part.type == PartType::Number && compareNumbers(part.text, QStringLiteral("0")) == 0);
    }
    if (onlyZeros)
        return 0;
    const int longerIsNewer = preRelease ? -1 : 1;
    return leftLonger ? longerIsNewer : -longerIsNewer;
}
