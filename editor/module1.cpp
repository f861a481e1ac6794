#include "editor/module1.h"

#include "editor/frm_main.h"
#include "editor/frm_select_shape.h"
#include "editor/frm_size.h"

#include <QCoreApplication>

namespace morva {

Module1::Module1(Dialogs& dialogs)
    : EndProcess([] { QCoreApplication::exit(0); }), dialogs_(dialogs) {}

void Module1::NewProblem() {
    store_.ResetStore();
    if (frmMain) {
        NewProblemShape(frmMain->ShpMain());
    }
    store_.SetCurrentFilePath(QString());
    if (frmMain) {
        frmMain->setWindowTitle(QStringLiteral("新規ファイル - ") + kApplicationTitle);
        frmMain->CommonDialog1.FileName.clear();
    }
    ShowStepStatus();
}

void Module1::ShowStepStatus() {
    if (!frmMain) {
        return;
    }
    frmMain->SetStatusText(QStringLiteral("現在のステップ：") +
                           QString::number(store_.CurrentStep()) + QStringLiteral(" / ") +
                           QStringLiteral("最大ステップ：") + QString::number(store_.StepCount()));
}

bool Module1::IsUnloaded(const QWidget* window) const {
    return unloaded_.contains(window);
}

void Module1::UnloadAllForms() {
    ++unloadDepth_;
    const QList<QWidget*> order = {frmMain.data(), frmSelectShape.data(), frmSize.data()};
    for (QWidget* window : order) {
        if (window == nullptr || IsUnloaded(window)) {
            continue;
        }
        // Marked first: frmMain's close event runs UnloadAllForms again, which must skip it.
        unloaded_.append(window);
        window->close();
    }
    --unloadDepth_;
    if (unloadDepth_ == 0 && endRequests_ == 0) {
        ++endRequests_;
        if (EndProcess) {
            EndProcess();
        }
    }
}

} // namespace morva
