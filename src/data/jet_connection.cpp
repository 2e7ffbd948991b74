#include "data/jet_connection.h"

#include "data/db_error.h"
#include "data/jet_reader.h"
#include "data/sqlite_exec.h"

namespace data {

namespace {

const QString jetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

// The value of key in a "key=value;key=value" connection string ('' when absent).
QString connectionValue(const QString& connectionString, const QString& key) {
    for (const QString& part : connectionString.split(QLatin1Char(';'))) {
        const int eq = part.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        if (part.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0) return part.mid(eq + 1).trimmed();
    }
    return {};
}

} // namespace

JetConnection::JetConnection() = default;
JetConnection::~JetConnection() = default;
JetConnection::JetConnection(JetConnection&&) noexcept = default;
JetConnection& JetConnection::operator=(JetConnection&&) noexcept = default;

void JetConnection::setConnectionString(const QString& s) {
    if (mirror_) throw DbError(QStringLiteral("Cannot change the connection string of an open connection"));
    connectionString_ = s;
}

QString JetConnection::connectionString() const { return connectionString_; }

QString JetConnection::dataSource() const {
    return connectionValue(connectionString_, QStringLiteral("Data Source"));
}

void JetConnection::setIndexes(std::vector<JetIndex> indexes) {
    if (mirror_) throw DbError(QStringLiteral("Cannot change the indexes of an open connection"));
    indexes_ = std::move(indexes);
}

QString JetConnection::connectionStringFor(const QString& file) {
    return QStringLiteral("Provider=") + jetProvider + QStringLiteral(";Data Source=") + file
           + QStringLiteral(";Persist Security Info=False");
}

void JetConnection::setConnected(bool on) {
    if (on) {
        connect();
    } else {
        mirror_.reset();
    }
}

bool JetConnection::connected() const { return mirror_ != nullptr; }

void JetConnection::connect() {
    if (mirror_) return;
    const QString provider = connectionValue(connectionString_, QStringLiteral("Provider"));
    if (provider.compare(jetProvider, Qt::CaseInsensitive) != 0)
        throw DbError(provider.isEmpty() ? QStringLiteral("The connection string names no provider")
                                         : QStringLiteral("Provider \"%1\" is not available").arg(provider));
    const QString file = dataSource();
    if (file.isEmpty()) throw DbError(QStringLiteral("The connection string names no Data Source"));
    mirror_ = std::make_unique<detail::JetMirror>(file, indexes_);
    if (indexesRequested_) mirror_->buildIndexes();
}

void JetConnection::buildIndexes() {
    indexesRequested_ = true;
    if (mirror_) mirror_->buildIndexes();
}

Result JetConnection::fetch(const QString& sql, const std::vector<QString>& params) {
    connect();
    return mirror_->run(translate(sql), params);
}

} // namespace data
