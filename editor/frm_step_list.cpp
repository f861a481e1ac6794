/*
 * Keeps a floating list of the document's steps beside the main window. The document feeds the
 * model and the model feeds the view; a row activated there comes back through Go as a move of the
 * document. An event filter on the main window ties the two windows' visibility together, through
 * a flag that opening and closing the list both clear. Opening goes through Open, which places the
 * window once and puts the cursor on the current step.
 */
#include "editor/frm_step_list.h"

#include "editor/module1.h"
#include "editor/step_list_model.h"
#include "editor/step_list_view.h"
#include "problem/step_record.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

namespace morva {

FrmStepList::FrmStepList(Module1& document, QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool), document_(document) {
    setObjectName(QStringLiteral("frmStepList"));
    setWindowTitle(QStringLiteral("ステップ一覧"));
    model_ = new StepListModel(document_, this);
    list_ = new StepListView(*model_, this);
    list_->setObjectName(QStringLiteral("lstSteps"));
    list_->setAccessibleName(QStringLiteral("ステップ一覧"));
    list_->setAccessibleDescription(QStringLiteral("選択するとそのステップに移動します"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(list_);

    connect(list_, &StepListView::Activated, this, &FrmStepList::Go);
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
        // Without a screen the room is about a million pixels each way, so the limits below do not
        // bite.
        QRect room(0, 0, 1 << 20, 1 << 20);
        if (const QScreen* screen = parentWidget()->screen()) {
            room = screen->availableGeometry();
        }
        const int width = std::min(text + StepListView::kThumbnail + 64, room.width());
        // With the main window 700 high from 100 down and the room ending at 1039, this is
        // min(700, 1039 - 100 - 32) = 700.
        const int height = std::min(std::max(320, parentWidget()->height()),
                                    room.bottom() - std::max(room.top(), main.top()) - 32);
        resize(width, std::max(160, height));
        // With a list 400 wide and a room ending at 1919, a main window ending at 1000 puts it at
        // 1008; one ending at 1700 gives min(1708, 1519) = 1519, over its edge.
        const int x = std::min(main.right() + 8, room.right() - frameGeometry().width());
        move(std::max(room.left(), x), std::max(room.top(), main.top()));
    }
    show();
    raise();
    activateWindow();
    list_->SetCursorRow(model_->CurrentRow());
    list_->setFocus();
}

void FrmStepList::Go(int row) {
    if (row < 0 || row >= document_.Store().StepCount()) {
        return;
    }
    // Rows count from 0 and steps from 1: row 0 is step 1.
    document_.MoveToStep(row + 1);
}

bool FrmStepList::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        // Only a list that is visible now is marked to come back; one closed earlier stays closed.
        if (event->type() == QEvent::Hide && isVisible()) {
            hiddenWithMain_ = true;
            hide();
        } else if (event->type() == QEvent::Show && hiddenWithMain_) {
            hiddenWithMain_ = false;
            show();
            list_->SetCursorRow(model_->CurrentRow());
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
