#include "frm_main.h"

#include "fixed_window.h"
#include "generator.h"
#include "problem_file.h"
#include "twips.h"
#include "typed_number.h"

#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace morva {

namespace {

// Layout in twips: left, top, width, height (children relative to their frame).
constexpr int kClientWidth = 2565;
constexpr int kClientHeight = 1485;
constexpr int kFrame2[] = {120, 120, 2295, 615};
constexpr int kTxtStep[] = {120, 240, 1455, 270};
constexpr int kLblStepLeft = 1680;
constexpr int kLblStepTop = 285;
constexpr int kCmdMake[] = {120, 840, 2295, 495};

constexpr int kSaveFlags =
    CommonDialog::kOverwritePrompt + CommonDialog::kHideReadOnly + CommonDialog::kFileMustExist;

QRect Place(const int (&box)[4]) { return TwipsRect(box[0], box[1], box[2], box[3]); }

// The wait cursor for as long as a long piece of work runs, whichever way it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

} // namespace

frmMain::frmMain(RandomSource& random, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | kFixedBorder),
      random_(random), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("MORVA Maker"));
    setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));

    Frame2 = new QGroupBox(QStringLiteral("ステップ数"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(Place(kFrame2));

    txtStep = new QLineEdit(Frame2);
    txtStep->setObjectName(QStringLiteral("txtStep"));
    txtStep->setGeometry(Place(kTxtStep));

    lblStep = new QLabel(QStringLiteral("STEP"), Frame2);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->move(TwipsToPixels(kLblStepLeft), TwipsToPixels(kLblStepTop));
    lblStep->adjustSize();

    cmdMake = new QPushButton(QStringLiteral("MORVAデータを作成"), this);
    cmdMake->setObjectName(QStringLiteral("cmdMake"));
    cmdMake->setGeometry(Place(kCmdMake));
    cmdMake->setDefault(true);
    connect(cmdMake, &QPushButton::clicked, this, &frmMain::cmdMake_Click);

    txtStep->setFocus();
}

// Enter anywhere in the window presses the default button; the text box and the button
// pass the key on to here unhandled.
void frmMain::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        cmdMake->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void frmMain::cmdMake_Click() {
    try {
        MakeProblem();
    } catch (...) {
        FailurePath();
    }
}

void frmMain::MakeProblem() {
    if (!(LeadingNumber(txtStep->text()) >= 1.0)) {
        dialogs_.Message(QStringLiteral("正しいステップ数を入力してください。"),
                         MessageIcon::Information, MessageButtons::Ok);
        txtStep->setFocus();
        return;
    }

    const std::optional<std::int32_t> count = WholeNumberToInt32(txtStep->text());
    if (!count || *count < 1) {
        FailurePath();
        return;
    }

    std::optional<std::vector<StepRecord>> steps;
    {
        const WaitCursor wait;
        steps = MakeSteps(*count, random_);
    }
    if (!steps) {
        FailurePath();
        return;
    }

    CommonDialog1.DialogTitle = QStringLiteral("MORVAセーブデータの保存");
    CommonDialog1.Filter = kProblemFileFilter;
    CommonDialog1.Flags = kSaveFlags;
    if (!CommonDialog1.ShowSave(dialogs_)) {
        FailurePath();
        return;
    }

    bool written = false;
    {
        const WaitCursor wait;
        written = WriteStepRecords(CommonDialog1.FileName, *steps);
        steps.reset();
    }
    if (!written) {
        FailurePath();
        return;
    }

    dialogs_.Message(QString::number(*count) + QStringLiteral(" STEPのMORVA問題を作成しました。"),
                     MessageIcon::Information, MessageButtons::Ok);
}

void frmMain::FailurePath() { txtStep->clear(); }

} // namespace morva
