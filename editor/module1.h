#pragma once

#include "editor/app_info.h"
#include "platform/dialogs.h"
#include "problem/step_store.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace morva {

class FrmMain;
class FrmSelectShape;
class FrmSize;

// The editor's shared routines and its one problem in memory. main makes one and hands it
// to every window; each window registers itself here when it is made.
class Module1 {
public:
    explicit Module1(Dialogs& dialogs);
    Module1(const Module1&) = delete;
    Module1& operator=(const Module1&) = delete;

    StepStore& Store() { return store_; }
    Dialogs& Boxes() { return dialogs_; }

    QPointer<FrmMain> frmMain;
    QPointer<FrmSelectShape> frmSelectShape;
    QPointer<FrmSize> frmSize;

    // A fresh one-step problem with no file; shows and hides nothing.
    void NewProblem();
    // "現在のステップ：n / 最大ステップ：m" on frmMain's status line.
    void ShowStepStatus();
    // Closes every window in order, each once; the process ends after the outermost call.
    void UnloadAllForms();

    // True once a window has been closed by UnloadAllForms (or is being closed).
    bool IsUnloaded(const QWidget* window) const;
    // How the process ends; tests count the calls instead.
    std::function<void()> EndProcess;
    int EndRequests() const { return endRequests_; }

private:
    Dialogs& dialogs_;
    StepStore store_;
    QList<const QWidget*> unloaded_;
    int unloadDepth_ = 0;
    int endRequests_ = 0;
};

} // namespace morva
