/*
 * Runs one page-fuzzer input: the image, cut to maxInput, is encrypted with a key derived once and
 * written over the same temporary kangxi.dbx. Then one long-lived PageConnection reads it with the
 * page-row statement for each id. Setup is a function-local static, so folder, key and connection
 * persist across inputs, and the connection is closed after each rewrite, before the reads.
 */
#include "page_input.h"

#include "data/db_error.h"
#include "data/page_codec.h"
#include "data/page_connection.h"
#include "data/settings.h"
#include "lookup/statements.h"

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <stdexcept>

namespace pagefuzz {

// Rows 0, 1, 2, 3 and 100 exist in the shared seed table; -1 and the largest signed 64-bit integer
// do not.
const QStringList ids{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("100"),
                      QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("9223372036854775807")};

namespace {

// Larger inputs are cut: a page file of the program's own is 1.2 MB, and size buys the fuzzer nothing.
constexpr std::size_t maxInput = 1 << 20;

struct Setup {
    QTemporaryDir dir;
    // Members initialise in declaration order, so dir must stay declared before file.
    QString file = dir.filePath(QStringLiteral("kangxi.dbx"));
    // One salt for every input: the connection derives the key once and keeps it.
    data::page::Key key = data::page::deriveKey(data::pageKey().toUtf8(),
                                                reinterpret_cast<const unsigned char*>("telvarin-fuzzing"));
    data::PageConnection c1;

    // A throw here escapes the first call of run, since Setup is built there.
    Setup() {
        if (!dir.isValid()) throw std::runtime_error("no temporary folder");
        c1.setProviderName(QStringLiteral("SQLite"));
        c1.setDatabase(file);
        c1.setSpecificOption(QStringLiteral("SQLite.Direct"), QStringLiteral("True"));
        c1.setSpecificOption(QStringLiteral("SQLite.UseUnicode"), QStringLiteral("True"));
        c1.setRequiredTable(lookup::sql::pageTable, lookup::sql::pageColumns);
        c1.setSpecificOption(QStringLiteral("EncryptionAlgorithm"), QStringLiteral("leAES256"));
        c1.setSpecificOption(QStringLiteral("EncryptionKey"), data::pageKey());
    }
};

} // namespace

QStringList run(const std::uint8_t* data, std::size_t size) {
    static Setup s;
    const auto plain = QByteArrayView(data, qsizetype(std::min(size, maxInput)));
    const QByteArray encrypted = data::page::encryptImage(s.key, plain);
    {
        QFile f(s.file);
        // A write failure is a runtime_error, not a DbError, so it ends the run instead of being
        // recorded.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(encrypted) != encrypted.size())
            throw std::runtime_error("cannot write the page file");
    }
    s.c1.close();
    QStringList out;
    for (const QString& id : ids) {
        try {
            // Values of every returned row are flattened into one joined string, and a DbError on
            // one id is recorded without stopping the next.
            const data::ResultSet r = s.c1.execute(lookup::sql::pageRow, {id});
            QStringList values;
            for (const auto& row : r.rows)
                for (const QString& v : row) values << v;
            out << values.join(QLatin1Char('|'));
        } catch (const data::DbError& e) {
            out << QStringLiteral("! ") + e.message();
        }
    }
    return out;
}

} // namespace pagefuzz
