#pragma once

#include "editor/tool_dialog.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace morva {

class Module1;

// The size dialog: sets the live shape's height and width to typed values in 500..5000.
class FrmSize final : public ToolDialog {
    Q_OBJECT

public:
    explicit FrmSize(Module1& module);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* txtHeight = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* txtWidth = nullptr;
    QPushButton* cmdClose = nullptr;

    void cmdClose_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    Module1& module_;
};

} // namespace morva
