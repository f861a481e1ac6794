#pragma once

#include <QDialog>

class QKeyEvent;

namespace morva {

// The click tools' dialogs: modal over the window that shows them, a fixed border and a
// client size in twips, and no cancel button, so Esc does nothing; Enter presses the
// dialog's default button.
class ToolDialog : public QDialog {
    Q_OBJECT

public:
    ToolDialog(const QString& title, int clientWidthTwips, int clientHeightTwips, QWidget* parent);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace morva
