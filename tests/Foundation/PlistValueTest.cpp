/*
 * Checks how QVPlistValue compares, converts, writes and parses property lists. Values are written
 * as XML and as binary data and read back through fromPlistData, which answers refused input with
 * an empty result and an error text. Damaged, cyclic and very deep documents are put together here
 * byte by byte, so that the reader meets input its own writer would not give it.
 */
#include "TestEnvironment.h"

#include <gtest/gtest.h>

TEST(PlistValue, EqualityComparesNumbersByValueAndContainersElementwise)
{
    struct Case { QVPlistValue a, b; bool equal; };
    // Numbers are equal when their values are: 0.5f is exact in both precisions and equals 0.5,
    // while 1.3f widens to about 1.29999995 and so differs from 1.3. A date stays apart from the
    // real number it is made of.
    const Case cases[] = {
        {QVPlistValue(1), QVPlistValue(1.0), true},
        {QVPlistValue(true), QVPlistValue(1), true},
        {QVPlistValue(0.5f), QVPlistValue(0.5), true},
        {QVPlistValue(1.3f), QVPlistValue(1.3), false},
        {QVPlistValue("2"), QVPlistValue(2), false},
        {QVPlistValue("a"), QVPlistValue(QStringLiteral("a")), true},
        {QVPlistValue(QVPlistArray{1, 2}), QVPlistValue(QVPlistArray{1.0, 2.0}), true},
        {QVPlistValue(QVPlistArray{1, 2}), QVPlistValue(QVPlistArray{2, 1}), false},
        {QVPlistValue(QVPlistDictionary{{"k", 1}}), QVPlistValue(QVPlistDictionary{{"k", 1}}), true},
        {QVPlistValue::fromDate(5), QVPlistValue(5.0), false},
        {QVPlistValue(), QVPlistValue(), true},
        {QVPlistValue(), QVPlistValue(0), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.debugDescription().toStdString() << " vs "
                                       << c.b.debugDescription().toStdString();
}

TEST(PlistValue, XMLAndBinaryRoundTripKeepTypesAndBits)
{
    const QVPlistDictionary original{
        {"bool", true},
        {"negative", qint64(-5)},
        {"big", qint64(0x7fffffffffffffffLL)},
        {"float", -0.8f},  // must come back as the same single-precision value
        {"real", 0.1},
        {"string", QStringLiteral("Nuit \u00e9toil\u00e9e <&>")},
        {"date", QVPlistValue::fromDate(740620800)},  // files carry whole seconds
        {"data", QByteArray("\x00\x01\xff", 3)},
        {"array", QVPlistArray{1, "two", QVPlistArray{}}},
        {"dict", QVPlistDictionary{{"inner", 3}}},
    };
    for (const QByteArray &data : {QVPlistValue(original).toXMLPlistData(), QVPlistValue(original).toBinaryPlistData()}) {
        QString error;
        const auto parsed = QVPlistValue::fromPlistData(data, &error);
        // Ends the test here on failure, because the lines below dereference parsed.
        ASSERT_TRUE(parsed) << error.toStdString();
        const QVPlistDictionary back = parsed->toDictionary();
        EXPECT_EQ(QVPlistValue(back), QVPlistValue(original));
        // Equality alone would miss a changed type, since true equals 1 and 1 equals 1.0, so the
        // types are checked one by one.
        EXPECT_EQ(back.value("negative").type(), QVPlistValue::Type::Integer);
        EXPECT_EQ(back.value("bool").type(), QVPlistValue::Type::Bool);
        EXPECT_EQ(back.value("float").toFloat(), -0.8f);
        EXPECT_EQ(back.value("real").toReal(), 0.1);
        EXPECT_EQ(back.value("date").type(), QVPlistValue::Type::Date);
    }
}

TEST(PlistValue, RejectsWhatIsNotAPropertyList)
{
    const QByteArray inputs[] = {
        QByteArray(),
        QByteArray("hello"),
        QByteArray("<?xml version=\"1.0\"?><plist><dict><key>a</key>"),  // truncated
        QByteArray("bplist00\x01\x02\x03", 11),                               // truncated binary
    };
    for (const auto &input : inputs) {
        QString error;
        EXPECT_FALSE(QVPlistValue::fromPlistData(input, &error)) << input.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

// libplist ends the program on a string with a zero byte inside (found by fuzzing the settings
// reader); a file holding one is damaged, not fatal.
TEST(PlistValue, StringsWithAZeroByteInsideAreRefused)
{
    // The length is given because the text holds a zero byte, at which a QByteArray made from the
    // bare literal would stop.
    const QByteArray xml("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key><string>x\0y</string></dict></plist>",
                         95);
    // A binary list whose only object is the UTF-16 string "a", U+0000, "b".
    QByteArray binary("bplist00\x63\x00\x61\x00\x00\x00\x62\x08", 16);
    // The trailer: offsets and references one byte wide, one object, object 0 on top, and the
    // offset table at byte 15. That table is the last byte of the part above, 0x08, which points
    // at the string's marker just after the 8-byte header.
    binary += QByteArray(6, '\0') + QByteArray("\x01\x01", 2) + QByteArray(7, '\0') + '\x01' + QByteArray(8, '\0')
        + QByteArray(7, '\0') + '\x0f';
    ASSERT_EQ(binary.size(), 48);
    for (const QByteArray &input : {xml, binary}) {
        QString error;
        EXPECT_FALSE(QVPlistValue::fromPlistData(input, &error)) << input.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(PlistValue, ReadsOfTheWrongTypeGiveTheFallback)
{
    const QVPlistValue text("12");
    EXPECT_EQ(text.toInteger(7), 7);
    EXPECT_FALSE(text.toBool());
    EXPECT_TRUE(QVPlistValue(12).toString().isEmpty());
    EXPECT_TRUE(QVPlistValue(12).toArray().isEmpty());
    // Between number types a read does convert, and the fraction is cut off, not rounded.
    EXPECT_EQ(QVPlistValue(2.9).toInteger(), 2);
}

namespace {

// A binary property list of `levels` arrays, each holding the next; the last one is empty. With
// `cycle`, the last one holds the first instead.
QByteArray nestedBinaryPlist(quint32 levels, bool cycle = false)
{
    // Fills the bytes from the last to the first: 300 in 4 bytes becomes 00 00 01 2c.
    auto bigEndian = [](quint64 value, int size) {
        QByteArray bytes(size, '\0');
        for (int i = size - 1; i >= 0; --i, value >>= 8)
            bytes[i] = static_cast<char>(value & 0xff);
        return bytes;
    };
    QByteArray data("bplist00");
    QByteArray offsets;
    for (quint32 i = 0; i < levels; ++i) {
        // The offset is noted before the object's own bytes are added. With 2 levels, object 0
        // lies at 8 and takes 5 bytes (a marker and a 4-byte reference), object 1 lies at 13, and
        // the offset table starts at 14.
        offsets += bigEndian(static_cast<quint64>(data.size()), 4);
        const bool last = i + 1 == levels;
        if (last && !cycle) {
            data += '\xa0';
        } else {
            data += '\xa1';
            data += bigEndian(last ? 0 : i + 1, 4);
        }
    }
    const quint64 offsetTable = static_cast<quint64>(data.size());
    data += offsets;
    // The trailer gives the width of offsets and references, the number of objects, the top object
    // and the place of the offset table. Both widths are 4 because 100000 objects do not fit in
    // two-byte references.
    data += QByteArray(6, '\0') + '\x04' + '\x04' + bigEndian(levels, 8) + bigEndian(0, 8) + bigEndian(offsetTable, 8);
    return data;
}

QByteArray nestedXMLPlist(int levels)
{
    return "<?xml version=\"1.0\"?><plist version=\"1.0\">" + QByteArray("<array>").repeated(levels)
        + QByteArray("</array>").repeated(levels) + "</plist>";
}

} // namespace

// libplist's binary reader recurses once per level before our own limit can apply: a document
// nested ~100,000 levels deep (well under the size limit of effect documents) overflowed the
// stack inside it.
TEST(PlistValue, NestingIsLimitedBeforeLibplistReadsTheDocument)
{
    struct Case { const char *name; QByteArray data; bool readable; };
    // 65 and 66 levels stand on either side of the limit. In the cyclic cases few objects are
    // enough to nest without end: with 3 levels, object 2 refers back to object 0, so counting the
    // objects would not reveal the depth.
    const Case cases[] = {
        {"binary, 65 levels", nestedBinaryPlist(65), true},
        {"binary, 66 levels", nestedBinaryPlist(66), false},
        {"binary, 100000 levels", nestedBinaryPlist(100000), false},
        {"XML, 100000 levels", nestedXMLPlist(100000), false},
        {"binary, an array holding itself", nestedBinaryPlist(1, true), false},
        {"binary, a cycle of three", nestedBinaryPlist(3, true), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        const auto value = QVPlistValue::fromPlistData(c.data, &error);
        EXPECT_EQ(value.has_value(), c.readable) << error.toStdString();
        if (!c.readable)
            EXPECT_FALSE(error.isEmpty());
    }
}
