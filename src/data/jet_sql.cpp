// Jet dialect -> SQLite, for the statements this program sends.
#include "data/jet_connection.h"

#include <optional>
#include <vector>

namespace data {

namespace {

struct Token {
    enum Kind { Space, Word, String, QuotedId, Number, Param, Punct } kind;
    QString text;
};

bool isWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_') || c.unicode() >= 0x80; }
bool isWordChar(QChar c) { return isWordStart(c) || c.isDigit(); }

std::vector<Token> tokenize(const QString& s) {
    std::vector<Token> out;
    const int n = s.size();
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        int j = i + 1;
        Token::Kind kind;
        if (c.unicode() <= 0x20) {
            while (j < n && s[j].unicode() <= 0x20) ++j;
            kind = Token::Space;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            for (;;) {
                while (j < n && s[j] != close) ++j;
                if (j < n) ++j;  // past the closing mark
                if (close != QLatin1Char(']') && j < n && s[j] == close) { ++j; continue; }  // doubled
                break;
            }
            kind = c == QLatin1Char('\'') ? Token::String : Token::QuotedId;
        } else if (c.isDigit()) {
            while (j < n && (s[j].isDigit() || s[j] == QLatin1Char('.'))) ++j;
            kind = Token::Number;
        } else if (isWordStart(c)) {
            while (j < n && isWordChar(s[j])) ++j;
            kind = Token::Word;
        } else if (c == QLatin1Char('?')) {
            kind = Token::Param;
        } else {
            kind = Token::Punct;
        }
        out.push_back({kind, s.mid(i, j - i)});
        i = j;
    }
    return out;
}

bool is(const Token& t, const char* word) {
    return (t.kind == Token::Word || t.kind == Token::Punct) && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

bool isAny(const Token& t, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (is(t, w)) return true;
    return false;
}

// Index of the next non-space token at or after i, or size().
size_t skip(const std::vector<Token>& t, size_t i) {
    while (i < t.size() && t[i].kind == Token::Space) ++i;
    return i;
}

// Index of the previous non-space token before i, or npos.
size_t back(const std::vector<Token>& t, size_t i) {
    while (i > 0) {
        --i;
        if (t[i].kind != Token::Space) return i;
    }
    return std::string::npos;
}

// "not strcomp(col, value, 0)" is true exactly when col equals value code unit for code unit,
// which on UTF-8 text is plain equality: rewrite it so an index can answer it. Only where the
// NOT stands as a whole condition, so that operator precedence cannot differ.
void rewriteNotStrcomp(std::vector<Token>& t) {
    for (size_t i = 0; i < t.size(); ++i) {
        if (!is(t[i], "not")) continue;
        const size_t before = back(t, i);
        if (before != std::string::npos && !isAny(t[before], {"(", "where", "and", "or", "on", "having"})) continue;
        size_t k = skip(t, i + 1);
        if (k >= t.size() || !is(t[k], "strcomp")) continue;
        k = skip(t, k + 1);
        if (k >= t.size() || !is(t[k], "(")) continue;
        const size_t col = skip(t, k + 1);
        if (col >= t.size() || (t[col].kind != Token::Word && t[col].kind != Token::QuotedId)) continue;
        k = skip(t, col + 1);
        if (k >= t.size() || !is(t[k], ",")) continue;
        const size_t value = skip(t, k + 1);
        if (value >= t.size() || (t[value].kind != Token::Param && t[value].kind != Token::String)) continue;
        k = skip(t, value + 1);
        if (k >= t.size() || !is(t[k], ",")) continue;
        k = skip(t, k + 1);
        if (k >= t.size() || t[k].kind != Token::Number || t[k].text != QLatin1String("0")) continue;
        const size_t close = skip(t, k + 1);
        if (close >= t.size() || !is(t[close], ")")) continue;
        const size_t after = skip(t, close + 1);
        if (after < t.size() && !isAny(t[after], {")", "and", "or", "order", "group", "union"})) continue;

        std::vector<Token> eq{t[col], {Token::Space, QStringLiteral(" ")}, {Token::Punct, QStringLiteral("=")},
                              {Token::Space, QStringLiteral(" ")}, t[value]};
        t.erase(t.begin() + long(i), t.begin() + long(close) + 1);
        t.insert(t.begin() + long(i), eq.begin(), eq.end());
        i += eq.size() - 1;
    }
}

// Removes "TOP n" after the outer SELECT [DISTINCT|ALL]; returns n.
std::optional<QString> takeTop(std::vector<Token>& t) {
    size_t k = skip(t, 0);
    if (k >= t.size() || !is(t[k], "select")) return std::nullopt;
    k = skip(t, k + 1);
    if (k < t.size() && isAny(t[k], {"distinct", "all"})) k = skip(t, k + 1);
    if (k >= t.size() || !is(t[k], "top")) return std::nullopt;
    const size_t num = skip(t, k + 1);
    if (num >= t.size() || t[num].kind != Token::Number) return std::nullopt;
    const size_t end = skip(t, num + 1);  // also drop the blank after the number
    const QString n = t[num].text;
    t.erase(t.begin() + long(k), t.begin() + long(end));
    return n;
}

// For a plain SELECT on one table: the clause that keeps the file's order, as an unordered
// statement and the ties of an ORDER BY had it on the Jet engine ("" when not applicable).
QString fileOrderClause(const std::vector<Token>& t) {
    size_t k = skip(t, 0);
    if (k >= t.size() || !is(t[k], "select")) return {};
    int depth = 0;
    bool ordered = false;
    size_t from = std::string::npos;
    for (size_t i = k + 1; i < t.size(); ++i) {
        if (is(t[i], "(")) { ++depth; continue; }
        if (is(t[i], ")")) { --depth; continue; }
        if (from == std::string::npos && isAny(t[i], {"count", "sum", "min", "max", "avg", "total", "group_concat"})) {
            const size_t next = skip(t, i + 1);
            if (next < t.size() && is(t[next], "(")) return {};
        }
        if (depth != 0) continue;
        if (isAny(t[i], {"distinct", "group", "having", "union", "intersect", "except", "join", "limit", ",", ";"})
            && !(is(t[i], ",") && (from == std::string::npos || ordered)))
            return {};
        if (is(t[i], "from") && from == std::string::npos) {
            from = i;
            const size_t table = skip(t, i + 1);
            if (table >= t.size() || (t[table].kind != Token::Word && t[table].kind != Token::QuotedId)) return {};
            const size_t next = skip(t, table + 1);
            if (next < t.size() && !isAny(t[next], {"where", "order"})) return {};
        }
        if (is(t[i], "order")) ordered = true;
    }
    if (from == std::string::npos || depth != 0) return {};
    return ordered ? QStringLiteral(", rowid") : QStringLiteral(" ORDER BY rowid");
}

} // namespace

QString JetConnection::translate(const QString& jetSql) {
    std::vector<Token> t = tokenize(jetSql);
    rewriteNotStrcomp(t);
    const std::optional<QString> top = takeTop(t);
    const QString order = fileOrderClause(t);
    QString out;
    out.reserve(jetSql.size() + 32);
    for (const Token& tok : t) out += tok.text;
    out += order;
    if (top) out += QStringLiteral(" LIMIT ") + *top;
    return out;
}

} // namespace data
