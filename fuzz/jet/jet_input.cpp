#include "jet/jet_input.h"

#include "data/db_error.h"
#include "data/jet_connection.h"
#include "data/jet_reader.h"
#include "lookup/statements.h"

#include <QByteArray>

namespace fuzz {

void runJetInput(const uint8_t* data, size_t size) {
    using data::JetConnection;
    namespace sql = lookup::sql;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::unique_ptr<data::detail::JetMirror> mirror;
    try {
        mirror = std::make_unique<data::detail::JetMirror>(
            QStringLiteral("fuzz.dbx"), bytes,
            std::vector<data::JetIndex>{{QStringLiteral("kangxi"), {QStringLiteral("uc")}},
                                        {QStringLiteral("kangxi"), {QStringLiteral("id")}},
                                        {QStringLiteral("py"), {QStringLiteral("py"), QStringLiteral("id")}}});
    } catch (const data::DbError&) {
        return;
    }
    auto run = [&](const QString& statement, const std::vector<QString>& params) {
        try {
            return mirror->run(JetConnection::translate(statement), params).toResultSet();
        } catch (const data::DbError&) {
            return data::ResultSet{};
        }
    };
    run(sql::listAllAtStartup, {});
    run(sql::search, {QStringLiteral("丁"), QStringLiteral("丁")});
    run(sql::entryRow, {QStringLiteral("2")});
    run(sql::radicalTable, {});
    run(sql::radicalPick, {QStringLiteral("一")});
    run(sql::syllablePick, {QStringLiteral("ding")});
    for (const auto& row : run(QStringLiteral("select name from sqlite_master where type = 'table'"), {}).rows)
        run(QStringLiteral("select * from \"%1\"").arg(QString(row[0]).replace(QLatin1Char('"'), QLatin1String("\"\""))), {});
}

} // namespace fuzz
