#include "editor/frm_select_shape.h"

#include "editor/shape_widget.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace morva {

namespace {

// Layout in twips, inside the client area.
constexpr int kClientWidth = 4410;
constexpr int kClientHeight = 1935;
constexpr TwipsPlace kLabel1{120, 120, 3090, 180};
constexpr TwipsPlace kLstShape{120, 360, 4095, 780};
constexpr TwipsPlace kCmdClose{3000, 1320, 1215, 495};

// The list's rows, in order. There is no row for Oval: the picker cannot make a shape oval.
constexpr std::int16_t kItems[] = {0, 1, 3, 4, 5};

} // namespace

FrmSelectShape::FrmSelectShape(QWidget* parent)
    : ToolDialog(QStringLiteral("変更後の図形を選択"), kClientWidth, kClientHeight, parent) {
    setObjectName(QStringLiteral("frmSelectShape"));

    // Made in tab order: cmdClose first, so the focus starts there.
    cmdClose = new QPushButton(QStringLiteral("閉じる"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setGeometry(kCmdClose.Pixels());
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, [this] { cmdClose_Click(); });

    lstShape = new QListWidget(this);
    lstShape->setObjectName(QStringLiteral("lstShape"));
    lstShape->setGeometry(kLstShape.Pixels());
    lstShape->setSelectionMode(QAbstractItemView::SingleSelection);
    lstShape->setSortingEnabled(false);
    lstShape->setAccessibleName(QStringLiteral("変更後の図形"));
    lstShape->setAccessibleDescription(QStringLiteral("どの図形に変更するか選択してください。"));
    setTabOrder(cmdClose, lstShape);

    Label1 = new QLabel(QStringLiteral("どの図形に変更するか選択してください。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(kLabel1.TopLeft());
    FitOnShow(Label1);

    cmdClose->setFocus();
    Form_Load();
}

std::optional<std::int16_t> FrmSelectShape::ChooseKind() {
    if (isVisible()) {
        return std::nullopt;
    }
    chosen_.reset();
    exec();
    return chosen_;
}

void FrmSelectShape::Form_Load() {
    lstShape->clear();
    for (const std::int16_t kind : kItems) {
        lstShape->addItem(ShapeKindName(kind));
    }
}

void FrmSelectShape::cmdClose_Click() {
    const QList<QListWidgetItem*> selected = lstShape->selectedItems();
    if (!selected.isEmpty()) {
        chosen_ = kItems[static_cast<std::size_t>(lstShape->row(selected.front()))];
    }
    hide();
}

void FrmSelectShape::closeEvent(QCloseEvent* event) {
    // Closing from the title bar unloads the picker: its next use starts afresh.
    chosen_.reset();
    Form_Load();
    cmdClose->setFocus();
    ToolDialog::closeEvent(event);
    event->accept();
}

} // namespace morva
