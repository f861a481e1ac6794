#pragma once

#include "editor/tool_dialog.h"

#include <cstdint>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;

namespace morva {

// The shape-kind picker: gives back the kind of the chosen list item.
class FrmSelectShape final : public ToolDialog {
    Q_OBJECT

public:
    explicit FrmSelectShape(QWidget* parent);

    QLabel* Label1 = nullptr;
    QListWidget* lstShape = nullptr;
    QPushButton* cmdClose = nullptr;

    // Shows the picker modally. The kind of the item chosen when cmdClose was pressed, or
    // nullopt: no item chosen, or the picker closed from its title bar.
    std::optional<std::int16_t> ChooseKind();

    void Form_Load();
    void cmdClose_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::optional<std::int16_t> chosen_;
};

} // namespace morva
