// Every input the Jet fuzzer has found crashing (fuzz/jet/regressions/), run again as the fuzzer
// runs it: each must end in an error or a result, never a signal or a sanitizer report.
#include "jet/jet_input.h"

#include <QDir>
#include <cctype>
#include <QFile>
#include <gtest/gtest.h>

namespace {

std::vector<std::string> regressionFiles() {
    std::vector<std::string> names;
    const QDir dir(QStringLiteral(TELVARIN_SOURCE_DIR "/fuzz/jet/regressions"));
    for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) names.push_back(name.toStdString());
    return names;
}

class JetRegressions : public ::testing::TestWithParam<std::string> {};

TEST_P(JetRegressions, RunToAnEnd) {
    QFile f(QStringLiteral(TELVARIN_SOURCE_DIR "/fuzz/jet/regressions/") + QString::fromStdString(GetParam()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    fuzz::runJetInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

TEST(JetRegressionCorpus, IsThere) { EXPECT_FALSE(regressionFiles().empty()); }

INSTANTIATE_TEST_SUITE_P(Corpus, JetRegressions, ::testing::ValuesIn(regressionFiles()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name;
                             for (char c : info.param) name += std::isalnum(uint8_t(c)) ? c : '_';
                             return name;
                         });

} // namespace
