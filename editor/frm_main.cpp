#include "editor/frm_main.h"

#include "editor/artwork.h"
#include "editor/frm_select_shape.h"
#include "editor/frm_size.h"
#include "editor/module1.h"
#include "editor/shape_widget.h"
#include "platform/fixed_window.h"
#include "platform/twips.h"
#include "platform/typed_number.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QToolButton>
#include <cmath>
#include <limits>

namespace morva {

namespace {

// Layout in twips: left, top, width, height, inside the parent's outer rectangle.
struct Place {
    int left, top, width, height;
    QRect Pixels() const { return TwipsRect(left, top, width, height); }
};

constexpr int kClientWidth = 6780;
constexpr int kClientHeight = 8430;
constexpr int kClientLeftOnScreen = 810;
constexpr int kClientTopOnScreen = 1305;

constexpr Place kFrame1{120, 120, 6500, 6500};
constexpr Place kFrame2{120, 6720, 1455, 1215};
constexpr Place kCmdBackStep{120, 240, 1215, 375};
constexpr Place kCmdNextStep{120, 720, 1215, 375};
constexpr Place kFrame3{1680, 6720, 4935, 1215};
constexpr Place kStatusBar1{0, 8055, 6780, 375};

struct Tool {
    int index;
    const char16_t* caption;
    Place place;
};
constexpr Tool kTools[] = {
    {0, u"図形変更", {120, 240, 855, 855}},
    {2, u"拡大", {960, 240, 855, 855}},
    {3, u"縮小", {1800, 240, 855, 855}},
    {4, u"サイズを指定して変更", {2640, 240, 2175, 855}},
};

// The menu tree: level, name, caption ("-": separator), shortcut.
struct MenuRow {
    int level;
    const char* name;
    const char16_t* caption;
    const char* shortcut;
};
constexpr MenuRow kMenu[] = {
    {1, "mnuFile", u"ファイル(&F)", nullptr},
    {2, "mnuNew", u"新規作成(&N)", "Ctrl+N"},
    {2, "mnuOpen", u"ファイルを開く(&O)...", "Ctrl+O"},
    {2, "mnuFileBar01", u"-", nullptr},
    {2, "mnuSave", u"上書き保存(&S)", "Ctrl+S"},
    {2, "mnuSaveAs", u"名前を付けて保存(&A)...", nullptr},
    {2, "mnuFileBar02", u"-", nullptr},
    {2, "mnuTitle", u"タイトル画面に戻る", nullptr},
    {2, "mnuFileBar03", u"-", nullptr},
    {2, "mnuExit", u"MORVA Editorの終了(&X)", nullptr},
    {1, "mnuEdit", u"編集(&E)", nullptr},
    {2, "mnuStep", u"ステップの移動", nullptr},
    {3, "mnuFirstStep", u"最初のステップに移動", nullptr},
    {3, "mnuEndStep", u"最後のステップに移動", nullptr},
    {3, "mnuEditBar01", u"-", nullptr},
    {3, "mnuBackStep", u"１つ前のステップに移動", nullptr},
    {3, "mnuNextStep", u"１つ後のステップに移動", nullptr},
    {3, "mnuStepBar02", u"-", nullptr},
    {3, "mnuToStep", u"指定したステップに移動...", nullptr},
    {2, "mnuStepControl", u"ステップの操作", nullptr},
    {3, "mnuStepCopy", u"ステップのコピー", "Ctrl+C"},
    {3, "mnuStepPaste", u"ステップの貼り付け", "Ctrl+V"},
    {3, "mnuStepBar03", u"-", nullptr},
    {3, "mnuStepClear", u"現在のステップをクリア", nullptr},
    {3, "mnuStepDelete", u"現在のステップの削除", nullptr},
    {1, "mnuHelp", u"ヘルプ(&H)", nullptr},
    {2, "mnuAbout", u"バージョン情報(&A)...", nullptr},
};

constexpr float kResizeStep = 240;

QString Text(const char16_t* literal) {
    return QString::fromUtf16(literal);
}

} // namespace

FrmMain::FrmMain(Module1& module) : module_(module) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kApplicationTitle);
    setWindowFlags(Qt::Window | kFixedBorder);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmMainClient"));
    client->setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    setCentralWidget(client);

    Frame1 = new QGroupBox(Text(u"プレイエリア"), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(kFrame1.Pixels());
    Frame1->setMouseTracking(true);
    Frame1->setContextMenuPolicy(Qt::PreventContextMenu);
    Frame1->installEventFilter(this);
    shpMain = new ShapeWidget(Frame1);

    Frame2 = new QGroupBox(Text(u"ステップ"), client);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(kFrame2.Pixels());
    cmdBackStep = new QPushButton(Text(u"前のステップ"), Frame2);
    cmdBackStep->setObjectName(QStringLiteral("cmdBackStep"));
    cmdBackStep->setGeometry(kCmdBackStep.Pixels());
    cmdNextStep = new QPushButton(Text(u"次のステップ"), Frame2);
    cmdNextStep->setObjectName(QStringLiteral("cmdNextStep"));
    cmdNextStep->setGeometry(kCmdNextStep.Pixels());
    connect(cmdBackStep, &QPushButton::clicked, this, [this] { Back(); });
    connect(cmdNextStep, &QPushButton::clicked, this, [this] { Next(); });

    Frame3 = new QGroupBox(Text(u"クリック時の動作"), client);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(kFrame3.Pixels());
    // The control array optControl: every button is named "optControl" and carries its
    // array index in the property "index" and as its id in the group (there is no 1).
    optControl = new QButtonGroup(this);
    optControl->setObjectName(QStringLiteral("optControl"));
    optControl->setExclusive(true);
    for (const Tool& tool : kTools) {
        auto* button = new QToolButton(Frame3);
        button->setObjectName(QStringLiteral("optControl"));
        button->setProperty("index", tool.index);
        button->setText(Text(tool.caption));
        button->setIcon(ToolIcon(tool.index));
        button->setIconSize(QSize(32, 32));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setGeometry(tool.place.Pixels());
        optControl->addButton(button, tool.index);
    }
    optControl->button(0)->setChecked(true);
    connect(optControl, &QButtonGroup::idClicked, this, [this](int id) { optControl_Click(id); });
    UpdatePlayAreaCursor(0);

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(kStatusBar1.Pixels());
    // A permanent widget: no status tip or message can take the line's place.
    statusText_ = new QLabel(StatusBar1);
    statusText_->setObjectName(QStringLiteral("StatusBar1SimpleText"));
    StatusBar1->addPermanentWidget(statusText_, 1);

    BuildMenus();

    const int menuHeight = menuBar()->sizeHint().height();
    const QRect clientOnScreen =
        TwipsRect(kClientLeftOnScreen, kClientTopOnScreen, kClientWidth, kClientHeight);
    setFixedSize(clientOnScreen.width(), clientOnScreen.height() + menuHeight);
    // The client area below the menu bar lands at its place on the screen.
    setGeometry(clientOnScreen.left(), clientOnScreen.top() - menuHeight, clientOnScreen.width(),
                clientOnScreen.height() + menuHeight);

    module_.frmMain = this;
}

void FrmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("frmMainMenuBar"));
    QMenu* parents[4] = {nullptr, nullptr, nullptr, nullptr};
    const int rows = static_cast<int>(std::size(kMenu));
    for (int i = 0; i < rows; ++i) {
        const MenuRow& row = kMenu[i];
        const QString name = QString::fromLatin1(row.name);
        const QString caption = Text(row.caption);
        const bool hasChildren = i + 1 < rows && kMenu[i + 1].level > row.level;
        QAction* action = nullptr;
        if (hasChildren) {
            QMenu* menu =
                row.level == 1 ? bar->addMenu(caption) : parents[row.level - 1]->addMenu(caption);
            menu->setObjectName(name);
            parents[row.level] = menu;
            action = menu->menuAction();
        } else if (caption == QStringLiteral("-")) {
            action = parents[row.level - 1]->addSeparator();
        } else {
            action = parents[row.level - 1]->addAction(caption);
            if (row.shortcut != nullptr) {
                action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
                action->setShortcutContext(Qt::WindowShortcut);
            }
        }
        action->setObjectName(name);
        // Every item is always enabled, and none writes over the status line.
        action->setStatusTip(QString());
        // Shortcuts also work while no menu has ever been opened.
        addAction(action);
    }
    auto route = [this](const char* name, auto handler) {
        auto* action = findChild<QAction*>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, handler);
    };
    route("mnuFirstStep", [this] { MoveToStep(1); });
    route("mnuEndStep", [this] { MoveToStep(module_.Store().StepCount()); });
    route("mnuBackStep", [this] { Back(); });
    route("mnuNextStep", [this] { Next(); });
    route("mnuToStep", [this] { GoToStep(); });
    // New, Open, Save, Save As, Title, Exit, the step operations and About are placed
    // here and routed by the file, step-editing and about windows' own code.
}

LiveShape& FrmMain::ShpMain() {
    return *shpMain;
}

void FrmMain::SetStatusText(const QString& text) {
    statusText_->setText(text);
}

QString FrmMain::StatusText() const {
    return statusText_->text();
}

int FrmMain::SelectedTool() const {
    return optControl->checkedId();
}

void FrmMain::MoveToStep(std::int32_t target) {
    StepStore& store = module_.Store();
    store.CommitLiveShape(*shpMain);
    store.SetCurrentStep(target);
    store.LoadStepIntoLiveShape(*shpMain);
    module_.ShowStepStatus();
}

