/*
 * Shows the steps as a scrolling list of equally high rows, each a small picture of the play area
 * beside a line of text. The scroll bar's value is the first row shown, and RowRect and RowAt turn
 * rows into pixels and back for painting, mouse, tool tips and screen readers. The selected row is
 * the editor's step, read from the model at each use; the cursor is this view's own and moves with
 * keys and clicks. Enter or a click emits Activated, and the model's CurrentRowChanged sets the
 * cursor again. The accessible classes keep no text or state and ask the view and model when
 * asked.
 */
#include "editor/step_list_view.h"

#include "editor/step_list_model.h"
#include "problem/step_record.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace morva {

namespace {

constexpr double kPlayAreaTwips = 6500;
// Far enough outside the drawing to look unbounded, near enough for the rasteriser.
constexpr double kFar = 10000;

// The play area scaled into frame: its border, and the shape as the play area draws it
// (square kinds in the largest centred square, rounded corners of a sixth of the shorter
// side), cut at the border as the play area cuts it.
void PaintPlayArea(QPainter& painter, const QRectF& frame, const LiveShape& shape,
                   const QColor& ink, const QColor& ground) {
    // One painter serves all the rows of a painting, so the clip, pen and antialiasing set here
    // must not reach the next row.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, so that the one-pixel line, centred on the rectangle's edge, stays wholly
    // inside the frame.
    const QRectF border = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(ground);
    painter.drawRect(border);
    // One scale serves both axes, as paintEvent passes a square frame. A frame 65 pixels wide
    // gives 0.01: a shape 1300 twips from the left starts 13 pixels in.
    const double scale = frame.width() / kPlayAreaTwips;
    const double left = shape.Left();
    const double top = shape.Top();
    const double width = shape.Width();
    const double height = shape.Height();
    // A shape with no area, or with a value that is NaN or infinite, leaves the play area drawn
    // empty.
    if (std::isfinite(left) && std::isfinite(top) && std::isfinite(width) &&
        std::isfinite(height) && width > 0 && height > 0) {
        // The limit is taken after scaling and from the frame's own edge: at 0.01 pixels a twip,
        // 2,000,000 twips would be 20,000 pixels and stops at 10,000.
        const auto place = [&](double twips, double origin) {
            return std::clamp(origin + twips * scale, origin - kFar, origin + kFar);
        };
        QRectF box(QPointF(place(left, frame.left()), place(top, frame.top())),
                   QPointF(place(left + width, frame.left()), place(top + height, frame.top())));
        // A box 30 wide and 20 high becomes 20 by 20, moved in 5 from the left. This comes before
        // the radius, which is a sixth of the side drawn.
        if (IsSquareKind(shape.Shape())) {
            const double side = std::min(box.width(), box.height());
            const QPointF centre = box.center();
            box = QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
        }
        // Half a pixel further in than the border's centre line is its inner edge, so a shape that
        // reaches outside is cut without painting over the border.
        painter.setClipRect(border.adjusted(0.5, 0.5, -0.5, -0.5));
        painter.setBrush(Qt::NoBrush);
        const double radius = std::min(box.width(), box.height()) / 6;
        switch (static_cast<ShapeKind>(shape.Shape())) {
        case ShapeKind::Oval:
        case ShapeKind::Circle:
            painter.drawEllipse(box);
            break;
        case ShapeKind::RoundedRectangle:
        case ShapeKind::RoundedSquare:
            painter.drawRoundedRect(box, radius, radius);
            break;
        // Rectangle and Square, and also a kind with no drawing of its own.
        default:
            painter.drawRect(box);
            break;
        }
    }
    painter.restore();
}

// A row as the style draws an item view's item, the drawing where an icon would stand.
QStyleOptionViewItem RowOption(const QWidget& view) {
    // Both MeasureRows and paintEvent start from this option, so the height measured is that of
    // the row painted; a change made for one alone would part them.
    QStyleOptionViewItem option;
    option.initFrom(&view);
    // initFrom takes these from the whole widget and would mark every row; paintEvent gives the
    // focus back to the cursor's row alone.
    option.state &= ~(QStyle::State_HasFocus | QStyle::State_MouseOver);
    option.widget = &view;
    option.font = view.font();
    option.fontMetrics = view.fontMetrics();
    // The decoration is announced without an icon: the style only leaves decorationSize free, and
    // paintEvent draws the play area there.
    option.features = QStyleOptionViewItem::HasDisplay | QStyleOptionViewItem::HasDecoration;
    option.decorationSize = QSize(StepListView::kThumbnail, StepListView::kThumbnail);
    option.decorationPosition = QStyleOptionViewItem::Left;
    option.decorationAlignment = Qt::AlignCenter;
    option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    option.textElideMode = Qt::ElideRight;
    option.viewItemPosition = QStyleOptionViewItem::OnlyOne;
    option.showDecorationSelected =
        view.style()->styleHint(QStyle::SH_ItemView_ShowDecorationSelected, nullptr, &view) != 0;
    return option;
}

// A row as a screen reader sees it: its text is read from the model when asked, so it never
// goes stale while the row exists.
class RowAccessible final : public QAccessibleInterface, public QAccessibleTableCellInterface {
public:
    // Stands for a row number, not for a step: after steps are added or removed the same number
    // may mean another step, so ListAccessible drops its rows on a reset.
    RowAccessible(StepListView* view, int row) : view_(view), row_(row) {}

