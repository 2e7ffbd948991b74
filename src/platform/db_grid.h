#pragma once
#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include "data/query.h"

namespace platform {

// The rows of a query, as text, read only.
class QueryModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryModel(QObject* parent = nullptr);
    void setQuery(data::Query* q);
    data::Query* query() const { return query_; }
    void refresh();                   // the query was opened or closed

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

private:
    QPointer<data::Query> query_;
    int rows_ = 0;
    int columns_ = 0;
};

// The result list: one column per result column titled with its name, whole-row selection, no
// editing, no row added, no column resize or move. The grid follows its query's signals: it resets
// when the query opens or closes and follows a move of the query's current row made by code. Moving
// the current row in the view moves the query's current row (its afterScroll); a click on a data
// cell emits cellClicked.
// Left/Right move to the previous/next row, Home/End to the first/last; Tab leaves the grid.
// The mouse wheel and the scroll bar move the current row too, and the view follows it.
// The current row is highlighted only while the grid has the focus. Writes nothing.
class DbGrid : public QTableView {
    Q_OBJECT
public:
    explicit DbGrid(QWidget* parent = nullptr);
    void setDataSet(data::Query* q);
    data::Query* dataSet() const;

    // The first column's value in the current row ('' when there is none).
    QString field0() const;

    static constexpr int defaultColumnWidth = 64;

signals:
    // A click on a data cell; listeners run inside the handler guard.
    void cellClicked();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void onCellClicked(const QModelIndex& index);
    void onScrollAction(int action);
    void onScrollReleased();
    void afterReset();
    void syncCurrentRow();
    void moveCurrentTo(int row);
    int pageRows() const;

    QueryModel* model_;
    bool syncing_ = false;
    int wheelDelta_ = 0;   // wheel turn not yet worth a whole row
};

} // namespace platform