void FrmMain::Back() {
    StepStore& store = module_.Store();
    if (store.CurrentStep() == 1) {
        module_.Boxes().Message(Text(u"現在より前のステップは存在しません。"),
                                MessageIcon::Information);
        return;
    }
    MoveToStep(store.CurrentStep() - 1);
}

void FrmMain::Next() {
    StepStore& store = module_.Store();
    store.CommitLiveShape(*shpMain);
    store.SetCurrentStep(store.CurrentStep() + 1);
    if (store.CurrentStep() <= store.StepCount()) {
        store.LoadStepIntoLiveShape(*shpMain);
    } else {
        store.AppendStep();
        BlankStepShape(*shpMain);
    }
    module_.ShowStepStatus();
}

void FrmMain::GoToStep() {
    StepStore& store = module_.Store();
    const QString prompt = Text(u"移動先のステップ数を入力してください。") +
                           QStringLiteral("\r\n\r\n") + Text(u"最小ステップ：1　最大ステップ：") +
                           QString::number(store.StepCount());
    const QString typed = module_.Boxes().InputBox(prompt);
    // A number beyond the 32-bit range names no step; it is let go like an empty answer.
    const std::optional<std::int32_t> rounded = RoundHalfEvenToInt32(LeadingNumber(typed));
    if (!rounded) {
        module_.ShowStepStatus();
        return;
    }
    const std::int32_t n = *rounded;
    if (n >= 1 && n <= store.StepCount()) {
        MoveToStep(n);
        return;
    }
    if (n != 0) {
        module_.Boxes().Message(Text(u"ステップ") + QString::number(n) + Text(u"は存在しません。"),
                                MessageIcon::Exclamation);
    }
    module_.ShowStepStatus();
}

void FrmMain::Enlarge() {
    const float height = shpMain->Height() + kResizeStep;
    const float width = shpMain->Width() + kResizeStep;
    if (height >= kSizeMax || width >= kSizeMax) {
        module_.Boxes().Message(Text(u"これ以上拡大できません。"), MessageIcon::Information);
        return;
    }
    shpMain->SetHeight(height);
    shpMain->SetWidth(width);
}

void FrmMain::Shrink() {
    const float height = shpMain->Height() - kResizeStep;
    const float width = shpMain->Width() - kResizeStep;
    if (height <= kSizeMin || width <= kSizeMin) {
        module_.Boxes().Message(Text(u"これ以上縮小できません。"), MessageIcon::Information);
        return;
    }
    shpMain->SetHeight(height);
    shpMain->SetWidth(width);
}

void FrmMain::Frame1_MouseDown(Qt::MouseButton button, float, float) {
    if (button == Qt::RightButton) {
        dragMode_ = !dragMode_;
        return;
    }
    if (button != Qt::LeftButton && button != Qt::MiddleButton) {
        return;
    }
    switch (SelectedTool()) {
    case 0:
        if (module_.frmSelectShape) {
            module_.frmSelectShape->exec();
        }
        break;
    case 2:
        Enlarge();
        break;
    case 3:
        Shrink();
        break;
    default:
        if (module_.frmSize) {
            module_.frmSize->txtHeight->setText(ShortestDecimal(shpMain->Height()));
            module_.frmSize->txtWidth->setText(ShortestDecimal(shpMain->Width()));
            module_.frmSize->exec();
        }
        break;
    }
}

void FrmMain::Frame1_MouseMove(float x, float y) {
    if (!dragMode_) {
        return;
    }
    shpMain->SetLeft(x - shpMain->Width() / 2);
    shpMain->SetTop(y - shpMain->Height() / 2);
}

void FrmMain::optControl_Click(int index) {
    UpdatePlayAreaCursor(index);
}

void FrmMain::UpdatePlayAreaCursor(int index) {
    // The hot spot is the picture's centre: the point the tool acts on.
    Frame1->setCursor(QCursor(ToolPixmap(index, devicePixelRatioF())));
}

bool FrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Frame1) {
        // The second press of a double click is a press too: two quick clicks with the
        // enlarge tool enlarge twice.
        if (event->type() == QEvent::MouseButtonPress ||
            event->type() == QEvent::MouseButtonDblClick) {
            auto* mouse = static_cast<QMouseEvent*>(event);
            const QPointF at = mouse->position();
            Frame1_MouseDown(mouse->button(), PixelsToTwips(at.x()), PixelsToTwips(at.y()));
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            const QPointF at = static_cast<QMouseEvent*>(event)->position();
            Frame1_MouseMove(PixelsToTwips(at.x()), PixelsToTwips(at.y()));
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMain::closeEvent(QCloseEvent* event) {
    // Closing the main window, by any means, ends the editor without asking.
    module_.UnloadAllForms();
    event->accept();
}

} // namespace morva
