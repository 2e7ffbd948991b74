/*
 * Loads the style sheets stored as Qt resources, applies one of them to the whole application, and
 * lets single widgets keep parts of the plain system look. registry() scans :/styles once and
 * names each resource by the comment on its first line. trySetStyle() looks a name up there,
 * switches to Fusion, sets the palette read from the sheet's palette comments and then the sheet
 * itself, and remembers the stored name in active. For each widget, the chosen elements and a text
 * colour are kept in two dynamic properties, and refresh() turns them into a small widget style
 * sheet that overrides the parts left out.
 */
#include "platform/style.h"

#include "core/error.h"
#include "platform/dialogs.h"

#include <QApplication>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QPalette>
#include <QRegularExpression>
#include <QStyle>
#include <QWidget>

// Q_INIT_RESOURCE has to be called outside any namespace, hence this file-level wrapper.
static void initStyleResources() { Q_INIT_RESOURCE(telvarin); }

namespace platform {

namespace {

// Dynamic-property names on the widget; an absent elements property means all elements, and
// refresh() reads both properties.
const char* const elementsProperty = "telvarinStyleElements";
const char* const colorProperty = "telvarinTextColor";

// The plain system look for the parts a widget keeps out of the style.
const QString systemFace = QStringLiteral("#f0f0f0");
const QString systemBorder = QStringLiteral("#adadad");

// A style's declared name paired with the resource path it was read from.
struct Stored {
    QString name;
    QString resource;
};

// The stored spelling of the selected style's name; it stays empty until a style has been set.
QString active;

// A resource that cannot be opened is an error, not an empty sheet.
QString readResource(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw core::Error(QStringLiteral("Cannot read style resource '%1'").arg(path));
    return QString::fromUtf8(f.readAll());
}

// "/* style: <name> */" on the first line names a stored style.
QString declaredName(const QString& sheet) {
    static const QRegularExpression re(QStringLiteral("^\\s*/\\*\\s*style:\\s*(.*?)\\s*\\*/"));
    const auto m = re.match(sheet);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Scanned on the first call and cached; a resource whose first line declares no name throws, so no
// stored style has an empty name.
const QList<Stored>& registry() {
    static QList<Stored> styles;
    static bool loaded = false;
    if (loaded) return styles;
    initStyleResources();
    QDirIterator it(QStringLiteral(":/styles"), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = declaredName(readResource(path));
        if (name.isEmpty()) throw core::Error(QStringLiteral("Invalid style resource '%1'").arg(path));
        styles.append({name, path});
    }
    loaded = true;
    return styles;
}

// "/* palette: Role=#rrggbb ... */" lines give the palette under the sheet.
QPalette paletteOf(const QString& sheet) {
    // Starts from the current style's standard palette; trySetStyle switches to Fusion first, so
    // roles that the sheet does not set keep Fusion's colours.
    QPalette p = QApplication::style()->standardPalette();
    static const QRegularExpression line(QStringLiteral("/\\*\\s*palette:([^*]*)\\*/"));
    static const QRegularExpression entry(QStringLiteral("(\\w+)=(#[0-9a-fA-F]{6})"));
    static const QMap<QString, QPalette::ColorRole> roles = {
        {"Window", QPalette::Window},         {"WindowText", QPalette::WindowText},
        {"Base", QPalette::Base},             {"AlternateBase", QPalette::AlternateBase},
        {"Text", QPalette::Text},             {"Button", QPalette::Button},
        {"ButtonText", QPalette::ButtonText}, {"Highlight", QPalette::Highlight},
        {"HighlightedText", QPalette::HighlightedText}, {"ToolTipBase", QPalette::ToolTipBase},
        {"ToolTipText", QPalette::ToolTipText}, {"Link", QPalette::Link},
        {"PlaceholderText", QPalette::PlaceholderText}, {"Mid", QPalette::Mid},
        {"Dark", QPalette::Dark},             {"Light", QPalette::Light},
        {"BrightText", QPalette::BrightText},
    };
    // Every palette comment is read, in order, and a later entry for a role overrides an earlier
    // one; entries with an unknown role, or with anything but six hex digits such as "#abc", are
    // skipped.
    auto lines = line.globalMatch(sheet);
    while (lines.hasNext()) {
        auto entries = entry.globalMatch(lines.next().captured(1));
        while (entries.hasNext()) {
            const auto m = entries.next();
            if (roles.contains(m.captured(1))) p.setColor(roles.value(m.captured(1)), QColor(m.captured(2)));
        }
    }
    return p;
}

void refresh(QWidget* w) {
    const QVariant e = w->property(elementsProperty);
    // Example: seFont | seBorder (5) leaves seClient out, so the sheet gets the system face and
    // the widget fills its background; with all three elements the sheet is empty and the widget's
    // own style sheet is cleared.
    const StyleElements elements = e.isValid() ? e.toInt() : allStyleElements;
    const QColor color = w->property(colorProperty).value<QColor>();
    QString sheet;
    if (!(elements & seFont)) sheet += QStringLiteral("color: %1;").arg(color.isValid() ? color.name() : QStringLiteral("#000000"));
    if (!(elements & seClient)) sheet += QStringLiteral("background-color: %1;").arg(systemFace);
    // Only buttons get the plain border.
    if (!(elements & seBorder) && w->inherits("QAbstractButton"))
        sheet += QStringLiteral("border: 1px solid %1; border-radius: 0px;").arg(systemBorder);
    w->setStyleSheet(sheet);
    if (!(elements & seClient)) w->setAutoFillBackground(true);
}

} // namespace

bool StyleManager::trySetStyle(const QString& name, bool showErrorDialog) {
    // A case-insensitive match with the active style returns at once without reloading; the
    // isEmpty test keeps an empty name from matching before any style has been set.
    if (active.compare(name, Qt::CaseInsensitive) == 0 && !active.isEmpty()) return true;
    for (const Stored& s : registry()) {
        if (s.name.compare(name, Qt::CaseInsensitive) != 0) continue;
        const QString sheet = readResource(s.resource);
        // The order matters: the palette is built from the standard palette of the style that is
        // set just here.
        QApplication::setStyle(QStringLiteral("Fusion"));
        QApplication::setPalette(paletteOf(sheet));
        qApp->setStyleSheet(sheet);
        active = s.name;
        return true;
    }
    if (showErrorDialog) dialogs().styleError(QStringLiteral("Style '%1' not found").arg(name));
    return false;
}

QStringList StyleManager::styleNames() {
    QStringList names;
    for (const Stored& s : registry()) names << s.name;
    return names;
}

QString StyleManager::activeStyle() { return active; }

void setStyleElements(QWidget* w, StyleElements elements) {
    w->setProperty(elementsProperty, elements);
    refresh(w);
}

StyleElements styleElements(const QWidget* w) {
    const QVariant e = w->property(elementsProperty);
    return e.isValid() ? e.toInt() : allStyleElements;
}

void setTextColor(QWidget* w, const QColor& c) {
    w->setProperty(colorProperty, c);
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, c);
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::Text, c);
    w->setPalette(p);
    // A widget that has never had its elements set is not refreshed, because refresh() would
    // replace any style sheet the widget already has; it gets only the palette colours.
    if (w->property(elementsProperty).isValid()) refresh(w);
}

} // namespace platform
