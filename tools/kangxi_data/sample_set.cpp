/*
 * Turns loaded Unihan records into the rows of the sample data set. compose keeps each record that
 * is not a compatibility variant and has an actual kKangXi or kHanYu position, and composeOne
 * builds its Entry text: radical, readings, dictionary positions, other-language readings and
 * variants. Entries are then sorted by radical number, residual strokes and code point, and given
 * ids from 1. Pinyin rows come from each entry's distinct toneless syllables, and radical rows
 * from radicals 1 to 214. A field value that cannot be parsed throws Error through malformed,
 * naming the code point and the field.
 */
#include "kangxi_data/sample_set.h"

#include <QStringList>
#include <algorithm>
#include <charconv>
#include <tuple>

namespace kxdata {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Empty pieces are dropped, so "a  b" gives two pieces and "" gives none; the loop runs until pos
// passes the end, so the last piece is kept.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos <= s.size()) {
        size_t end = s.find(sep, pos);
        if (end == std::string_view::npos) end = s.size();
        if (end > pos) out.push_back(s.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Pads to at least four hex digits: 0x4E00 gives "U+4E00" and 0x20000 gives "U+20000".
QString codePointName(char32_t cp) {
    return QStringLiteral("U+") + QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0');
}

[[noreturn]] void malformed(char32_t cp, const char* field, std::string_view value) {
    throw Error((codePointName(cp) + QStringLiteral(" ") + QString::fromLatin1(field) +
                 QStringLiteral(": unexpected value \"") + qs(value) + QStringLiteral("\""))
                    .toStdString());
}

// Succeeds only when the whole string is consumed, so "12a" and "" both fail.
bool toInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// A dictionary position "PPPP.CCF" (kKangXi) or "VPPPP.CCF" (kHanYu); F 0 = actual.
struct Position {
    int volume = 0;    // kHanYu only
    int page = 0;
    QString place;     // two digits, as written
    bool actual = false;
};

// For kKangXi "0075.030", the dot is at 4 and the size is 8, giving page 75, place "03" and actual
// true. For kHanYu "10001.020", the volume is 1 and the page is 1.
bool parsePosition(std::string_view v, bool withVolume, Position& out) {
    const size_t dot = v.find('.');
    const size_t pageDigits = withVolume ? 5 : 4;
    if (dot != pageDigits || v.size() != dot + 4) return false;
    for (char c : v)
        if (c != '.' && (c < '0' || c > '9')) return false;
    size_t p = 0;
    if (withVolume) { out.volume = v[0] - '0'; p = 1; }
    // The result is ignored because the digit check above already rejects non-digits.
    toInt(v.substr(p, dot - p), out.page);
    out.place = qs(v.substr(dot + 1, 2));
    // F is the last character, and only '0' counts as an actual position.
    out.actual = v.back() == '0';
    return true;
}

// Keeps the first occurrence of each item, in input order.
QString joinDistinct(const QStringList& items) {
    QStringList seen;
    for (const QString& s : items)
        if (!seen.contains(s)) seen.append(s);
    return seen.join(u' ');
}

// Each space-separated item must be "U+" followed by hex, and any bad item reports the whole field
// value. The character itself and repeats are left out, so for self Y the value "U+X U+Y U+X"
// gives "X".
QString variantChars(char32_t self, std::string_view value, const char* field) {
    QString out;
    for (std::string_view v : split(value, ' ')) {
        char32_t cp = 0;
        bool ok = v.size() > 2 && v.substr(0, 2) == "U+";
        if (ok) {
            uint n = 0;
            auto [p, ec] = std::from_chars(v.data() + 2, v.data() + v.size(), n, 16);
            ok = ec == std::errc() && p == v.data() + v.size();
            cp = char32_t(n);
        }
        if (!ok) malformed(self, field, value);
        const QString c = QString::fromUcs4(&cp, 1);
        if (cp != self && !out.contains(c)) out += c;
    }
    return out;
}

struct Composed {
    Entry entry;
    QStringList syllables;
    // Tuple comparison sorts by radical number, then residual strokes, then code point, which
    // makes each key unique.
    std::tuple<int, int, char32_t> order;
};

Composed composeOne(const Unihan& unihan, char32_t cp, const Record& r, const Position* kangxi,
                    const Position* hanyu) {
    Composed c;
    Entry& e = c.entry;
    e.zi = QString::fromUcs4(&cp, 1);
    e.uc = QString::number(uint(cp), 16).toUpper().rightJustified(4, u'0');

    // Radical and strokes from the first kRSUnicode value.
    const auto rs = split(r[kRSUnicode], ' ');
    if (rs.empty()) malformed(cp, "kRSUnicode", r[kRSUnicode]);
    const size_t dot = rs[0].find('.');
    if (dot == std::string_view::npos) malformed(cp, "kRSUnicode", r[kRSUnicode]);
    const std::string written(rs[0].substr(0, dot));
    std::string bare = written;
    bare.erase(std::remove(bare.begin(), bare.end(), '\''), bare.end());
    int radicalNumber = 0, residual = 0;
    if (!toInt(bare, radicalNumber) || !toInt(rs[0].substr(dot + 1), residual))
        malformed(cp, "kRSUnicode", r[kRSUnicode]);
    // Both the written and the unprimed radical must be in CJKRadicals.txt. bs takes the unprimed
    // radical's character, while the lu line shows the written radical's character with its
    // written number.
    const Radical* asWritten = unihan.radical(written);
    const Radical* unified = unihan.radical(bare);
    if (!asWritten || !unified) malformed(cp, "kRSUnicode", r[kRSUnicode]);
    e.bs = QString::fromUcs4(&unified->unified, 1);
    c.order = {radicalNumber, residual, cp};

    // Readings: kMandarin, then the kHanyuPinyin readings, in Unihan's order.
    QStringList readings;
    for (std::string_view m : split(r[kMandarin], ' ')) readings.append(qs(m));
    for (std::string_view entry : split(r[kHanyuPinyin], ' ')) {
        const size_t colon = entry.find(':');
        if (colon == std::string_view::npos) malformed(cp, "kHanyuPinyin", r[kHanyuPinyin]);
        for (std::string_view reading : split(entry.substr(colon + 1), ','))
            readings.append(qs(reading));
    }
    // yin is the first kMandarin reading when there is one; otherwise it is the first kHanyuPinyin
    // reading.
    e.yin = readings.isEmpty() ? QString() : readings.first();
    for (const QString& reading : readings) {
        const QString s = toneless(reading);
        if (!c.syllables.contains(s)) c.syllables.append(s);
    }

    // lu is filled only when the kKangXi position is actual; otherwise it stays empty.
    if (kangxi) {
        const auto total = split(r[kTotalStrokes], ' ');
        if (total.empty()) malformed(cp, "kTotalStrokes", r[kTotalStrokes]);
        QStringList lines;
        lines << QStringLiteral("部首：%1（%2）　部外笔画：%3　总笔画：%4")
                     .arg(QString::fromUcs4(&asWritten->unified, 1), qs(written),
                          qs(rs[0].substr(dot + 1)), qs(total[0]));
        // place.toInt turns "03" into 3.
        lines << QStringLiteral("康熙字典：第%1页第%2字").arg(kangxi->page).arg(kangxi->place.toInt());
        // Volume 8 is worded as the supplement of volume 8; any other volume is printed by its
        // number.
        if (hanyu && hanyu->volume == 8)
            lines << QStringLiteral("汉语大字典：第8卷补遗第%1页第%2字")
                         .arg(hanyu->page).arg(hanyu->place.toInt());
        else if (hanyu)
            lines << QStringLiteral("汉语大字典：第%1卷第%2页第%3字")
                         .arg(hanyu->volume).arg(hanyu->page).arg(hanyu->place.toInt());
        QStringList others;
        for (const QString& reading : readings)
            if (reading != e.yin && !others.contains(reading)) others.append(reading);
        if (!others.isEmpty()) lines << QStringLiteral("又音：") + others.join(u' ');
        if (!r[kTang].empty()) lines << QStringLiteral("唐音：") + qs(r[kTang]);
        if (!r[kCantonese].empty()) lines << QStringLiteral("粤语：") + qs(r[kCantonese]);
        e.lu = lines.join(kCrLf);
    }

    QStringList lines;
    if (!r[kDefinition].empty()) lines << QStringLiteral("英文释义：") + qs(r[kDefinition]);
    if (!r[kJapaneseOn].empty()) lines << QStringLiteral("日语音读：") + qs(r[kJapaneseOn]);
    if (!r[kJapaneseKun].empty()) lines << QStringLiteral("日语训读：") + qs(r[kJapaneseKun]);
    if (!r[kHangul].empty() || !r[kKorean].empty()) {
        QStringList hangul;
        // Each kHangul item keeps only the text before its ':', and repeats are merged by
        // joinDistinct.
        for (std::string_view h : split(r[kHangul], ' ')) hangul.append(qs(h.substr(0, h.find(':'))));
        QString line = QStringLiteral("韩语：");
        // kKorean stands alone without hangul, and goes in parentheses after the hangul when both
        // are present.
        if (hangul.isEmpty()) line += qs(r[kKorean]);
        else {
            line += joinDistinct(hangul);
            if (!r[kKorean].empty()) line += QStringLiteral("（") + qs(r[kKorean]) + QStringLiteral("）");
        }
        lines << line;
    }
    if (!r[kVietnamese].empty()) lines << QStringLiteral("越南语：") + qs(r[kVietnamese]);
    // A variant field that names only the character itself says nothing: no line.
    const QString simplified = variantChars(cp, r[kSimplifiedVariant], "kSimplifiedVariant");
    if (!simplified.isEmpty()) lines << QStringLiteral("简体：") + simplified;
    const QString traditional = variantChars(cp, r[kTraditionalVariant], "kTraditionalVariant");
    if (!traditional.isEmpty()) lines << QStringLiteral("繁体：") + traditional;
    e.shu = lines.join(kCrLf);

    const QString none = QStringLiteral("0");
    // For page 75 and place "03" this gives "75.03"; "0" means no actual kKangXi position.
    e.a = kangxi ? QString::number(kangxi->page) + u'.' + kangxi->place : none;
    // Only volumes 1 to 7 fill b and d; a volume-8 position or no position gives "0" for both.
    const bool paged = hanyu && hanyu->volume >= 1 && hanyu->volume <= 7;
    e.b = paged ? QString::number(hanyu->page) : none;
    e.d = paged ? hanyu->place : none;
    return c;
}

} // namespace

// NFD splits the marks from their letters. For "Lǜ", lowercasing and NFD give l, u, U+0308,
// U+030C; the caron is dropped and NFC rebuilds "lü", because the diaeresis is kept.
QString toneless(const QString& reading) {
    QString s = reading.toLower().normalized(QString::NormalizationForm_D);
    s.removeIf([](QChar c) {
        const char16_t u = c.unicode();
        return u == 0x0300 || u == 0x0301 || u == 0x0304 || u == 0x030C;
    });
    return s.normalized(QString::NormalizationForm_C);
}

int radicalStrokes(int number) {
    // Radicals of 14 to 17 strokes share the last group, so that the radical window shows them all.
    static constexpr int lastOfGroup[] = {6, 29, 60, 94, 117, 146, 166, 175, 186, 194, 200, 204, 208, 214};
    for (int i = 0; i < int(std::size(lastOfGroup)); ++i)
        if (number <= lastOfGroup[i]) return number >= 1 ? i + 1 : 0;
    return 0;
}

SampleSet compose(const Unihan& unihan) {
    std::vector<Composed> all;
    for (const auto& [cp, r] : unihan.records()) {
        // Compatibility-variant code points are skipped entirely.
        if (!r[kCompatibilityVariant].empty()) continue;
        Position kangxi, hanyu;
        bool hasKangxi = false, hasHanyu = false;
        if (!r[kKangXi].empty()) {
            if (!parsePosition(r[kKangXi], false, kangxi)) malformed(cp, "kKangXi", r[kKangXi]);
            // A kKangXi position whose F is not 0 is checked for format but not used.
            hasKangxi = kangxi.actual;
        }
        // The first actual kHanYu position wins, but every item before it must still parse.
        for (std::string_view v : split(r[kHanYu], ' ')) {
            Position p;
            if (!parsePosition(v, true, p)) malformed(cp, "kHanYu", r[kHanYu]);
            if (p.actual) { hanyu = p; hasHanyu = true; break; }
        }
        if (!hasKangxi && !hasHanyu) continue;
        all.push_back(composeOne(unihan, cp, r, hasKangxi ? &kangxi : nullptr,
                                 hasHanyu ? &hanyu : nullptr));
    }
    std::sort(all.begin(), all.end(),
              [](const Composed& x, const Composed& y) { return x.order < y.order; });

    SampleSet set;
    set.entries.reserve(all.size());
    int id = 0;
    for (Composed& c : all) {
        // ids start at 1 in sorted order, and the py rows of an entry carry the same id.
        c.entry.id = ++id;
        for (const QString& s : c.syllables) set.py.push_back({id, c.entry.zi, s});
        set.entries.push_back(std::move(c.entry));
    }
    for (int n = 1; n <= 214; ++n) {
        // Unihan::load only checks that there are at least 214 entries, which may include primed
        // numbers, so each of 1 to 214 is checked here.
        const Radical* r = unihan.radical(std::to_string(n));
        if (!r) throw Error("CJKRadicals.txt: radical " + std::to_string(n) + " is missing");
        set.radicals.push_back({QString::fromUcs4(&r->unified, 1), radicalStrokes(n)});
    }
    return set;
}

} // namespace kxdata
