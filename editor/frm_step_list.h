#pragma once

#include <QWidget>

namespace morva {

class Module1;
class StepListModel;
class StepListView;

// ステップ一覧: every step with a small drawing of its shape, the current one marked and kept
// in view. A click, Return or a double click on a row goes to that step as Go to does. It
// belongs to the main window: it hides with it and comes back with it; its close box only
// hides it.
class FrmStepList final : public QWidget {
    Q_OBJECT

public:
    FrmStepList(Module1& document, QWidget* mainWindow);

    // Shows the list, or brings it to the front, with the current step in view.
    void Open();

    StepListView* List() const { return list_; }
    StepListModel* Model() const { return model_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Go(int row);

    Module1& document_;
    StepListModel* model_ = nullptr;
    StepListView* list_ = nullptr;
    // Shown when the main window hid: it comes back when the main window does.
    bool hiddenWithMain_ = false;
    bool placed_ = false;
};

} // namespace morva
