// Every seed and every input a fuzzer ever found a fault with, through the same target code, in
// the ordinary build: a fault that comes back shows here without running the fuzzers.
#include "FuzzTargets.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Named in test output by its name rather than its bytes.
void PrintTo(const TXFuzzTarget &target, std::ostream *out)
{
    *out << target.name;
}

namespace {

class FuzzReplayTest : public ::testing::TestWithParam<TXFuzzTarget>
{
protected:
    static void SetUpTestSuite() { TXFuzzInitialize(); }

    static int replay(const TXFuzzTarget &target, const char *kind)
    {
        const QDir folder(QStringLiteral(TENEBRIX_FUZZ_DIR "/%1/%2").arg(QLatin1String(kind), QLatin1String(target.name)));
        int count = 0;
        for (const QString &name : folder.entryList(QDir::Files, QDir::Name)) {
            QFile file(folder.filePath(name));
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
            const QByteArray input = file.readAll();
            SCOPED_TRACE(name.toStdString());
            EXPECT_EQ(target.run(reinterpret_cast<const std::uint8_t *>(input.constData()),
                                 static_cast<std::size_t>(input.size())),
                      0);
            ++count;
        }
        return count;
    }
};

TEST_P(FuzzReplayTest, SeedsAndFoundInputsRunCleanly)
{
    EXPECT_GT(replay(GetParam(), "corpus"), 0) << "every target has seeds";
    replay(GetParam(), "regressions");
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplayTest, ::testing::ValuesIn(TXFuzzTargets()),
                         [](const ::testing::TestParamInfo<TXFuzzTarget> &info) {
                             std::string name = info.param.name;
                             for (char &c : name)
                                 if (c == '-')
                                     c = '_';
                             return name;
                         });

} // namespace
