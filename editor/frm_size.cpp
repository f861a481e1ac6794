#include "editor/frm_size.h"

#include "platform/dialogs.h"
#include "platform/twips.h"
#include "platform/typed_number.h"
#include "problem/step_record.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace morva {

namespace {

// Layout in twips, inside the client area.
constexpr int kClientWidth = 4230;
constexpr int kClientHeight = 1245;
constexpr TwipsPlace kLabel1{120, 120, 3780, 180};
constexpr TwipsPlace kLabel2{120, 525, 450, 180};
constexpr TwipsPlace kTxtHeight{600, 480, 2175, 270};
constexpr TwipsPlace kLabel3{120, 885, 450, 180};
constexpr TwipsPlace kTxtWidth{600, 840, 2175, 270};
constexpr TwipsPlace kCmdClose{2880, 480, 1215, 615};

// At most four characters may be typed. Unlike a maximum length, this leaves a longer
// text put in by the size tool whole, so that a width of 12345 is refused, not cut to 1234.
class TypedLengthLimit final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return input.size() <= 4 ? Acceptable : Invalid;
    }
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, TwipsPlace place) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(place.TopLeft());
    return label;
}

bool InRange(double value) {
    return value >= kSizeMin && value <= kSizeMax;
}

} // namespace

FrmSize::FrmSize(Dialogs& dialogs, QWidget* parent)
    : ToolDialog(QStringLiteral("サイズを指定して変更"), kClientWidth, kClientHeight, parent),
      dialogs_(dialogs) {
    setObjectName(QStringLiteral("frmSize"));

    auto* validator = new TypedLengthLimit(this);
    auto makeBox = [&](const char* name, TwipsPlace place, const QString& accessibleName) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(place.Pixels());
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setValidator(validator);
        box->setAccessibleName(accessibleName);
        box->setAccessibleDescription(QStringLiteral("500から5000までのtwips"));
        box->installEventFilter(this);
        return box;
    };
    // Made in tab order: txtHeight, txtWidth, cmdClose.
    txtHeight = makeBox("txtHeight", kTxtHeight, QStringLiteral("縦幅"));
    txtWidth = makeBox("txtWidth", kTxtWidth, QStringLiteral("横幅"));
    cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(kCmdClose.Pixels());
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    setTabOrder(txtHeight, txtWidth);
    setTabOrder(txtWidth, cmdClose);

    Label1 = MakeLabel(this, "Label1",
                       QStringLiteral("変更後のサイズを指定してください。(500 ～ 5000)"), kLabel1);
    Label2 = MakeLabel(this, "Label2", QStringLiteral("縦幅："), kLabel2);
    Label3 = MakeLabel(this, "Label3", QStringLiteral("横幅："), kLabel3);
    Label2->setBuddy(txtHeight);
    Label3->setBuddy(txtWidth);
    SizeOnShow(Label2);
    SizeOnShow(Label3);

    FitOnShow(Label1);
    txtHeight->setFocus();
}

std::optional<FrmSize::Size> FrmSize::AskSize(const QString& height, const QString& width) {
    if (isVisible()) {
        return std::nullopt;
    }
    txtHeight->setText(height);
    txtWidth->setText(width);
    answer_.reset();
    opening_ = true;
    // The box that holds the focus gets it again as the dialog opens, and is emptied then.
    if (QWidget* focus = focusWidget(); focus == txtHeight || focus == txtWidth) {
        static_cast<QLineEdit*>(focus)->clear();
    }
    exec();
    opening_ = false;
    return answer_;
}

void FrmSize::cmdClose_Click() {
    // The focus moves into the refused box, which empties it for a fresh value.
    auto refuse = [this](const QString& text, QLineEdit* box) {
        dialogs_.Message(text, MessageIcon::Information);
        box->setFocus(Qt::OtherFocusReason);
        box->clear();
    };
    const double height = LeadingNumber(txtHeight->text());
    if (!InRange(height)) {
        refuse(QStringLiteral("500から5000の間で縦幅を指定してください。"), txtHeight);
        return;
    }
    const double width = LeadingNumber(txtWidth->text());
    if (!InRange(width)) {
        refuse(QStringLiteral("500から5000の間で横幅を指定してください。"), txtWidth);
        return;
    }
    answer_ = Size{static_cast<float>(height), static_cast<float>(width)};
    hide();
}

bool FrmSize::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == txtHeight || watched == txtWidth)) {
        // A click, Tab, a mnemonic or the check empties the box; the window coming back to
        // the front after another program does not, except as the dialog opens.
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        const bool returning =
            reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason;
        if (!returning || opening_) {
            static_cast<QLineEdit*>(watched)->clear();
        }
        if (reason == Qt::ActiveWindowFocusReason) {
            opening_ = false;
        }
    }
    return ToolDialog::eventFilter(watched, event);
}

void FrmSize::closeEvent(QCloseEvent* event) {
    // Closing from the title bar unloads the dialog: its next use starts on txtHeight.
    answer_.reset();
    txtHeight->setFocus();
    ToolDialog::closeEvent(event);
    event->accept();
}

} // namespace morva
