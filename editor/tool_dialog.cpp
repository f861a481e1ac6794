#include "editor/tool_dialog.h"

#include "platform/fixed_window.h"
#include "platform/twips.h"

#include <QKeyEvent>

namespace morva {

ToolDialog::ToolDialog(const QString& title, int clientWidthTwips, int clientHeightTwips,
                       QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setWindowFlags(Qt::Dialog | kFixedBorder);
    setModal(true);
    setFixedSize(TwipsToPixels(clientWidthTwips), TwipsToPixels(clientHeightTwips));
}

void ToolDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace morva
