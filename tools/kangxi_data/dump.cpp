/*
 * Dumps one table of either sample database as UTF-8 TSV, read through the program's own data
 * connections. dumpTable checks the table name and the file, picks a connection from the file's
 * first bytes and runs select * on the table. It then writes the column names and each row,
 * passing every value through escapeTsv. Bad input and database errors both leave as Error with
 * the file name in front.
 */
#include "kangxi_data/dump.h"

#include "data/db_error.h"
#include "data/jet_connection.h"
#include "data/page_connection.h"
#include "data/settings.h"
#include "kangxi_data/error.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <memory>

namespace kxdata {

namespace {

bool looksLikeJet(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return false;
    // A Jet file has the text Standard Jet DB at byte offset 4. Reading 19 bytes and dropping the
    // first 4 leaves exactly those 15 bytes, and a shorter file compares unequal.
    return f.read(19).mid(4) == QByteArrayLiteral("Standard Jet DB");
}

std::unique_ptr<data::Connection> connectionFor(const QString& file) {
    if (looksLikeJet(file)) {
        auto jet = std::make_unique<data::JetConnection>();
        jet->setConnectionString(data::JetConnection::connectionStringFor(file));
        return jet;
    }
    // Any file that does not look like Jet is opened as an encrypted SQLite page file under the
    // page key.
    auto page = std::make_unique<data::PageConnection>();
    page->setProviderName(QStringLiteral("SQLite"));
    page->setDatabase(file);
    page->setSpecificOption(QStringLiteral("EncryptionAlgorithm"), QStringLiteral("leAES256"));
    page->setSpecificOption(QStringLiteral("EncryptionKey"), data::pageKey());
    return page;
}

[[noreturn]] void fail(const QString& file, const QString& what) {
    throw Error((file + QStringLiteral(": ") + what).toStdString());
}

} // namespace

QString escapeTsv(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value) {
        switch (c.unicode()) {
        // The backslash is doubled so that an escaped tab (\t) cannot be confused with a value
        // that held a backslash followed by t.
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        default: out += c;
        }
    }
    return out;
}

QByteArray dumpTable(const QString& file, const QString& table) {
    // The table name goes into the statement, so it may only be a plain name.
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plainName.match(table).hasMatch()) fail(file, QStringLiteral("\"%1\" is not a table name").arg(table));
    if (!QFileInfo(file).isFile()) fail(file, QStringLiteral("no such file"));

    data::ResultSet result;
    try {
        auto connection = connectionFor(file);
        connection->connect();
        result = connection->execute(QStringLiteral("select * from [%1]").arg(table), {});
    } catch (const data::DbError& e) {
        fail(file, e.message());
    }

    QString text;
    auto line = [&text](const QStringList& values) {
        for (qsizetype i = 0; i < values.size(); ++i) {
            if (i) text += u'\t';
            text += escapeTsv(values[i]);
        }
        text += u'\n';
    };
    line(result.columns);
    for (const auto& row : result.rows) line(QStringList(row.begin(), row.end()));
    return text.toUtf8();
}

} // namespace kxdata