    bool isValid() const override { return row_ < view_->RowCount(); }
    // No QObject stands behind a row, so the window and the parent are answered from the view
    // instead.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_->window()->windowHandle(); }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(view_);
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name || !isValid()) {
            return {};
        }
        return view_->Model().index(row_, 0).data(Qt::AccessibleTextRole).toString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    // RowRect is in viewport coordinates and a screen reader wants the screen's. A row scrolled
    // out of sight has an empty rectangle.
    QRect rect() const override {
        const QRect shown = view_->RowRect(row_);
        if (shown.isEmpty()) {
            return {};
        }
        return QRect(view_->viewport()->mapToGlobal(shown.topLeft()), shown.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // Selected is the editor's step and focused is the cursor, so after an arrow key the two can
    // be different rows.
    QAccessible::State state() const override {
        QAccessible::State s;
        s.selectable = true;
        s.focusable = true;
        s.selected = isSelected();
        s.focused = view_->hasFocus() && view_->CursorRow() == row_;
        if (view_->RowRect(row_).isEmpty()) {
            s.invisible = true;
            s.offscreen = true;
        }
        return s;
    }
    // Without this a row would have no tableCellInterface, and ListAccessible::indexOfChild would
    // answer -1 for it.
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::TableCellInterface
                   ? static_cast<QAccessibleTableCellInterface*>(this)
                   : nullptr;
    }

    bool isSelected() const override { return view_->SelectedRow() == row_; }
    QList<QAccessibleInterface*> columnHeaderCells() const override { return {}; }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return 0; }
    int rowIndex() const override { return row_; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return parent(); }

private:
    StepListView* view_;
    int row_;
};

