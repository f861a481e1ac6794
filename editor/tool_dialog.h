#pragma once

#include <QDialog>
#include <QList>

class QKeyEvent;
class QLabel;
class QShowEvent;

namespace morva {

// The click tools' dialogs: modal over the window that shows them, a fixed border and a
// client size in twips, and no cancel button, so Esc does nothing; Enter presses the
// dialog's default button.
class ToolDialog : public QDialog {
    Q_OBJECT

public:
    ToolDialog(const QString& title, int clientWidthTwips, int clientHeightTwips, QWidget* parent);

protected:
    // Labels sized to their text each time the dialog is shown; the one that explains the
    // dialog also kept inside it. Measuring waits for the showing, so the editor's start
    // does not lay out texts that may never be seen.
    void SizeOnShow(QLabel* label);
    void FitOnShow(QLabel* label);

    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QList<QLabel*> sized_;
    QLabel* fitted_ = nullptr;
};

} // namespace morva
