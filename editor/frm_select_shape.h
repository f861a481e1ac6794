#pragma once

#include "editor/tool_dialog.h"

class QLabel;
class QListWidget;
class QPushButton;

namespace morva {

class Module1;

// The shape-kind picker: sets the live shape's kind from the chosen list item.
class FrmSelectShape final : public ToolDialog {
    Q_OBJECT

public:
    explicit FrmSelectShape(Module1& module);

    QLabel* Label1 = nullptr;
    QListWidget* lstShape = nullptr;
    QPushButton* cmdClose = nullptr;

    void Form_Load();
    void cmdClose_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Module1& module_;
};

} // namespace morva
