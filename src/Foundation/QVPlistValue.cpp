/*
 * Turns property-list documents into a tree of immutable values and back, with libplist doing the
 * parsing and writing. Reading measures the nesting of binary input, lets libplist build its
 * nodes, copies them with fromNode() and frees them. Writing goes the other way: toNode() builds a
 * node tree, libplist serializes it, and both the tree and its buffer are freed after the bytes
 * are copied. The typed reads do not fail on a value of another type but give a fallback or
 * something empty.
 */
#include "Foundation/QVPlistValue.h"

#include <plist/plist.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Gives toArray() something to refer to when the value holds no array; a static object outlives
// every caller's use of the reference.
const QVPlistArray &emptyArray()
{
    static const QVPlistArray empty;
    return empty;
}

const QVPlistDictionary &emptyDictionary()
{
    static const QVPlistDictionary empty;
    return empty;
}

// Deep enough for any settings or effect document; deeper input is treated as damaged so that a
// hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Copies a node and everything below it. A single node that cannot be read makes the whole
// document fail, because each level passes the empty result up. The root has depth 0, so nodes at
// depth 64 are still read and those at 65 are refused.
std::optional<QVPlistValue> fromNode(plist_t node, int depth)
{
    if (!node || depth > kMaxDepth)
        return std::nullopt;
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return QVPlistValue(value != 0);
    }
    case PLIST_UINT: {
        uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // The cast keeps the 64 bits, so 18446744073709551615 is read as -1; toNode() casts the
        // other way and writes the same bits back.
        return QVPlistValue(static_cast<qint64>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return QVPlistValue(value);
    }
    case PLIST_STRING: {
        // libplist's own reader ends the program (an assertion) on a string with a zero byte
        // inside, which a damaged file can hold; such a string is refused here first.
        uint64_t length = 0;
        const char *value = plist_get_string_ptr(node, &length);
        // For the four bytes a, b, 0, c the length is 4 while strlen stops at 2, so the two
        // differ.
        if (!value || std::strlen(value) != length)
            return std::nullopt;
        return QVPlistValue(QString::fromUtf8(value, static_cast<qsizetype>(length)));
    }
    case PLIST_KEY: {
        char *value = nullptr;
        // Unlike the borrowed pointer of plist_get_string_ptr above, this is an allocated copy
        // that has to be freed here; the same goes for the bytes of a data node.
        plist_get_key_val(node, &value);
        QVPlistValue result(QString::fromUtf8(value ? value : ""));
        free(value);
        return result;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        return QVPlistValue::fromDate(static_cast<double>(sec) + static_cast<double>(usec) / 1e6);
    }
    case PLIST_DATA: {
        char *bytes = nullptr;
        uint64_t length = 0;
        plist_get_data_val(node, &bytes, &length);
        QVPlistValue result(QByteArray(bytes ? bytes : "", static_cast<qsizetype>(length)));
        free(bytes);
        return result;
    }
    case PLIST_ARRAY: {
        QVPlistArray array;
        const uint32_t count = plist_array_get_size(node);
        array.reserve(count);
        for (uint32_t i = 0; i < count; ++i) {
            // The item still belongs to the array node, so it is not freed here; plist_free on the
            // root releases it.
            auto element = fromNode(plist_array_get_item(node, i), depth + 1);
            if (!element)
                return std::nullopt;
            array.append(*element);
        }
        return QVPlistValue(array);
    }
    case PLIST_DICT: {
        QVPlistDictionary dictionary;
        plist_dict_iter it = nullptr;
        plist_dict_new_iter(node, &it);
        for (;;) {
            char *key = nullptr;
            plist_t item = nullptr;
            plist_dict_next_item(node, it, &key, &item);
            // A null item marks the end of the dictionary. The iterator and each key are allocated
            // for the caller, so every way out of this loop has to free both.
            if (!item) {
                free(key);
                break;
            }
            auto element = fromNode(item, depth + 1);
            if (!element) {
                free(key);
                free(it);
                return std::nullopt;
            }
            // insert() replaces an existing entry, so the later of two equal keys wins. The map
            // sorts by key, so the order in the file is not kept.
            dictionary.insert(QString::fromUtf8(key ? key : ""), *element);
            free(key);
        }
        free(it);
        return QVPlistValue(dictionary);
    }
    // Other node types, such as a UID, have no counterpart in QVPlistValue and make the document
    // unreadable rather than being skipped.
    default:
        return std::nullopt;
    }
}

