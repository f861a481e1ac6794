#include "editor/frm_size.h"

#include "editor/fit_label.h"
#include "editor/frm_main.h"
#include "editor/module1.h"
#include "platform/twips.h"
#include "platform/typed_number.h"
#include "problem/live_shape.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>

namespace morva {

namespace {

// At most four characters may be typed. Unlike a maximum length, this leaves a longer
// text put in by the size tool whole, so that a width of 12345 is refused, not cut to 1234.
class TypedLengthLimit final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return input.size() <= 4 ? Acceptable : Invalid;
    }
};

QLabel* MakeLabel(QWidget* parent, const char* name, const QString& text, QPoint at) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    label->adjustSize();
    return label;
}

} // namespace

FrmSize::FrmSize(Module1& module)
    : ToolDialog(QStringLiteral("サイズを指定して変更"), 4230, 1245), module_(module) {
    setObjectName(QStringLiteral("frmSize"));

    auto* validator = new TypedLengthLimit(this);
    auto makeBox = [&](const char* name, QRect place) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(place);
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setValidator(validator);
        box->installEventFilter(this);
        return box;
    };
    // Made in tab order: txtHeight, txtWidth, cmdClose.
    txtHeight = makeBox("txtHeight", TwipsRect(600, 480, 2175, 270));
    txtWidth = makeBox("txtWidth", TwipsRect(600, 840, 2175, 270));
    cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(TwipsRect(2880, 480, 1215, 615));
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });
    setTabOrder(txtHeight, txtWidth);
    setTabOrder(txtWidth, cmdClose);

    Label1 =
        MakeLabel(this, "Label1", QStringLiteral("変更後のサイズを指定してください。(500 ～ 5000)"),
                  TwipsRect(120, 120, 3780, 180).topLeft());
    Label2 = MakeLabel(this, "Label2", QStringLiteral("縦幅："),
                       TwipsRect(120, 525, 450, 180).topLeft());
    Label3 = MakeLabel(this, "Label3", QStringLiteral("横幅："),
                       TwipsRect(120, 885, 450, 180).topLeft());

    FitLabel(Label1, width() - 2 * Label1->x());
    txtHeight->setFocus();
    module_.frmSize = this;
}

void FrmSize::cmdClose_Click() {
    // The focus moves into the refused box, which empties it for a fresh value.
    auto refuse = [this](const QString& text, QLineEdit* box) {
        module_.Boxes().Message(text, MessageIcon::Information);
        box->setFocus();
        box->clear();
    };
    const double height = LeadingNumber(txtHeight->text());
    if (!(height >= kSizeMin && height <= kSizeMax)) {
        refuse(QStringLiteral("500から5000の間で縦幅を指定してください。"), txtHeight);
        return;
    }
    const double width = LeadingNumber(txtWidth->text());
    if (!(width >= kSizeMin && width <= kSizeMax)) {
        refuse(QStringLiteral("500から5000の間で横幅を指定してください。"), txtWidth);
        return;
    }
    if (module_.frmMain) {
        LiveShape& shape = module_.frmMain->ShpMain();
        shape.SetHeight(static_cast<float>(height));
        shape.SetWidth(static_cast<float>(width));
    }
    hide();
}

bool FrmSize::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn && (watched == txtHeight || watched == txtWidth)) {
        static_cast<QLineEdit*>(watched)->clear();
    }
    return ToolDialog::eventFilter(watched, event);
}

void FrmSize::closeEvent(QCloseEvent* event) {
    // Closing from the title bar unloads the dialog: its next use starts on txtHeight.
    txtHeight->setFocus();
    ToolDialog::closeEvent(event);
    event->accept();
}

} // namespace morva
