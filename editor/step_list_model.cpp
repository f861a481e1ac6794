#include "editor/step_list_model.h"

#include "editor/module1.h"
#include "editor/shape_widget.h"
#include "platform/typed_number.h"

#include <QVariant>

namespace morva {

namespace {

constexpr float kPlayAreaTwips = 6500;

PlainLiveShape ShapeOfRecord(const StepRecord& record) {
    PlainLiveShape shape;
    shape.SetShape(static_cast<std::int16_t>(record.Kind));
    shape.SetHeight(static_cast<float>(record.Height));
    shape.SetWidth(static_cast<float>(record.Width));
    shape.SetTop(static_cast<float>(record.Top));
    shape.SetLeft(static_cast<float>(record.Left));
    return shape;
}

} // namespace

StepListModel::StepListModel(Module1& document, QObject* parent)
    : QAbstractListModel(parent), document_(document) {
    rows_ = document_.Store().StepCount();
    current_ = CurrentRow();
    // Every command that moves, adds, removes or reloads steps ends by telling the status
    // line; an edit of the live shape alone tells ShapeChanged.
    connect(&document_, &Module1::StatusChanged, this, &StepListModel::Follow);
    connect(&document_, &Module1::ShapeChanged, this, &StepListModel::FollowShape);
}

int StepListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int StepListModel::CurrentRow() const {
    const StepStore& store = document_.Store();
    return store.StepCount() > 0 ? store.CurrentStep() - 1 : -1;
}

PlainLiveShape StepListModel::ShapeAt(int row) const {
    if (row == CurrentRow()) {
        return document_.ShapeValues();
    }
    return ShapeOfRecord(document_.Store().Record(row + 1));
}

QVariant StepListModel::data(const QModelIndex& index, int role) const {
    // The count is checked against the store, not only the rows told: a view never reads
    // past the records whatever it was told last.
    if (!index.isValid() || index.row() < 0 || index.row() >= rows_ ||
        index.row() >= document_.Store().StepCount()) {
        return {};
    }
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return RowText(row + 1, ShapeAt(row));
    case Qt::AccessibleTextRole:
        return AccessibleRowText(row + 1, ShapeAt(row));
    case OutsideRole:
        return Outside(ShapeAt(row));
    case StepRole:
        return row + 1;
    default:
        return {};
    }
}

bool StepListModel::Outside(const LiveShape& shape) {
    return shape.Left() < 0 || shape.Top() < 0 || shape.Left() + shape.Width() > kPlayAreaTwips ||
           shape.Top() + shape.Height() > kPlayAreaTwips;
}

QString StepListModel::RowText(std::int32_t step, const LiveShape& shape) {
    const QString gap = QStringLiteral("　");
    QString text = QString::number(step) + gap + ShapeKindName(shape.Shape()) + gap +
                   QStringLiteral("縦 ") + ShortestDecimal(shape.Height()) +
                   QStringLiteral(" × 横 ") + ShortestDecimal(shape.Width()) + gap +
                   QStringLiteral("左 ") + ShortestDecimal(shape.Left()) + gap +
                   QStringLiteral("上 ") + ShortestDecimal(shape.Top());
    if (Outside(shape)) {
        text += gap + QStringLiteral("※はみ出し");
    }
    return text;
}

QString StepListModel::AccessibleRowText(std::int32_t step, const LiveShape& shape) {
    QString text = QStringLiteral("ステップ") + QString::number(step) + QStringLiteral("、") +
                   DescribeShape(shape);
    if (Outside(shape)) {
        text += QStringLiteral("、プレイエリアの外にはみ出しています");
    }
    return text;
}

void StepListModel::Follow() {
    const int count = document_.Store().StepCount();
    if (count != rows_) {
        beginResetModel();
        rows_ = count;
        endResetModel();
    } else {
        // A commit or an undo may have changed any record.
        emit Repaint();
    }
    current_ = CurrentRow();
    emit CurrentRowChanged(current_);
}

void StepListModel::FollowShape() {
    // A load or a new step tells ShapeChanged before the status line: the rows follow the
    // store at once, so that no painting in between reads a stale count.
    if (document_.Store().StepCount() != rows_ || CurrentRow() != current_) {
        Follow();
        return;
    }
    emit Repaint();
}

} // namespace morva
