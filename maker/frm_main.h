#pragma once

#include "maker/random_source.h"
#include "platform/common_dialog.h"
#include "platform/dialogs.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace morva {

// The generator's only window: a step count, one button, and the save dialog.
class frmMain final : public QWidget {
    Q_OBJECT

public:
    frmMain(RandomSource& random, Dialogs& dialogs, QWidget* parent = nullptr);

    QGroupBox* Frame2 = nullptr;
    QLineEdit* txtStep = nullptr;
    QLabel* lblStep = nullptr;
    QPushButton* cmdMake = nullptr;
    CommonDialog CommonDialog1;

    void cmdMake_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void MakeProblem();
    void FailurePath();

    RandomSource& random_;
    Dialogs& dialogs_;
};

} // namespace morva
