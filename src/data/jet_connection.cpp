#include "data/jet_connection.h"

#include "data/db_error.h"
#include "data/jet_reader.h"
#include "data/sqlite_exec.h"

#include <future>
#include <optional>

namespace data {

namespace {

const QString jetProvider = QStringLiteral("Microsoft.Jet.OLEDB.4.0");

// The value of key in a "key=value;key=value" connection string ('' when absent; the first of
// repeated keys). A value in double or single quotes runs to the closing quote, a doubled quote
// inside standing for one, and may hold ';'; any other value ends at the next ';', without
// blanks at either end.
QString connectionValue(const QString& connectionString, const QString& key) {
    const qsizetype n = connectionString.size();
    qsizetype at = 0;
    while (at < n) {
        const qsizetype eq = connectionString.indexOf(QLatin1Char('='), at);
        const qsizetype semicolon = connectionString.indexOf(QLatin1Char(';'), at);
        if (eq < 0) break;
        if (semicolon >= 0 && semicolon < eq) {  // a part without '='
            at = semicolon + 1;
            continue;
        }
        const QString name = connectionString.mid(at, eq - at).trimmed();
        at = eq + 1;
        while (at < n && connectionString[at].isSpace()) ++at;
        QString value;
        if (at < n && (connectionString[at] == QLatin1Char('"') || connectionString[at] == QLatin1Char('\''))) {
            const QChar quote = connectionString[at++];
            for (; at < n; ++at) {
                if (connectionString[at] != quote) {
                    value += connectionString[at];
                } else if (at + 1 < n && connectionString[at + 1] == quote) {
                    value += quote;
                    ++at;
                } else {
                    ++at;
                    break;
                }
            }
            const qsizetype end = connectionString.indexOf(QLatin1Char(';'), at);
            at = end < 0 ? n : end + 1;
        } else {
            const qsizetype end = connectionString.indexOf(QLatin1Char(';'), at);
            value = connectionString.mid(at, (end < 0 ? n : end) - at).trimmed();
            at = end < 0 ? n : end + 1;
        }
        if (name.compare(key, Qt::CaseInsensitive) == 0) return value;
    }
    return {};
}

// A value as a connection string holds it: in double quotes, any inside doubled, when it has a
// ';', a quote or blanks at either end; otherwise as it is.
QString connectionText(const QString& value) {
    if (!value.contains(QLatin1Char(';')) && !value.contains(QLatin1Char('"')) && !value.contains(QLatin1Char('\''))
        && value.trimmed() == value)
        return value;
    QString quoted = value;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

struct Opened {
    std::optional<detail::FileStamp> stamp;  // of the file as it was read
    std::unique_ptr<detail::JetMirror> mirror;
};

// The copy opened ahead, until a connect takes it.
struct Ahead {
    QString connectionString;
    std::vector<JetIndex> indexes;
    std::future<Opened> opened;
};

Ahead& ahead() {
    static Ahead a;
    return a;
}

// The copy opened ahead for this connection string and these indexes, if it is still the file's.
std::unique_ptr<detail::JetMirror> takeAhead(const QString& connectionString, const std::vector<JetIndex>& indexes,
                                             const QString& file) {
    Ahead& a = ahead();
    if (!a.opened.valid()) return nullptr;
    Opened opened = a.opened.get();
    if (a.connectionString != connectionString || a.indexes != indexes || !opened.mirror || !opened.stamp
        || detail::stampOf(file) != opened.stamp)
        return nullptr;
    return std::move(opened.mirror);
}

} // namespace

std::shared_future<void> JetConnection::openAhead(const QString& connectionString, std::vector<JetIndex> indexes,
                                                  QStringList tables) {
    Ahead& a = ahead();
    if (a.opened.valid()) return {};
    const QString file = connectionValue(connectionString, QStringLiteral("Data Source"));
    if (file.isEmpty()) return {};
    auto done = std::make_shared<std::promise<void>>();
    std::shared_future<void> ready = done->get_future().share();
    auto work = [file, indexes, tables = std::move(tables), done] {
        struct Done {
            std::promise<void>& p;
            ~Done() { p.set_value(); }
        } signal{*done};
        Opened o;
        try {
            o.stamp = detail::stampOf(file);
            if (!o.stamp) return o;
            o.mirror = std::make_unique<detail::JetMirror>(file, indexes);
            for (const QString& t : tables) o.mirror->fillTable(t);
            o.mirror->releaseFile();  // a later table reads the file again
        } catch (...) {
            o.mirror.reset();
        }
        return o;
    };
    try {
        a.opened = std::async(std::launch::async, std::move(work));
    } catch (const std::exception&) {
        return {};  // no thread to be had (process limits, memory): the connect reads the file itself
    }
    a.connectionString = connectionString;
    a.indexes = std::move(indexes);
    return ready;
}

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
    return QStringLiteral("Provider=") + jetProvider + QStringLiteral(";Data Source=") + connectionText(file)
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
    mirror_ = takeAhead(connectionString_, indexes_, file);
    if (!mirror_) mirror_ = std::make_unique<detail::JetMirror>(file, indexes_);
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
