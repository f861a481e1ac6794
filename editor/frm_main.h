#pragma once

#include "editor/command_gate.h"

#include <QMainWindow>
#include <cstdint>

class QAction;
class QButtonGroup;
class QDialog;
class QKeyEvent;
class QGroupBox;
class QLabel;
class QPushButton;
class QStatusBar;

namespace morva {

class FrmSelectShape;
class FrmSize;
class Module1;
class ShapeWidget;

// The click tools, by their index in the control array optControl (there is no 1).
enum class Tool : int {
    ChangeShape = 0,
    Enlarge = 2,
    Shrink = 3,
    SpecifySize = 4,
};

// The editor's main window: the play area with the live shape, the step buttons, the
// click tools, the status line and the menu bar. Its handlers call the document's commands;
// its caption and status line follow the document's signals.
class FrmMain final : public QMainWindow {
    Q_OBJECT

public:
    explicit FrmMain(Module1& module);

    // The dialogs this window shows, made after it.
    void AttachDialogs(FrmSelectShape& picker, FrmSize& size, QDialog* about);

    // What the play area shows; the document holds the live shape itself.
    const ShapeWidget& ShpMain() const;
    QString StatusText() const;
    bool DragMode() const { return dragMode_; }
    Tool SelectedTool() const;

    // The play area's events, X and Y in twips from Frame1's outer top-left corner.
    void Frame1_MouseDown(Qt::MouseButton button, float x, float y);
    void Frame1_MouseMove(float x, float y);
    // The play area's keys: Space and Return apply the tool as a left click does, the arrows
    // move the shape (Shift: ten times as far). False: not a key of the play area.
    bool Frame1_KeyDown(const QKeyEvent& key);
    void optControl_Click(int index);

    void setVisible(bool visible) override;

signals:
    // ステップの移動 > ステップ一覧.
    void StepListWanted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void BuildMenus();
    void Place();
    void KeepStatusSize();
    void UpdatePlayAreaCursor(int index);
    // The status line and the shape as the description of every control a person works from.
    void TellNews();
    void TellNewsSoon();
    static void Tell(QWidget* control, const QString& news);

    Module1& module_;
    FrmSelectShape* frmSelectShape_ = nullptr;
    FrmSize* frmSize_ = nullptr;
    QDialog* frmAbout_ = nullptr;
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
    bool cursorFollowsScreen_ = false;
    // The tool and pixel ratio the play area's cursor was made for.
    int cursorTool_ = -1;
    qreal cursorRatio_ = 0;
    bool placed_ = false;
    bool statusSizeKept_ = false;
    bool newsPending_ = false;
    CommandGate gate_;
};

} // namespace morva