// The list as a table of one column: a row is made for a screen reader when it asks, and
// kept until the rows change.
class ListAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListAccessible(StepListView* view)
        : QAccessibleWidget(view, QAccessible::List), view_(view) {}
    ~ListAccessible() override { Forget(); }
    ListAccessible(const ListAccessible&) = delete;
    ListAccessible& operator=(const ListAccessible&) = delete;

    int childCount() const override { return view_->RowCount(); }
    QAccessibleInterface* child(int index) const override { return cellAt(index, 0); }
    // The cast is there because tableCellInterface is not const. A child that is no table cell, or
    // a cell of another table, gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        QAccessibleInterface* row = const_cast<QAccessibleInterface*>(child);
        const QAccessibleTableCellInterface* cell = row->tableCellInterface();
        return cell != nullptr && cell->table() == this ? cell->rowIndex() : -1;
    }
    // RowAt gives -1 outside the viewport and below the last row, which cellAt turns into null.
    QAccessibleInterface* childAt(int x, int y) const override {
        return cellAt(view_->RowAt(view_->viewport()->mapFromGlobal(QPoint(x, y))), 0);
    }
    QAccessibleInterface* focusChild() const override {
        return view_->hasFocus() ? cellAt(view_->CursorRow(), 0) : nullptr;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TableInterface) {
            return static_cast<QAccessibleTableInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override {
        if (row < 0 || row >= view_->RowCount() || column != 0) {
            return nullptr;
        }
        // With 1024 rows kept, asking for one more deletes them all first, while asking for one
        // already kept deletes nothing. A pointer from an earlier call therefore must not be held
        // across a call for a new row.
        if (rows_.size() >= kRowsKept && !rows_.contains(row)) {
            // A cursor walked down a long list leaves no trail of rows behind.
            Forget();
        }
        // The lookup inserts 0 for a row not met before, which marks it as still to be made. Once
        // registered, the object belongs to Qt's cache and only its id is kept here.
        QAccessible::Id& id = rows_[row];
        if (id == 0) {
            id = QAccessible::registerAccessibleInterface(new RowAccessible(view_, row));
        }
        return QAccessible::accessibleInterface(id);
    }
    int selectedCellCount() const override { return view_->SelectedRow() >= 0 ? 1 : 0; }
    QList<QAccessibleInterface*> selectedCells() const override {
        QAccessibleInterface* row = cellAt(view_->SelectedRow(), 0);
        return row != nullptr ? QList<QAccessibleInterface*>{row} : QList<QAccessibleInterface*>{};
    }
    QString columnDescription(int) const override { return {}; }
    QString rowDescription(int) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override { return selectedCellCount(); }
    int columnCount() const override { return 1; }
    int rowCount() const override { return view_->RowCount(); }
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override {
        return view_->SelectedRow() >= 0 ? QList<int>{view_->SelectedRow()} : QList<int>{};
    }
    bool isColumnSelected(int) const override { return false; }
    bool isRowSelected(int row) const override { return row == view_->SelectedRow(); }
    // The selection is the editor's step: only going there changes it.
    bool selectRow(int) override { return false; }
    bool selectColumn(int) override { return false; }
    bool unselectRow(int) override { return false; }
    bool unselectColumn(int) override { return false; }
    // Reached from CountChanged through the ModelReset event it sends.
    void modelChange(QAccessibleTableModelChangeEvent*) override { Forget(); }

private:
    // Deletes the interfaces through Qt, which owns them, before the ids are lost. It is const,
    // and rows_ mutable, because the const cellAt calls it.
    void Forget() const {
        for (const QAccessible::Id id : std::as_const(rows_)) {
            QAccessible::deleteAccessibleInterface(id);
        }
        rows_.clear();
    }

    static constexpr qsizetype kRowsKept = 1024;

    StepListView* view_;
    mutable QHash<int, QAccessible::Id> rows_;
};

// Qt offers every factory the class names of the object it asks about; null for any other class
// leaves that object to the other factories.
QAccessibleInterface* StepListAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1StringView(StepListView::staticMetaObject.className())) {
        if (auto* view = qobject_cast<StepListView*>(object)) {
            return new ListAccessible(view);
        }
    }
    return nullptr;
}

} // namespace

