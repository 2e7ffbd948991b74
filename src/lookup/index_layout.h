#pragma once
// Button layouts of the two index windows, as data: which buttons, in which order, where.
#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace lookup {

enum class IndexButtonKind { Heading, Pick };

// Which parts of a button the window style paints; the rest keeps the platform's own look.
struct StyledElements {
    bool font = true;
    bool client = true;
    bool border = true;
    friend bool operator==(const StyledElements&, const StyledElements&) = default;
};

struct IndexButton {
    IndexButtonKind kind = IndexButtonKind::Pick;
    QString caption;
    QRect bounds;                       // client-area pixels
    int pointSize = 0;                  // 0: the window's font size unchanged
    std::optional<unsigned> rgb;        // 0xRRGGBB; none: the window's font colour
    StyledElements styled;
};

inline constexpr int headingPointSize = 12;
inline constexpr unsigned headingRgb = 0xFF0000;
inline constexpr int buttonsPerRow = 20;

// Grouping and placement shared by both windows: a new group starts whenever the key differs
// from the previous one (the start value is empty), its heading beside the group's first row.
struct IndexGeometry {
    int headingLeft, headingWidth;
    int pickLeft, pickPitch, pickWidth;
    int height, rowPitch;
    StyledElements styled;
};

class GroupedLayout {
public:
    explicit GroupedLayout(const IndexGeometry& g);

    // The heading of a row whose key opens a new group (caption given by the caller), if any.
    std::optional<IndexButton> openRow(const QString& key, const QString& headingCaption);
    // The row's own button; the row's key becomes the previous one.
    IndexButton pick(const QString& caption);

    int headingCount() const { return headings_; }
    int pickCount() const { return picks_; }

private:
    bool opensGroup(const QString& key) const { return key != previous_; }

    IndexGeometry g_;
    QString previous_;
    QString current_;
    int groupTop_ = 6;
    int row_ = 0;
    int index_ = 0;
    int headings_ = 0;
    int picks_ = 0;
};

// Radical window: rows arrive one at a time, the stroke text first (it may open a group), then
// the radical text, so that a row that fails halfway keeps what was made before it.
class RadicalLayout {
public:
    RadicalLayout();
    std::optional<IndexButton> strokes(const QString& strokeText);
    IndexButton radical(const QString& radicalText);
    std::vector<IndexButton> addRow(const QString& strokeText, const QString& radicalText);

private:
    GroupedLayout layout_;
};

// Headings from the 14th group on read this instead of their stroke text.
inline const QString radicalOverflowHeading = QStringLiteral("14+");
IndexGeometry radicalGeometry();

// Pinyin window: grouped by the first UTF-16 unit, headed by it with only a-z upper-cased.
IndexGeometry syllableGeometry();
std::vector<IndexButton> layoutSyllables(const QStringList& syllables);

} // namespace lookup
