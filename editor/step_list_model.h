#pragma once

#include "problem/live_shape.h"

#include <QAbstractListModel>
#include <cstdint>

namespace morva {

class Module1;

// The steps of the document as a list, one row a step, read from the store as the view asks:
// the model keeps no copy of the records. The current step's row shows the live shape, its
// uncommitted edits included.
//
// A change that leaves the number of steps alone is told by Repaint: the rows shown are
// painted again. A change of the count resets the model; the view places its rows by
// arithmetic, so a reset costs it no more than a repaint.
class StepListModel final : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        // True when the shape reaches outside the play area.
        OutsideRole = Qt::UserRole + 1,
        // The step's number, 1-based.
        StepRole,
    };

    explicit StepListModel(Module1& document, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // The editor's current step as a row, -1 with no problem.
    int CurrentRow() const;
    // The shape row shows: the live shape on the current row, the stored record elsewhere.
    PlainLiveShape ShapeAt(int row) const;

    // "3　正方形　縦 500 × 横 500　左 120　上 240", with a mark when it reaches outside.
    static QString RowText(std::int32_t step, const LiveShape& shape);
    // RowText as a screen reader says it.
    static QString AccessibleRowText(std::int32_t step, const LiveShape& shape);
    static bool Outside(const LiveShape& shape);

signals:
    // The rows' contents changed, not their number: shown rows are to be painted again.
    void Repaint();
    // The editor stands on another row, or the rows were reset.
    void CurrentRowChanged(int row);

private:
    void Follow();
    void FollowShape();

    Module1& document_;
    int rows_ = 0;
    int current_ = -1;
};

} // namespace morva
