/*
 * Shows a small fixed-size window that turns a typed step count into a saved problem file. A click
 * or Enter reaches cmdMake_Click, which runs MakeProblem: check the count, make the steps in
 * memory, ask for a file name, write the file. Each stage starts only when the one before it
 * succeeded. A count refused by the first check brings a message and leaves the text in place;
 * later failures go through FailurePath, which empties the box without a message.
 */
#include "maker/frm_main.h"

#include "maker/app_info.h"
#include "maker/generator.h"
#include "platform/accessible_role.h"
#include "platform/fixed_window.h"
#include "platform/twips.h"
#include "platform/typed_number.h"
#include "platform/wait_cursor.h"
#include "problem/problem_file.h"

#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace morva {

namespace {

// Layout in twips (children relative to their frame).
constexpr int kClientWidth = 2565;
constexpr int kClientHeight = 1485;
constexpr TwipsPlace kFrame2{120, 120, 2295, 615};
constexpr TwipsPlace kTxtStep{120, 240, 1455, 270};
constexpr TwipsPlace kLblStep{1680, 285, 0, 0};
constexpr TwipsPlace kCmdMake{120, 840, 2295, 495};

// Each value is a different single bit, so the sum 2 + 4 + 4096 = 4102 equals their bitwise OR; a
// flag added twice would carry into another bit.
constexpr int kSaveFlags =
    CommonDialog::kOverwritePrompt + CommonDialog::kHideReadOnly + CommonDialog::kFileMustExist;

} // namespace

frmMain::frmMain(RandomSource& random, Dialogs& dialogs, QWidget* parent)
    : QWidget(parent, Qt::Window | kFixedBorder), random_(random), dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kMakerTitle);
    // A top-level window, not a filler, to assistive technology.
    SetAccessibleRole(this, QAccessible::Window);
    setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));

    Frame2 = new QGroupBox(QStringLiteral("ステップ数"), this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(kFrame2.Pixels());

    txtStep = new QLineEdit(Frame2);
    txtStep->setObjectName(QStringLiteral("txtStep"));
    txtStep->setAccessibleDescription(QStringLiteral("作成する問題のステップ数"));
    txtStep->setGeometry(kTxtStep.Pixels());

    lblStep = new QLabel(QStringLiteral("STEP"), Frame2);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    // kLblStep holds no width or height, so only its corner is used and adjustSize takes the size
    // from the text and font.
    lblStep->move(kLblStep.TopLeft());
    lblStep->adjustSize();

    cmdMake = new QPushButton(QStringLiteral("MORVAデータを作成"), this);
    cmdMake->setObjectName(QStringLiteral("cmdMake"));
    cmdMake->setGeometry(kCmdMake.Pixels());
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
    // Exceptions must not pass from a slot into Qt's event loop, so even a failed allocation for a
    // large count ends here as an ordinary failure.
    try {
        MakeProblem();
    } catch (...) {
        FailurePath();
    }
}

void frmMain::MakeProblem() {
    // The negated >= also refuses NaN, which a plain < 1.0 would let through.
    if (!(LeadingNumber(txtStep->text()) >= 1.0)) {
        dialogs_.Message(QStringLiteral("正しいステップ数を入力してください。"),
                         MessageIcon::Information, MessageButtons::Ok);
        txtStep->setFocus();
        return;
    }

    // The text is converted again because the first check sets no upper limit: 3000000000 is at
    // least 1 but has no 32-bit signed value.
    const std::optional<std::int32_t> count = WholeNumberToInt32(txtStep->text());
    if (!count || *count < 1) {
        FailurePath();
        return;
    }

    std::optional<std::vector<StepRecord>> steps;
    {
        // The inner scope ends the wait cursor before the save dialog opens, while steps outlives
        // it.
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
        written = static_cast<bool>(WriteStepRecords(CommonDialog1.FileName, *steps));
        // Frees the records while the wait cursor is still up, before the closing message waits
        // for the user.
        steps.reset();
    }
    if (!written) {
        FailurePath();
        return;
    }

    dialogs_.Message(QString::number(*count) + QStringLiteral(" STEPのMORVA問題を作成しました。"),
                     MessageIcon::Information, MessageButtons::Ok);
}

void frmMain::FailurePath() {
    txtStep->clear();
}

} // namespace morva