StepListView::StepListView(StepListModel& model, QWidget* parent)
    : QAbstractScrollArea(parent), model_(model) {
    // A static local runs its initialiser once in the process, so a second view does not install
    // the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(StepListAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
    setFocusPolicy(Qt::WheelFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Must come before MeasureRows, which sets the scroll range from the row count.
    rows_ = model_.rowCount();
    cursor_ = model_.CurrentRow();
    MeasureRows();
    // The model resets before it emits CurrentRowChanged, and SetCursorRow relies on that order.
    // When a fourth step is added and becomes current, row 3 would be clamped to 2 if rows_ still
    // said 3.
    connect(&model_, &QAbstractItemModel::modelReset, this, &StepListView::CountChanged);
    connect(&model_, &StepListModel::Repaint, viewport(), qOverload<>(&QWidget::update));
    connect(&model_, &StepListModel::CurrentRowChanged, this, &StepListView::SetCursorRow);
}

int StepListView::RowCount() const {
    return rows_;
}

int StepListView::SelectedRow() const {
    return model_.CurrentRow();
}

int StepListView::FirstShownRow() const {
    // The bar counts rows, not pixels, so the top row shown is always whole.
    return verticalScrollBar()->value();
}

int StepListView::FullRowsShown() const {
    // A row cut by the lower edge does not count: 100 pixels with rows of 30 give 3. It is at
    // least 1, so paging and scrolling still work in a viewport lower than a row.
    return std::max(1, viewport()->height() / rowHeight_);
}

QRect StepListView::RowRect(int row) const {
    const int first = FirstShownRow();
    // A row partly shown still has its full rectangle. With rows of 30 in 100 pixels and row 5
    // first, row 8 starts at 90 and counts as shown; row 9 would start at 120 and gets an empty
    // one.
    if (row < first || row >= rows_ || (row - first) * rowHeight_ >= viewport()->height()) {
        return {};
    }
    return QRect(0, (row - first) * rowHeight_, viewport()->width(), rowHeight_);
}

int StepListView::RowAt(QPoint point) const {
    // Past this check y is not negative, so the division below cannot round a point above the
    // viewport into the first row.
    if (!viewport()->rect().contains(point)) {
        return -1;
    }
    const int row = FirstShownRow() + point.y() / rowHeight_;
    return row < rows_ ? row : -1;
}

// Scrolls as little as brings the whole row into view, and not at all if it is there. With 3 full
// rows, going down to row 8 sets the bar to 6, which shows 6, 7 and 8.
void StepListView::ScrollTo(int row) {
    if (row < 0 || row >= rows_) {
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    if (row < bar->value()) {
        bar->setValue(row);
    } else if (row >= bar->value() + FullRowsShown()) {
        bar->setValue(row - FullRowsShown() + 1);
    }
}

void StepListView::SetCursorRow(int row) {
    // Callers may pass a row beyond either end: Up on row 0 asks for -1 and stays on 0. An empty
    // list has the cursor at -1, which ScrollTo ignores.
    row = rows_ > 0 ? std::clamp(row, 0, rows_ - 1) : -1;
    const bool moved = row != cursor_;
    cursor_ = row;
    ScrollTo(row);
    // Repaints even if the cursor stays, since the model's selected row may have changed under it.
    viewport()->update();
    if (moved) {
        TellFocus();
    }
}

void StepListView::TellFocus() {
    // A screen reader follows the cursor: the row it stands on is the focus.
    if (cursor_ >= 0 && hasFocus()) {
        // The child number is the row, as ListAccessible::child takes it.
        QAccessibleEvent focus(this, QAccessible::Focus);
        focus.setChild(cursor_);
        QAccessible::updateAccessibility(&focus);
    }
}

void StepListView::CountChanged() {
    // Comes before the accessibility event and the scroll range, as both work from the new count.
    rows_ = model_.rowCount();
    cursor_ = rows_ > 0 ? std::clamp(cursor_, 0, rows_ - 1) : -1;
    if (QAccessible::isActive()) {
        // The rows a screen reader was given may stand for other steps now.
        QAccessibleTableModelChangeEvent change(this, QAccessibleTableModelChangeEvent::ModelReset);
        QAccessible::updateAccessibility(&change);
    }
    UpdateScrollRange();
    viewport()->update();
}

void StepListView::MeasureRows() {
    QStyleOptionViewItem option = RowOption(*this);
    // The text's content does not matter: every row has one line in the same font, so a single
    // measurement serves the whole list.
    option.text = QStringLiteral("1");
    // At least 1, because FullRowsShown, RowAt and paintEvent divide by it.
    rowHeight_ = std::max(
        1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
    verticalScrollBar()->setSingleStep(1);
    UpdateScrollRange();
}

void StepListView::UpdateScrollRange() {
    QScrollBar* bar = verticalScrollBar();
    const int shown = FullRowsShown();
    bar->setPageStep(shown);
    // The last position shows the last full page: 10 rows with 3 shown end at 7, for rows 7 to 9.
    // If all rows fit, the range is 0 to 0.
    bar->setRange(0, std::max(0, rows_ - shown));
}

// The distances given are in rows, as the bar's value is, so they are no use for shifting pixels
// and the whole viewport is painted again.
void StepListView::scrollContentsBy(int, int) {
    viewport()->update();
}

void StepListView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The range comes first because the bar limits its value to it. Of 10 rows, shrinking from 5
    // shown to 3 with the cursor on row 9 needs position 7, but the old maximum was 5.
    UpdateScrollRange();
    ScrollTo(cursor_);
}

void StepListView::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // Either can change the height of a row, and with it the number of rows that fit.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        MeasureRows();
    }
}

