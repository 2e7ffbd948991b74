/*
 * Runs one fuzz input through the Jet read path. The bytes become a JetMirror with three index
 * declarations, and each program statement runs on it with fixed parameters. Then a select and a
 * count run on each of the first 48 names in the file's catalog.
 */
#include "jet/jet_input.h"

#include "data/db_error.h"
#include "data/jet_connection.h"
#include "data/jet_file.h"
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
        // If the mirror rejects the file with a DbError, nothing can be queried, so the input ends
        // here.
        mirror = std::make_unique<data::detail::JetMirror>(
            QStringLiteral("fuzz.dbx"), bytes,
            std::vector<data::JetIndex>{{QStringLiteral("kangxi"), {QStringLiteral("uc")}},
                                        {QStringLiteral("kangxi"), {QStringLiteral("id")}},
                                        {QStringLiteral("py"), {QStringLiteral("py"), QStringLiteral("id")}}});
    } catch (const data::DbError&) {
        return;
    }
    // Statements pass through JetConnection::translate as they do in the program, and a DbError
    // becomes an empty ResultSet so the later statements still run.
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
    // The copy makes a table when a statement names it: the names come from the catalog, the
    // first few of them (a file may list many), as they are and in upper case.
    std::vector<QString> names;
    try {
        // A fresh File reads the catalog apart from the mirror, and a Fault keeps the names
        // gathered before it.
        for (const auto& e : data::detail::jet::File(bytes).catalog()) {
            if (names.size() >= 48) break;
            names.push_back(e.name);
        }
    } catch (const data::detail::jet::Fault&) {
    }
    for (const QString& name : names) {
        // Doubling each embedded quote keeps the whole name one quoted identifier.
        const QString quoted = QString(name).replace(QLatin1Char('"'), QLatin1String("\"\""));
        run(QStringLiteral("select * from \"%1\"").arg(quoted), {});
        run(QStringLiteral("select count(*) from \"%1\"").arg(quoted.toUpper()), {});
    }
}

} // namespace fuzz
