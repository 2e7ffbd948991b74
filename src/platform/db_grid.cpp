#include "platform/db_grid.h"

#include "platform/guard.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>
#include <algorithm>

namespace platform {

QueryModel::QueryModel(QObject* parent) : QAbstractTableModel(parent) {}

void QueryModel::setQuery(data::Query* q) {
    query_ = q;
    refresh();
}

void QueryModel::refresh() {
    beginResetModel();
    const bool open = query_ && query_->active();
    rows_ = open ? static_cast<int>(query_->rows().size()) : 0;
    columns_ = open ? static_cast<int>(query_->columns().size()) : 0;
    endResetModel();
}

int QueryModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }
int QueryModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : columns_; }

QVariant QueryModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || !query_) return {};
    const data::Rows& rows = query_->rows();
    if (index.row() >= static_cast<int>(rows.size()) || index.column() >= rows.columnCount()) return {};
    return rows.value(size_t(index.row()), index.column());
}

QVariant QueryModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || o != Qt::Horizontal || !query_) return {};
    if (section < 0 || section >= query_->columns().size()) return {};
    return query_->columns()[section];
}

Qt::ItemFlags QueryModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;   // never editable
}

namespace {
// The current row shows its highlight only while the grid has the focus; no focus frame on a cell.
class RowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        option->state &= ~QStyle::State_HasFocus;
        const auto* view = qobject_cast<const QWidget*>(parent());
        if (view && !view->hasFocus()) option->state &= ~QStyle::State_Selected;
    }
};
} // namespace

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new QueryModel(this)) {
    setModel(model_);
    setItemDelegate(new RowDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setTabKeyNavigation(false);   // Tab leaves the grid
    setShowGrid(true);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setDragEnabled(false);
    verticalHeader()->hide();     // no indicator column
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setDefaultSectionSize(defaultColumnWidth);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    // Clickable only for the hot-tracked titles: nothing is bound to a title click, and whole-row
    // selection ignores the column selection a title press would make.
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    horizontalHeader()->setMouseTracking(true);        // hot-tracked titles
    connect(this, &QAbstractItemView::clicked, this, &DbGrid::onCellClicked);
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &DbGrid::onScrollAction);
    connect(verticalScrollBar(), &QAbstractSlider::sliderReleased, this, &DbGrid::onScrollReleased);
    verticalScrollBar()->installEventFilter(this);   // the wheel over the bar moves the row as well
}

void DbGrid::setDataSet(data::Query* q) {
    if (data::Query* old = dataSet()) disconnect(old, nullptr, this, nullptr);
    model_->setQuery(q);
    if (q) {
        // Connected before any window's listener, so the grid is reset and on the new row when the
        // window's own afterScroll listener (the entry load) runs.
        connect(q, &data::Query::changed, this, [this] {
            model_->refresh();
            afterReset();
        });
        connect(q, &data::Query::afterScroll, this, &DbGrid::syncCurrentRow);
    }
    afterReset();
}

data::Query* DbGrid::dataSet() const { return model_->query(); }

QString DbGrid::field0() const {
    data::Query* q = dataSet();
    if (!q || !q->active() || q->currentRow() < 0 || q->columns().isEmpty()) return QString();
    return q->rows().value(size_t(q->currentRow()), 0);
}

void DbGrid::afterReset() {
    // A newly opened result starts at the default widths.
    for (int c = 0; c < model_->columnCount(); ++c) setColumnWidth(c, defaultColumnWidth);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    syncCurrentRow();
}

void DbGrid::syncCurrentRow() {
    data::Query* q = dataSet();
    const int row = q ? q->currentRow() : -1;
    if (row < 0 || row >= model_->rowCount()) return;
    if (currentIndex().row() == row) return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    syncing_ = true;
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      hasFocus() ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                 : QItemSelectionModel::Clear);
    syncing_ = false;
}

void DbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    if (syncing_ || !current.isValid()) return;
    data::Query* q = dataSet();
    if (!q || !q->active() || current.row() == q->currentRow()) return;
    guard([&] { q->moveTo(current.row()); });
}

int DbGrid::pageRows() const {
    const int rowHeight = std::max(1, verticalHeader()->defaultSectionSize());
    return std::max(1, viewport()->height() / rowHeight);
}

