#pragma once

#include "editor/tool_dialog.h"

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace morva {

class Dialogs;

// The size dialog: asks for a height and a width in 500..5000.
class FrmSize final : public ToolDialog {
    Q_OBJECT

public:
    FrmSize(Dialogs& dialogs, QWidget* parent);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtWidth = nullptr;
    QPushButton* cmdClose = nullptr;

    struct Size {
        float height;
        float width;
    };
    // Shows the dialog modally with the current values as text. The typed size once both
    // boxes pass, or nullopt when the dialog is closed from its title bar.
    std::optional<Size> AskSize(const QString& height, const QString& width);

    void cmdClose_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Dialogs& dialogs_;
    std::optional<Size> answer_;
    // Set while the dialog opens: the focus it gives its first box empties that box, a
    // later return of the focus from another program does not.
    bool opening_ = false;
};

} // namespace morva