// libplist's binary reader recurses once per level of nesting, before fromNode's limit can
// apply, and a document of well under a megabyte nests deeply enough to overflow the stack inside
// it. So the nesting is measured on the raw bytes first, without recursion beyond the limit. (Its
// XML reader keeps its own stack.)

// A big-endian unsigned number of 1 to 8 bytes.
quint64 bigEndian(const uchar *bytes, int size)
{
    // The first byte is the most significant: the bytes 01 02 give 1 * 256 + 2 = 258.
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The objects of a binary property list as libplist walks them: from the top object through the
// references of arrays, sets and dictionaries (keys included).
class BinaryNesting
{
public:
    // False when the trailer does not describe a readable object table.
    bool read(const QByteArray &data)
    {
        // Only the pointer is kept, so the data has to stay alive and unchanged until
        // withinLimit() has returned.
        m_bytes = reinterpret_cast<const uchar *>(data.constData());
        const auto size = static_cast<quint64>(data.size());
        // The 8-byte header and the 32-byte trailer are the least there can be; without this check
        // the unsigned subtractions of 32 below would wrap around.
        if (size < 8 + 32)
            return false;
        const uchar *trailer = m_bytes + size - 32;
        m_offsetSize = trailer[6];
        m_refSize = trailer[7];
        m_objectCount = bigEndian(trailer + 8, 8);
        m_top = bigEndian(trailer + 16, 8);
        m_offsetTable = bigEndian(trailer + 24, 8);
        // The order matters: the table's offset is checked against size - 32 before the last term
        // subtracts it. That term divides instead of multiplying, so a huge count cannot overflow.
        // With 100 bytes, a table at 50 and 1-byte offsets there is room for (100 - 32 - 50) / 1 =
        // 18 objects. Bounding the count by the size also bounds the memory taken for m_height.
        if (m_offsetSize < 1 || m_offsetSize > 8 || m_refSize < 1 || m_refSize > 8 || m_objectCount == 0
            || m_objectCount > size || m_top >= m_objectCount || m_offsetTable < 8 || m_offsetTable > size - 32
            || m_objectCount > (size - 32 - m_offsetTable) / m_offsetSize)
            return false;
        m_height.assign(m_objectCount, kUnvisited);
        return true;
    }

    // Call only after read() has returned true, which makes m_top a valid index into m_height.
    bool withinLimit() { return height(m_top, 0) >= 0; }

private:
    // Real heights start at 0 and -1 stands for a refused object, so the two working states lie
    // below that.
    static constexpr int kUnvisited = -2;
    static constexpr int kOnPath = -3;

    // How many containers the longest chain from this object holds (0 for anything else), or -1
    // when a container of it lies deeper than kMaxDepth or it refers back to itself.
    int height(quint64 object, int depth)
    {
        // The reference stays valid through the recursion because m_height keeps its size after
        // read().
        int &known = m_height[object];
        // An object met again while it is still being measured contains itself, and following it
        // would never end.
        if (known == kOnPath)
            return -1;
        if (known == kUnvisited) {
            known = kOnPath;
            known = measure(object, depth);
        }
        // A height is measured once and reused, however many containers share the object, so the
        // limit has to be tested again for each place. An array of height 3 first met at depth 10
        // reaches down to 12; met again at depth 63 it would reach 63 + 3 - 1 = 65 and is refused.
        if (known < 0 || (known > 0 && depth + known - 1 > kMaxDepth))
            return -1;
        return known;
    }

    // Measures one object by its references. One whose bytes make no sense counts as 0, the same
    // as a string or number, because only depth is judged here and libplist does the actual
    // parsing.
    int measure(quint64 object, int depth)
    {
        // The object number is below m_objectCount, so read() has already made sure that its entry
        // ends before the trailer.
        const quint64 offset = bigEndian(m_bytes + m_offsetTable + object * m_offsetSize, m_offsetSize);
        if (offset < 8 || offset >= m_offsetTable)
            return 0;
        const uchar marker = m_bytes[offset];
        const int kind = marker >> 4;
        // The upper half of the marker is the type: A is an array, C a set and D a dictionary.
        // Nothing else holds references.
        if (kind != 0xA && kind != 0xC && kind != 0xD)
            return 0;
        // Stops before the references are followed, so the recursion itself goes no deeper than
        // one level past the limit.
        if (depth > kMaxDepth)
            return -1;
        quint64 count = marker & 0xF;
        quint64 position = offset + 1;
        // A lower half of F says that the count follows as an integer object. In DF 11 01 00 the
        // 11 announces 1 << 1 = 2 bytes, which give 256 entries, and the references start right
        // after them.
        if (count == 0xF) {
            if (position >= m_offsetTable || (m_bytes[position] >> 4) != 0x1)
                return 0;
            const int size = 1 << (m_bytes[position] & 0xF);
            if (size > 8 || position + 1 + size > m_offsetTable)
                return 0;
            count = bigEndian(m_bytes + position + 1, size);
            position += 1 + size;
        }
        // A dictionary stores a key reference and a value reference for each entry. Doubling a
        // damaged count can wrap, 2^63 to 0 for example, which is why the next check looks at the
        // count itself as well.
        const quint64 references = kind == 0xD ? count * 2 : count;
        if (count > m_offsetTable || references > (m_offsetTable - position) / m_refSize)
            return 0;
        int deepest = 0;
        for (quint64 i = 0; i < references; ++i) {
            const quint64 child = bigEndian(m_bytes + position + i * m_refSize, m_refSize);
            if (child >= m_objectCount)
                continue;
            const int below = height(child, depth + 1);
            if (below < 0)
                return -1;
            deepest = std::max(deepest, below);
        }
        // An array of strings has height 1, and an array holding that one has height 2.
        return deepest + 1;
    }

    const uchar *m_bytes = nullptr;
    int m_offsetSize = 0;
    int m_refSize = 0;
    quint64 m_objectCount = 0;
    quint64 m_top = 0;
    quint64 m_offsetTable = 0;
    std::vector<int> m_height;
};

// Builds a node tree that the caller has to free. A none value gives null, as property lists have
// no form for it.
plist_t toNode(const QVPlistValue &value)
{
    switch (value.type()) {
    case QVPlistValue::Type::None:
        return nullptr;
    case QVPlistValue::Type::Bool:
        return plist_new_bool(value.toBool());
    case QVPlistValue::Type::Integer:
        return plist_new_uint(static_cast<uint64_t>(value.toInteger()));
    case QVPlistValue::Type::Real:
        return plist_new_real(value.toReal());
    case QVPlistValue::Type::String:
        return plist_new_string(value.toString().toUtf8().constData());
    case QVPlistValue::Type::Date: {
        const double seconds = value.toDate();
        // Rounding down keeps the fraction positive for dates before the reference: -1.25 becomes
        // -2 seconds and 750000 microseconds, which fromNode() adds up to -1.25 again.
        const double whole = std::floor(seconds);
        return plist_new_date(static_cast<int32_t>(whole),
                              static_cast<int32_t>(std::llround((seconds - whole) * 1e6)));
    }
    case QVPlistValue::Type::Data: {
        const QByteArray bytes = value.toData();
        return plist_new_data(bytes.constData(), static_cast<uint64_t>(bytes.size()));
    }
    case QVPlistValue::Type::Array: {
        plist_t array = plist_new_array();
        for (const QVPlistValue &element : value.toArray()) {
            // A none element is left out and those after it move up, so an array of 1, none, 3 is
            // written with two elements. The array owns the node once it is appended, and freeing
            // the root is enough. Dictionaries drop entries without a value in the same way.
            if (plist_t node = toNode(element))
                plist_array_append_item(array, node);
        }
        return array;
    }
    case QVPlistValue::Type::Dictionary: {
        plist_t dictionary = plist_new_dict();
        const QVPlistDictionary &entries = value.toDictionary();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
            if (plist_t node = toNode(it.value()))
                plist_dict_set_item(dictionary, it.key().toUtf8().constData(), node);
        }
        return dictionary;
    }
    }
    return nullptr;
}

} // namespace

