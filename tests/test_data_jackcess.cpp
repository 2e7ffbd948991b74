// Jet files that Jackcess (an implementation of the format we did not write) made the way an
// Access user's work leaves them (tools/jackcess/MakeFixtures.java), read through the program's
// own connection: every table value for value and in Jackcess's row order, as Jackcess read them
// back (the .tsv beside each file, in the form `kangxi-data dump` prints).
#include "kangxi_data/dump.h"

#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

const QString dir = QStringLiteral(TELVARIN_SOURCE_DIR "/tests/data/jackcess/");

struct JackcessTable {
    const char* file;   // without ".mdb"
    const char* table;
};

class JackcessFiles : public ::testing::TestWithParam<JackcessTable> {};

TEST_P(JackcessFiles, ReadAsJackcessReadsThem) {
    const QString file = dir + QLatin1String(GetParam().file) + u".mdb"_qs;
    QFile expected(dir + QLatin1String(GetParam().file) + u"."_qs + QLatin1String(GetParam().table) + u".tsv"_qs);
    ASSERT_TRUE(expected.open(QIODevice::ReadOnly)) << expected.fileName().toStdString();
    const QStringList want = QString::fromUtf8(expected.readAll()).split(u'\n');
    const QStringList got = QString::fromUtf8(kxdata::dumpTable(file, QLatin1String(GetParam().table))).split(u'\n');
    for (qsizetype i = 0; i < std::min(want.size(), got.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, JackcessFiles,
    ::testing::Values(JackcessTable{"types", "every_type"}, JackcessTable{"edited", "kangxi"},
                      JackcessTable{"edited", "kxbs"}, JackcessTable{"edited", "py"},
                      JackcessTable{"edited", "notes"}),
    [](const ::testing::TestParamInfo<JackcessTable>& info) {
        return std::string(info.param.file) + "_" + info.param.table;
    });

} // namespace
