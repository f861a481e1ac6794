#pragma once

#include <QAbstractScrollArea>

namespace morva {

class StepListModel;

// The step list's rows, one as high as the next: a row is placed by arithmetic and only the
// rows shown are painted, read from the model as they are painted, so a change of the step
// count costs what ten steps cost. The selection is the editor's step; the cursor is the
// list's own, moved by the keys and a click. A click, Return or a double click tells
// Activated.
class StepListView final : public QAbstractScrollArea {
    Q_OBJECT

public:
    explicit StepListView(StepListModel& model, QWidget* parent = nullptr);

    StepListModel& Model() const { return model_; }
    int RowCount() const;
    // The editor's step as a row, -1 with none.
    int SelectedRow() const;
    int CursorRow() const { return cursor_; }
    // Moves the cursor there and keeps it in view.
    void SetCursorRow(int row);
    int FirstShownRow() const;
    // Where the row stands in the viewport; empty when it is not shown.
    QRect RowRect(int row) const;
    // The row under a point of the viewport, -1 for none.
    int RowAt(QPoint point) const;
    void ScrollTo(int row);
    int RowHeight() const { return rowHeight_; }

    // The drawing's side in logical pixels.
    static constexpr int kThumbnail = 40;

signals:
    void Activated(int row);

protected:
    bool event(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void CountChanged();
    void MeasureRows();
    void UpdateScrollRange();
    int FullRowsShown() const;
    void TellFocus();

    StepListModel& model_;
    int rows_ = 0;
    int cursor_ = -1;
    int rowHeight_ = 1;
    int pressedRow_ = -1;
    bool releaseEndsDoubleClick_ = false;
};

} // namespace morva