QVPlistValue::QVPlistValue(const QVPlistArray &value)
    : m_value(std::make_shared<const QVPlistArray>(value))
{
}

QVPlistValue::QVPlistValue(const QVPlistDictionary &value)
    : m_value(std::make_shared<const QVPlistDictionary>(value))
{
}

// A plain double would pick the constructor for a real number, so a date has to be made through
// here.
QVPlistValue QVPlistValue::fromDate(double secondsSinceReferenceDate)
{
    QVPlistValue value;
    value.m_value = DateValue{secondsSinceReferenceDate};
    return value;
}

QVPlistValue::Type QVPlistValue::type() const
{
    // Relies on Type and the alternatives of Storage being listed in the same order; a new kind
    // has to go at the same position in both.
    return static_cast<Type>(m_value.index());
}

bool QVPlistValue::isNumber() const
{
    const Type t = type();
    return t == Type::Bool || t == Type::Integer || t == Type::Real;
}

bool QVPlistValue::toBool(bool fallback) const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_value);
    case Type::Integer: return std::get<qint64>(m_value) != 0;
    case Type::Real: return std::get<double>(m_value) != 0.0;
    default: return fallback;
    }
}

qint64 QVPlistValue::toInteger(qint64 fallback) const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_value) ? 1 : 0;
    case Type::Integer: return std::get<qint64>(m_value);
    case Type::Real: {
        const double real = std::get<double>(m_value);
        // Converting NaN or a number out of range to an integer is undefined in C++, so these
        // cases are settled before the cast.
        if (std::isnan(real))
            return 0;
        // This literal rounds to 2^63 as a double, the first value that no longer fits, hence >=
        // and not >.
        if (real >= 9223372036854775807.0)
            return std::numeric_limits<qint64>::max();
        if (real <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        return static_cast<qint64>(real);
    }
    default: return fallback;
    }
}