// A move made by the mouse: the same path as a key, so the query follows and the entry loads.
void DbGrid::moveCurrentTo(int row) {
    const int rows = model_->rowCount();
    if (rows == 0) return;
    row = std::clamp(row, 0, rows - 1);
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    if (currentIndex().row() == row) return;
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      hasFocus() ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                                                 : QItemSelectionModel::Clear);
}

// Each notch of the wheel is one row, down when turned towards the user.
void DbGrid::wheelEvent(QWheelEvent* e) {
    e->accept();
    wheelDelta_ += e->angleDelta().y();
    const int notch = QWheelEvent::DefaultDeltasPerStep;
    int steps = 0;
    while (wheelDelta_ >= notch) { wheelDelta_ -= notch; --steps; }
    while (wheelDelta_ <= -notch) { wheelDelta_ += notch; ++steps; }
    if (steps == 0) return;
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    moveCurrentTo(row + steps);
}

bool DbGrid::eventFilter(QObject* watched, QEvent* e) {
    if (watched == verticalScrollBar() && e->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent*>(e));
        return true;
    }
    return QTableView::eventFilter(watched, e);
}

// The scroll bar's arrows, page areas and ends move the current row; the view only follows it.
void DbGrid::onScrollAction(int action) {
    QScrollBar* bar = verticalScrollBar();
    const int row = currentIndex().isValid() ? currentIndex().row() : 0;
    int target;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: target = row + 1; break;
    case QAbstractSlider::SliderSingleStepSub: target = row - 1; break;
    case QAbstractSlider::SliderPageStepAdd: target = row + pageRows(); break;
    case QAbstractSlider::SliderPageStepSub: target = row - pageRows(); break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = model_->rowCount() - 1; break;
    default: return;   // dragging the thumb scrolls; its release picks the row
    }
    bar->setSliderPosition(bar->value());
    moveCurrentTo(target);
}

// The thumb stands for the current row: where it is let go, the row at that share of the list.
void DbGrid::onScrollReleased() {
    const QScrollBar* bar = verticalScrollBar();
    const int rows = model_->rowCount();
    if (rows == 0) return;
    const int range = bar->maximum() - bar->minimum();
    const int row = range > 0 ? int((qint64(bar->value() - bar->minimum()) * (rows - 1) + range / 2) / range) : 0;
    moveCurrentTo(row);
}

// A press outside the cells takes the focus and nothing else: the current row and its highlight stay.
void DbGrid::mousePressEvent(QMouseEvent* e) {
    if (!indexAt(e->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        e->accept();
        return;
    }
    QTableView::mousePressEvent(e);
}

void DbGrid::onCellClicked(const QModelIndex& index) {
    if (!index.isValid()) return;
    emit cellClicked();
}

QModelIndex DbGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const int rows = model_->rowCount();
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    switch (action) {
    case MoveLeft: return QTableView::moveCursor(MoveUp, modifiers);
    case MoveRight: return QTableView::moveCursor(MoveDown, modifiers);
    case MoveHome: return rows > 0 ? model_->index(0, column) : QModelIndex();
    case MoveEnd: return rows > 0 ? model_->index(rows - 1, column) : QModelIndex();
    default: return QTableView::moveCursor(action, modifiers);
    }
}

void DbGrid::keyPressEvent(QKeyEvent* e) {
    // Typing neither edits nor jumps to a matching row; the grid writes nothing.
    switch (e->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right:
    case Qt::Key_Home: case Qt::Key_End: case Qt::Key_PageUp: case Qt::Key_PageDown:
    case Qt::Key_Tab: case Qt::Key_Backtab:
        QTableView::keyPressEvent(e);
        return;
    default:
        e->ignore();
        return;
    }
}

// The current row is highlighted only while the grid has the focus: the selection comes and goes
// with the focus, the current row stays.
void DbGrid::focusInEvent(QFocusEvent* e) {
    QTableView::focusInEvent(e);
    if (currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    viewport()->update();
}

void DbGrid::focusOutEvent(QFocusEvent* e) {
    QTableView::focusOutEvent(e);
    selectionModel()->clearSelection();
    viewport()->update();
}

} // namespace platform
