#pragma once

#include "platform/common_dialog.h"

#include <QMainWindow>
#include <cstdint>

class QAction;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;
class QToolButton;

namespace morva {

class LiveShape;
class Module1;
class ShapeWidget;

// The editor's main window: the play area with the live shape, the step buttons, the
// click tools, the status line and the menu bar.
class FrmMain final : public QMainWindow {
    Q_OBJECT

public:
    explicit FrmMain(Module1& module);

    LiveShape& ShpMain();
    void SetStatusText(const QString& text);
    QString StatusText() const;
    bool DragMode() const { return dragMode_; }
    // The index of the selected tool: 0, 2, 3 or 4.
    int SelectedTool() const;

    CommonDialog CommonDialog1;

    // Step navigation.
    void MoveToStep(std::int32_t target);
    void Back();
    void Next();
    void GoToStep();

    // The click tools.
    void Enlarge();
    void Shrink();

    // The play area's events, X and Y in twips from Frame1's outer top-left corner.
    void Frame1_MouseDown(Qt::MouseButton button, float x, float y);
    void Frame1_MouseMove(float x, float y);
    void optControl_Click(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void UpdatePlayAreaCursor(int index);

    Module1& module_;
    QGroupBox* Frame1 = nullptr;
    ShapeWidget* shpMain = nullptr;
    QGroupBox* Frame2 = nullptr;
    QPushButton* cmdBackStep = nullptr;
    QPushButton* cmdNextStep = nullptr;
    QGroupBox* Frame3 = nullptr;
    QButtonGroup* optControl = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* statusText_ = nullptr;
    bool dragMode_ = false;
};

} // namespace morva
