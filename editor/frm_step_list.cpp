#include "editor/frm_step_list.h"

#include "editor/module1.h"
#include "editor/step_list_model.h"
#include "problem/step_record.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QListView>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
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
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF border = frame.adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(ink, 1));
    painter.setBrush(ground);
    painter.drawRect(border);
    const double scale = frame.width() / kPlayAreaTwips;
    const double left = shape.Left();
    const double top = shape.Top();
    const double width = shape.Width();
    const double height = shape.Height();
    if (std::isfinite(left) && std::isfinite(top) && std::isfinite(width) &&
        std::isfinite(height) && width > 0 && height > 0) {
        const auto place = [&](double twips, double origin) {
            return std::clamp(origin + twips * scale, origin - kFar, origin + kFar);
        };
        QRectF box(QPointF(place(left, frame.left()), place(top, frame.top())),
                   QPointF(place(left + width, frame.left()), place(top + height, frame.top())));
        if (IsSquareKind(shape.Shape())) {
            const double side = std::min(box.width(), box.height());
            const QPointF centre = box.center();
            box = QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
        }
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
        default:
            painter.drawRect(box);
            break;
        }
    }
    painter.restore();
}

// A row: the style's own item, its decoration space holding the drawing of the play area.
class StepRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QWidget* widget = option.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);
        const auto* model = qobject_cast<const StepListModel*>(index.model());
        if (model == nullptr || index.row() >= model->rowCount()) {
            return;
        }
        const QRect space = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &item, widget);
        const int side = std::min({space.width(), space.height(), FrmStepList::kThumbnail});
        const QRect frame(space.left() + (space.width() - side) / 2,
                          space.top() + (space.height() - side) / 2, side, side);
        const QPalette::ColorGroup group =
            (item.state & QStyle::State_Enabled) != 0 ? QPalette::Normal : QPalette::Disabled;
        PaintPlayArea(*painter, frame, model->ShapeAt(index.row()),
                      item.palette.color(group, QPalette::Text),
                      item.palette.color(group, QPalette::Base));
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        // Room for the drawing where an icon would stand; the style lays the text beside it.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(FrmStepList::kThumbnail, FrmStepList::kThumbnail);
    }
};

} // namespace

FrmStepList::FrmStepList(Module1& document, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), document_(document) {
    setObjectName(QStringLiteral("frmStepList"));
    setWindowTitle(QStringLiteral("ステップ一覧"));
    model_ = new StepListModel(document_, this);
    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("lstSteps"));
    list_->setAccessibleName(QStringLiteral("ステップ一覧"));
    list_->setAccessibleDescription(QStringLiteral("選択するとそのステップに移動します"));
    // Every row is as high as the first: the view places a row by arithmetic, so a million
    // steps scroll as ten do, and only the rows shown are drawn.
    list_->setUniformItemSizes(true);
    list_->setItemDelegate(new StepRowDelegate(list_));
    // The selection is the editor's step alone; the keys move the cursor, Return goes.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setModel(model_);
    list_->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list_);

    connect(list_, &QAbstractItemView::clicked, this, &FrmStepList::Go);
    connect(list_, &QAbstractItemView::activated, this, &FrmStepList::Go);
    connect(model_, &StepListModel::Repaint, list_->viewport(), qOverload<>(&QWidget::update));
    connect(model_, &StepListModel::CurrentRowChanged, this, &FrmStepList::ShowCurrent);
    ShowCurrent(model_->CurrentRow());
    if (mainWindow != nullptr) {
        mainWindow->installEventFilter(this);
    }
}

void FrmStepList::Open() {
    hiddenWithMain_ = false;
    if (!placed_ && parentWidget() != nullptr) {
        placed_ = true;
        // Beside the main window where the screen has room, else over its right edge.
        // Wide enough for a long row unelided: a large step number, the longest kind name,
        // fractional sizes and the mark.
        PlainLiveShape longest;
        longest.SetShape(static_cast<std::int16_t>(ShapeKind::RoundedSquare));
        longest.SetHeight(4999.5f);
        longest.SetWidth(4999.5f);
        longest.SetLeft(-1000.5f);
        longest.SetTop(6499.5f);
        const int text =
            list_->fontMetrics().horizontalAdvance(StepListModel::RowText(10000000, longest));
        const QRect main = parentWidget()->frameGeometry();
        QRect room(0, 0, 1 << 20, 1 << 20);
        if (const QScreen* screen = parentWidget()->screen()) {
            room = screen->availableGeometry();
        }
        const int width = std::min(text + kThumbnail + 64, room.width());
        const int height = std::min(std::max(320, parentWidget()->height()),
                                    room.bottom() - std::max(room.top(), main.top()) - 32);
        resize(width, std::max(160, height));
        const int x = std::min(main.right() + 8, room.right() - frameGeometry().width());
        move(std::max(room.left(), x), std::max(room.top(), main.top()));
    }
    show();
    raise();
    activateWindow();
    ShowCurrent(model_->CurrentRow());
    list_->setFocus();
}

void FrmStepList::ShowCurrent(int row) {
    const QModelIndex index = model_->index(row, 0);
    if (!index.isValid()) {
        list_->selectionModel()->clear();
        return;
    }
    list_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    list_->scrollTo(index);
}

void FrmStepList::Go(const QModelIndex& index) {
    const int row = index.row();
    if (!index.isValid() || row < 0 || row >= document_.Store().StepCount()) {
        return;
    }
    document_.MoveToStep(row + 1);
}

bool FrmStepList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::ShortcutOverride) {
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
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Hide && isVisible()) {
            hiddenWithMain_ = true;
            hide();
        } else if (event->type() == QEvent::Show && hiddenWithMain_) {
            hiddenWithMain_ = false;
            show();
            ShowCurrent(model_->CurrentRow());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmStepList::closeEvent(QCloseEvent* event) {
    // Only hidden: it keeps its place and size for the next opening.
    hiddenWithMain_ = false;
    event->accept();
}

void FrmStepList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace morva