void StepListView::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    QStyle* s = style();
    QStyleOptionViewItem base = RowOption(*this);
    const int first = FirstShownRow();
    // The row cut by the lower edge is painted too: 100 pixels with rows of 30 and row 5 first
    // give rows 5 to 8. An empty list gives -1 and the loop does not run.
    const int last = std::min(rows_ - 1, first + viewport()->height() / rowHeight_);
    const int selected = SelectedRow();
    for (int row = first; row <= last; ++row) {
        QStyleOptionViewItem item = base;
        item.rect = RowRect(row);
        const PlainLiveShape shape = model_.ShapeAt(row);
        item.text = StepListModel::RowText(row + 1, shape);
        if (row == selected) {
            item.state |= QStyle::State_Selected;
        }
        if (row == cursor_ && hasFocus()) {
            item.state |= QStyle::State_HasFocus;
        }
        // The style paints the row's background, selection included, so the play area must be
        // drawn after it or be covered.
        s->drawControl(QStyle::CE_ItemViewItem, &item, &painter, this);
        const QRect space = s->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, this);
        // The largest square that fits the space the style left, up to kThumbnail, centred in it;
        // PaintPlayArea counts on equal sides.
        const int side = std::min({space.width(), space.height(), kThumbnail});
        const QRect frame(space.left() + (space.width() - side) / 2,
                          space.top() + (space.height() - side) / 2, side, side);
        const QPalette::ColorGroup group =
            (item.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
        // Text on Base in a selected row as well, because the play area fills its own ground and
        // does not stand on the highlight.
        PaintPlayArea(painter, frame, shape, item.palette.color(group, QPalette::Text),
                      item.palette.color(group, QPalette::Base));
    }
}

bool StepListView::event(QEvent* event) {
    // Accepting this event makes Qt send the key on as an ordinary key press, which reaches
    // keyPressEvent. The keys below are the ones handled there, and the two lists have to change
    // together.
    if (event->type() == QEvent::ShortcutOverride) {
        // A tool window shares its main window's shortcuts: Home, End, Page Up and Down would
        // move the editor instead of the list's cursor.
        switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return true;
        default:
            break;
        }
    }
    return QAbstractScrollArea::event(event);
}

bool StepListView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int row = RowAt(help->pos());
        if (row >= 0) {
            // The row's rectangle makes the tip go away when the mouse leaves that row.
            QToolTip::showText(help->globalPos(),
                               model_.index(row, 0).data(Qt::ToolTipRole).toString(), viewport(),
                               RowRect(row));
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void StepListView::keyPressEvent(QKeyEvent* event) {
    // One row less than is shown, so that a row stays in sight as a landmark: 10 full rows page by
    // 9.
    const int page = std::max(1, FullRowsShown() - 1);
    switch (event->key()) {
    case Qt::Key_Up:
        SetCursorRow(cursor_ - 1);
        break;
    case Qt::Key_Down:
        SetCursorRow(cursor_ + 1);
        break;
    case Qt::Key_PageUp:
        SetCursorRow(cursor_ - page);
        break;
    case Qt::Key_PageDown:
        SetCursorRow(cursor_ + page);
        break;
    case Qt::Key_Home:
        SetCursorRow(0);
        break;
    case Qt::Key_End:
        // With no rows this asks for -1, which SetCursorRow keeps as no cursor.
        SetCursorRow(rows_ - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (cursor_ >= 0) {
            emit Activated(cursor_);
        }
        break;
    default:
        // Esc and the rest go on to the window.
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

void StepListView::mousePressEvent(QMouseEvent* event) {
    // Remembers where the press began. Any other button, or a press below the last row, stores -1,
    // which no release can match.
    pressedRow_ = event->button() == Qt::LeftButton ? RowAt(event->position().toPoint()) : -1;
    if (pressedRow_ >= 0) {
        SetCursorRow(pressedRow_);
    }
}

void StepListView::mouseReleaseEvent(QMouseEvent* event) {
    const int row = RowAt(event->position().toPoint());
    // A click needs press and release on the same row, so dragging off a row before letting go
    // activates nothing.
    const bool click = event->button() == Qt::LeftButton && row >= 0 && row == pressedRow_ &&
                       !releaseEndsDoubleClick_;
    // Both are cleared before Activated is emitted, so whatever its receivers do, the next press
    // starts afresh.
    pressedRow_ = -1;
    releaseEndsDoubleClick_ = false;
    if (click) {
        emit Activated(row);
    }
}

void StepListView::mouseDoubleClickEvent(QMouseEvent* event) {
    const int row = event->button() == Qt::LeftButton ? RowAt(event->position().toPoint()) : -1;
    if (row >= 0) {
        // Qt sends press, release, double click, release. Activated goes out at the first release
        // and again here; the flag keeps the last release from sending a third.
        releaseEndsDoubleClick_ = true;
        SetCursorRow(row);
        emit Activated(row);
    }
}

void StepListView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The focus mark is painted in the viewport, on the cursor's row, so gaining or losing the
    // focus has to repaint it.
    viewport()->update();
    TellFocus();
}

void StepListView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

} // namespace morva