double QVPlistValue::toReal(double fallback) const
{
    switch (type()) {
    case Type::Bool: return std::get<bool>(m_value) ? 1.0 : 0.0;
    case Type::Integer: return static_cast<double>(std::get<qint64>(m_value));
    case Type::Real: return std::get<double>(m_value);
    default: return fallback;
    }
}

float QVPlistValue::toFloat(float fallback) const
{
    // With the type checked first, toReal() does not need a fallback of its own.
    return isNumber() ? static_cast<float>(toReal()) : fallback;
}

QString QVPlistValue::toString() const
{
    return type() == Type::String ? std::get<QString>(m_value) : QString();
}

double QVPlistValue::toDate() const
{
    return type() == Type::Date ? std::get<DateValue>(m_value).seconds : 0.0;
}

QByteArray QVPlistValue::toData() const
{
    return type() == Type::Data ? std::get<QByteArray>(m_value) : QByteArray();
}

const QVPlistArray &QVPlistValue::toArray() const
{
    // The reference points into the shared container and stays valid only while some value still
    // holds that container, so do not keep one taken from a temporary value.
    return type() == Type::Array ? *std::get<std::shared_ptr<const QVPlistArray>>(m_value) : emptyArray();
}

const QVPlistDictionary &QVPlistValue::toDictionary() const
{
    return type() == Type::Dictionary ? *std::get<std::shared_ptr<const QVPlistDictionary>>(m_value)
                                      : emptyDictionary();
}

bool QVPlistValue::operator==(const QVPlistValue &other) const
{
    // Numbers compare across types, so true, 1 and 1.0 are equal. Without a real on either side
    // the comparison stays in integers, since a double cannot tell 9007199254740993 from
    // 9007199254740992.
    if (isNumber() && other.isNumber()) {
        if (type() != Type::Real && other.type() != Type::Real)
            return toInteger() == other.toInteger();
        return toReal() == other.toReal();
    }
    if (type() != other.type())
        return false;
    switch (type()) {
    case Type::None: return true;
    case Type::String: return toString() == other.toString();
    case Type::Date: return toDate() == other.toDate();
    case Type::Data: return toData() == other.toData();
    case Type::Array: return toArray() == other.toArray();
    case Type::Dictionary: return toDictionary() == other.toDictionary();
    // Numbers were settled above, so none of the number types reaches this.
    default: return false;
    }
}

