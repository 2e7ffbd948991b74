/*
 * Builds what the entry view shows for one character. composeEntry makes the caption and body.
 * composePages appends the Kangxi and Da Zidian page lines and hands each label, then the text, to
 * the caller's sink. Page texts go through readPageNumber, a parser that does not depend on the
 * locale: it accepts only spaces, a sign, digits, one point and an exponent, and it sorts
 * out-of-range values into too large (not a number) or too small (zero). wholePage writes the
 * truncated page number for the labels.
 */
#include "lookup/entry.h"

#include "core/error.h"

#include <charconv>
#include <cmath>
#include <string>

namespace lookup {

namespace {

const QString crlf = QStringLiteral("\r\n");

bool isDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Decimal magnitude of a validated number (digits only, optional point and exponent), used to
// tell overflow from underflow when the conversion reports the value out of range.
bool magnitudeAboveOne(const std::string& s) {
    // The sign is skipped. The magnitude counts integer digits from the first non-zero one, and
    // zeros before that digit but after the point count down. Example: "0.001e-400" gives -2, then
    // -400 from the exponent, so underflow; "1e400" gives 1 + 400, so overflow.
    std::size_t i = (s[0] == '-') ? 1 : 0;
    long long magnitude = 0;
    bool seenNonZero = false, afterPoint = false;
    for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
        if (s[i] == '.') { afterPoint = true; continue; }
        if (!seenNonZero && s[i] == '0') { if (afterPoint) --magnitude; continue; }
        if (!seenNonZero) seenNonZero = true;
        if (!afterPoint) ++magnitude;
    }
    if (i < s.size()) {
        long long exponent = 0;
        bool negative = false;
        std::size_t j = i + 1;
        if (s[j] == '+' || s[j] == '-') negative = s[j++] == '-';
        for (; j < s.size(); ++j)
            exponent = std::min<long long>(exponent * 10 + (s[j] - '0'), 1'000'000'000);
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude > 0;
}

double pageNumberOrThrow(const QString& text) {
    if (auto n = readPageNumber(text)) return *n;
    throw core::Error(u'\'' + text + QStringLiteral("' is not a valid floating point value"));
}

QString pageLine(const QString& zi, const QString& middle, const QString& pageText) {
    // The body always ends in CRLF, so this leading CRLF leaves a blank line before each page
    // line.
    return crlf + QStringLiteral("【") + zi + middle + pageText;
}

} // namespace

QString entryCaption(const QString& zi) { return QStringLiteral(" 汉字：") + zi + u' '; }

EntryHead composeEntry(const QString& zi, const QString& yin, const QString& uc, const QString& lu,
                       const QString& shu) {
    EntryHead head;
    head.caption = entryCaption(zi);
    const QString headLine = QStringLiteral("【汉字】: ") + zi + crlf;
    // Without lu, yin, uc and shu are not used: the body is the head line, a blank line and the
    // fixed notice.
    if (lu.isEmpty()) {
        head.body = headLine + crlf + QStringLiteral("《康熙字典》中无此字，请查看《汉语大字典》") + crlf;
        return head;
    }
    const QString pinyinLine = yin.isEmpty() ? QString() : QStringLiteral("【拼音】: ") + yin + crlf;
    const QString unicodeLine = uc.isEmpty() ? QString() : QStringLiteral("【Unicode】: ") + uc + crlf;
    head.body = headLine + pinyinLine + unicodeLine + lu + crlf + crlf + shu + crlf;
    return head;
}

void composePages(const QString& body, const QString& zi, const QString& a, const QString& b,
                  const QString& d, const PageSink& sink) {
    const QString& kangxiText = a;
    // For example, b "123" and d "4" give "123.4", labelled 123. If both are empty the text is
    // ".", which reads as 0 and adds no line.
    const QString daZidianText = b + u'.' + d;

    QString text = body;
    // a is parsed before anything is handed over, so a bad a throws with the sink untouched. A bad
    // b.d throws after the Kangxi label has gone out.
    const double kangxi = pageNumberOrThrow(kangxiText);
    if (kangxi >= 1) {
        text += pageLine(zi, QStringLiteral("】在《康熙字典》页码："), kangxiText);
        sink.kangxiLabel(kangxiLabelPrefix + wholePage(kangxi));
    } else {
        sink.kangxiLabel(std::nullopt);
    }

    const double daZidian = pageNumberOrThrow(daZidianText);
    if (daZidian >= 2) {
        text += pageLine(zi, QStringLiteral("】在《汉语大字典》页码："), daZidianText);
        sink.daZidianLabel(daZidianLabelPrefix + wholePage(daZidian));
    } else {
        sink.daZidianLabel(std::nullopt);
    }

    sink.entryText(text);
}

std::optional<double> readPageNumber(const QString& text) {
    // Validate the whole form first, copying the number itself as ASCII without a '+' (which
    // from_chars does not take); from_chars then reads it the same in every locale.
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto skipBlanks = [&] { while (i < n && text[i] == u' ') ++i; };
    std::string number;

    skipBlanks();
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') number += '-';
        ++i;
    }
    // The point counts toward mantissa, so "." and "-." pass here and read as zero below, while a
    // lone sign fails.
    qsizetype mantissa = 0;
    while (i < n && isDigit(text[i].unicode())) { number += char(text[i++].unicode()); ++mantissa; }
    if (i < n && text[i] == u'.') {
        number += '.';
        ++i;
        ++mantissa;
        while (i < n && isDigit(text[i].unicode())) number += char(text[i++].unicode());
    }
    if (mantissa == 0) return std::nullopt;
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        std::string exponent = "e";
        if (j < n && (text[j] == u'+' || text[j] == u'-')) exponent += char(text[j++].unicode());
        const qsizetype digitsFrom = j;
        while (j < n && isDigit(text[j].unicode())) exponent += char(text[j++].unicode());
        // An exponent with no digits is left unread: i stays on the 'e', so "5e" fails the end
        // check instead of reading as 5.
        if (j > digitsFrom) { number += exponent; i = j; }
    }
    skipBlanks();
    if (i != n) return std::nullopt;

    // from_chars wants a digit: "." and "-." stand for zero, "5." and ".5" it reads itself.
    std::string digits = number;
    if (digits == "." || digits == "-.") return 0.0;
    if (digits.rfind("-.", 0) == 0 || digits.rfind(".", 0) == 0) digits.insert(digits[0] == '-' ? 1 : 0, "0");
    double value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Too large makes the text not a number, so pageNumberOrThrow throws; too small reads as 0.
    if (ec == std::errc::result_out_of_range) {
        if (magnitudeAboveOne(digits)) return std::nullopt;
        return 0.0;
    }
    if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

QString wholePage(double page) {
    const double whole = std::trunc(page);
    // Values below 2^31 in size go through qint32, so 12.9 gives "12" and -0.5 gives "0". Larger
    // ones are written in fixed notation with no fraction; 400 chars holds the largest double's
    // 309 digits.
    if (std::fabs(whole) < 2147483648.0) return QString::number(static_cast<qint32>(whole));
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace lookup
