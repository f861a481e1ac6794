/*
 * Builds a dialog of fixed size and leaves label measuring to showEvent, which runs before the
 * base class handles each showing. SizeOnShow collects labels, while FitOnShow keeps just the last
 * one given.
 */
#include "editor/tool_dialog.h"

#include "editor/fit_label.h"
#include "platform/fixed_window.h"
#include "platform/twips.h"

#include <QKeyEvent>
#include <QLabel>

namespace morva {

ToolDialog::ToolDialog(const QString& title, int clientWidthTwips, int clientHeightTwips,
                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | kFixedBorder);
    setModal(true);
    setFixedSize(TwipsToPixels(clientWidthTwips), TwipsToPixels(clientHeightTwips));
}

void ToolDialog::SizeOnShow(QLabel* label) {
    sized_.append(label);
}

void ToolDialog::FitOnShow(QLabel* label) {
    fitted_ = label;
}

void ToolDialog::showEvent(QShowEvent* event) {
    for (QLabel* label : sized_) {
        label->adjustSize();
    }
    if (fitted_ != nullptr) {
        // Leaves the same margin on both sides: a label at x 10 in a dialog 300 wide gets 280.
        FitLabel(fitted_, width() - 2 * fitted_->x());
    }
    QDialog::showEvent(event);
}

void ToolDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog's own handler would reject the dialog on Esc.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace morva