std::optional<QVPlistValue> QVPlistValue::fromPlistData(const QByteArray &data, QString *error)
{
    auto fail = [error](const QString &message) -> std::optional<QVPlistValue> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    if (data.isEmpty())
        return fail(QStringLiteral("the file is empty"));
    // The sizes are cast to 32 bits below; this bound of 1073741823 bytes keeps those casts exact.
    if (data.size() > std::numeric_limits<int32_t>::max() / 2)
        return fail(QStringLiteral("the file is too large"));
    plist_t root = nullptr;
    if (plist_is_binary(data.constData(), static_cast<uint32_t>(data.size()))) {
        BinaryNesting nesting;
        if (!nesting.read(data))
            return fail(QStringLiteral("not a readable property list"));
        if (!nesting.withinLimit())
            return fail(QStringLiteral("the property list is nested too deeply"));
        plist_from_bin(data.constData(), static_cast<uint32_t>(data.size()), &root);
    } else {
        const int start = static_cast<int>(data.indexOf('<'));
        if (start < 0)
            return fail(QStringLiteral("not a property list"));
        // XML never holds a zero byte; libplist would carry it into a string and then abort.
        if (data.contains('\0'))
            return fail(QStringLiteral("not a property list: it holds a zero byte"));
        plist_from_xml(data.constData(), static_cast<uint32_t>(data.size()), &root);
    }
    if (!root)
        return fail(QStringLiteral("not a readable property list"));
    auto value = fromNode(root, 0);
    // The value shares nothing with the nodes, so they can go before the result is looked at, on
    // failure as well as on success.
    plist_free(root);
    if (!value)
        return fail(QStringLiteral("the property list holds values that cannot be read"));
    return value;
}

QByteArray QVPlistValue::toXMLPlistData() const
{
    plist_t node = toNode(*this);
    // A none value has no document, and the result is empty.
    if (!node)
        return {};
    char *xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    QByteArray result(xml ? xml : "", static_cast<qsizetype>(length));
    // The buffer was allocated by libplist and goes back through its own function, once its bytes
    // have been copied.
    plist_to_xml_free(xml);
    plist_free(node);
    return result;
}

QByteArray QVPlistValue::toBinaryPlistData() const
{
    plist_t node = toNode(*this);
    if (!node)
        return {};
    char *bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(node, &bin, &length);
    QByteArray result(bin ? bin : "", static_cast<qsizetype>(length));
    plist_to_bin_free(bin);
    plist_free(node);
    return result;
}

// Text for people, built recursively. Strings are not escaped, so it cannot be parsed back
// reliably; dictionaries come out in key order.
QString QVPlistValue::debugDescription() const
{
    switch (type()) {
    case Type::None: return QStringLiteral("(none)");
    case Type::Bool: return toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Integer: return QString::number(toInteger());
    // 17 digits tell any two different doubles apart, at the price of 0.1 showing as
    // 0.10000000000000001.
    case Type::Real: return QString::number(toReal(), 'g', 17);
    case Type::String: return u'"' + toString() + u'"';
    case Type::Date: return QStringLiteral("date(%1)").arg(toDate(), 0, 'f', 3);
    case Type::Data: return QStringLiteral("<%1 bytes>").arg(toData().size());
    case Type::Array: {
        QStringList parts;
        for (const auto &element : toArray())
            parts << element.debugDescription();
        return u'[' + parts.join(QStringLiteral(", ")) + u']';
    }
    case Type::Dictionary: {
        QStringList parts;
        const auto &entries = toDictionary();
        for (auto it = entries.cbegin(); it != entries.cend(); ++it)
            parts << it.key() + QStringLiteral(" = ") + it.value().debugDescription();
        return u'{' + parts.join(QStringLiteral("; ")) + u'}';
    }
    }
    return {};
}
