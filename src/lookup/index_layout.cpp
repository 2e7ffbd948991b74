/*
 * Places the index windows' heading and pick buttons. For each row, GroupedLayout is called with
 * openRow and then pick: a heading and a new block of rows start when the key changes, and picks
 * fill 20 to a row. RadicalLayout feeds it stroke and radical texts; layoutSyllables feeds it each
 * syllable, keyed by its first unit.
 */
#include "lookup/index_layout.h"

namespace lookup {

GroupedLayout::GroupedLayout(const IndexGeometry& g) : g_(g) {}

std::optional<IndexButton> GroupedLayout::openRow(const QString& key, const QString& headingCaption) {
    current_ = key;
    if (!opensGroup(key)) return std::nullopt;
    index_ = 0;
    // One pixel less than the rows taken: the new group starts on the last row's bottom edge.
    groupTop_ += g_.rowPitch * row_ - 1;
    IndexButton b;
    b.kind = IndexButtonKind::Heading;
    b.caption = headingCaption;
    b.bounds = QRect(g_.headingLeft, groupTop_, g_.headingWidth, g_.height);
    b.pointSize = headingPointSize;
    b.rgb = headingRgb;
    b.styled = g_.styled;
    ++headings_;
    return b;
}

IndexButton GroupedLayout::pick(const QString& caption) {
    const int column = index_ % buttonsPerRow;
    row_ = index_ / buttonsPerRow + 1;
    IndexButton b;
    b.kind = IndexButtonKind::Pick;
    b.caption = caption;
    b.bounds = QRect(g_.pickLeft + g_.pickPitch * column, groupTop_ + g_.rowPitch * (row_ - 1),
                     g_.pickWidth, g_.height);
    b.styled = g_.styled;
    ++picks_;
    ++index_;
    // The key becomes previous only here. A heading with no pick after it leaves the key open, so
    // the next row with that key gets another heading.
    previous_ = current_;
    return b;
}

IndexGeometry radicalGeometry() {
    return {10, 30, 42, 32, 30, 24, 24, StyledElements{false, false, false}};
}

IndexGeometry syllableGeometry() {
    return {10, 40, 50, 40, 40, 20, 21, StyledElements{false, false, true}};
}

RadicalLayout::RadicalLayout() : layout_(radicalGeometry()) {}

std::optional<IndexButton> RadicalLayout::strokes(const QString& strokeText) {
    // The first 13 headings name their stroke count; all later ones are lumped together.
    const QString caption = layout_.headingCount() <= 12 ? strokeText : radicalOverflowHeading;
    return layout_.openRow(strokeText, caption);
}

IndexButton RadicalLayout::radical(const QString& radicalText) {
    return layout_.pick(radicalText);
}

std::vector<IndexButton> RadicalLayout::addRow(const QString& strokeText, const QString& radicalText) {
    std::vector<IndexButton> out;
    if (auto h = strokes(strokeText)) out.push_back(*h);
    out.push_back(radical(radicalText));
    return out;
}

namespace {
QString upperAscii(QString s) {
    for (QChar& c : s)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z')) c = QChar(c.unicode() - 'a' + 'A');
    return s;
}
} // namespace

std::vector<IndexButton> layoutSyllables(const QStringList& syllables) {
    GroupedLayout layout(syllableGeometry());
    std::vector<IndexButton> out;
    for (const QString& s : syllables) {
        const QString initial = s.left(1);
        // An empty syllable matches the empty start key, so if it comes first it gets no heading.
        if (auto h = layout.openRow(initial, upperAscii(initial))) out.push_back(*h);
        out.push_back(layout.pick(s));
    }
    return out;
}

} // namespace lookup
