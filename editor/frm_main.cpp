#include "editor/frm_main.h"

#include "editor/artwork.h"
#include "editor/frm_select_shape.h"
#include "editor/frm_size.h"
#include "editor/module1.h"
#include "editor/shape_widget.h"
#include "platform/accessible_role.h"
#include "platform/dropped_file.h"
#include "platform/fixed_window.h"
#include "platform/twips.h"
#include "platform/typed_number.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyleOptionGroupBox>
#include <QToolButton>
#include <QWindow>

namespace morva {

namespace {

// Layout in twips: left, top, width, height, inside the parent's outer rectangle.
constexpr int kClientWidth = 6780;
constexpr int kClientHeight = 8430;
constexpr int kClientLeftOnScreen = 810;
constexpr int kClientTopOnScreen = 1305;

constexpr TwipsPlace kFrame1{120, 120, 6500, 6500};
constexpr TwipsPlace kFrame2{120, 6720, 1455, 1215};
constexpr TwipsPlace kCmdBackStep{120, 240, 1215, 375};
constexpr TwipsPlace kCmdNextStep{120, 720, 1215, 375};
constexpr TwipsPlace kFrame3{1680, 6720, 4935, 1215};
constexpr TwipsPlace kStatusBar1{0, 8055, 6780, 375};

struct ToolButton {
    int index;
    const char16_t* caption;
    TwipsPlace place;
};
constexpr ToolButton kTools[] = {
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
    {2, "mnuSaveAs", u"名前を付けて保存(&A)...", "Ctrl+Shift+S"},
    {2, "mnuFileBar02", u"-", nullptr},
    {2, "mnuTitle", u"タイトル画面に戻る", nullptr},
    {2, "mnuFileBar03", u"-", nullptr},
    {2, "mnuExit", u"MORVA Editorの終了(&X)", "Ctrl+Q"},
    {1, "mnuEdit", u"編集(&E)", nullptr},
    {2, "mnuUndo", u"元に戻す(&U)", "Ctrl+Z"},
    {2, "mnuRedo", u"やり直し(&R)", "Ctrl+Y"},
    {2, "mnuEditBar00", u"-", nullptr},
    {2, "mnuStep", u"ステップの移動", nullptr},
    {3, "mnuFirstStep", u"最初のステップに移動", "Home"},
    {3, "mnuEndStep", u"最後のステップに移動", "End"},
    {3, "mnuEditBar01", u"-", nullptr},
    {3, "mnuBackStep", u"１つ前のステップに移動", "PgUp"},
    {3, "mnuNextStep", u"１つ後のステップに移動", "PgDown"},
    {3, "mnuStepBar02", u"-", nullptr},
    {3, "mnuToStep", u"指定したステップに移動...", "Ctrl+G"},
    {3, "mnuStepBar04", u"-", nullptr},
    {3, "mnuStepList", u"ステップ一覧...", nullptr},
    {2, "mnuStepControl", u"ステップの操作", nullptr},
    {3, "mnuStepCopy", u"ステップのコピー", "Ctrl+C"},
    {3, "mnuStepPaste", u"ステップの貼り付け", "Ctrl+V"},
    {3, "mnuStepInsert", u"ステップの挿入", nullptr},
    {3, "mnuStepBar03", u"-", nullptr},
    {3, "mnuStepClear", u"現在のステップをクリア", nullptr},
    {3, "mnuStepDelete", u"現在のステップの削除", nullptr},
    {1, "mnuHelp", u"ヘルプ(&H)", nullptr},
    {2, "mnuAbout", u"バージョン情報(&A)...", "F1"},
};

QString Text(const char16_t* literal) {
    return QString::fromUtf16(literal);
}

// The arrow keys move the shape by this much in the play area, with Shift ten times as far.
constexpr float kKeyMove = 15;

// A control's description of its own, before the news of the step and the shape.
constexpr const char* kOwnDescription = "ownDescription";
constexpr float kShiftKeyMove = 150;

// The play area: a frame that takes the keyboard focus and shows it plainly, inside its
// border, in the palette's highlight colour.
class PlayArea final : public QGroupBox {
public:
    PlayArea(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QGroupBox::paintEvent(event);
        if (!hasFocus()) {
            return;
        }
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QRect inside = style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                     QStyle::SC_GroupBoxContents, this);
        QPainter painter(this);
        painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
        painter.drawRect(inside.adjusted(2, 2, -2, -2));
    }
};

} // namespace

FrmMain::FrmMain(Module1& module) : module_(module) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kApplicationTitle);
    setWindowFlags(Qt::Window | kFixedBorder);

    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("frmMainClient"));
    client->setFixedSize(TwipsToPixels(kClientWidth), TwipsToPixels(kClientHeight));
    setCentralWidget(client);

    const auto frame = [client](const char16_t* title) {
        return new QGroupBox(Text(title), client);
    };
    Frame1 = new PlayArea(Text(u"プレイエリア"), client);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(kFrame1.Pixels());
    Frame1->setMouseTracking(true);
    Frame1->setContextMenuPolicy(Qt::PreventContextMenu);
    Frame1->installEventFilter(this);
    Frame1->setAccessibleName(Text(u"プレイエリア"));
    Frame1->setProperty(kOwnDescription, Text(u"現在のステップの図形"));
    shpMain = new ShapeWidget(Frame1);

    Frame2 = frame(u"ステップ");
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(kFrame2.Pixels());
    cmdBackStep = new QPushButton(Text(u"前のステップ"), Frame2);
    cmdBackStep->setObjectName(QStringLiteral("cmdBackStep"));
    cmdBackStep->setGeometry(kCmdBackStep.Pixels());
    cmdNextStep = new QPushButton(Text(u"次のステップ"), Frame2);
    cmdNextStep->setObjectName(QStringLiteral("cmdNextStep"));
    cmdNextStep->setGeometry(kCmdNextStep.Pixels());
    connect(cmdBackStep, &QPushButton::clicked, this,
            [this] { gate_.Run([this] { module_.Back(); }); });
    connect(cmdNextStep, &QPushButton::clicked, this,
            [this] { gate_.Run([this] { module_.Next(); }); });

    Frame3 = frame(u"クリック時の動作");
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(kFrame3.Pixels());
    // The control array optControl: every button is named "optControl" and carries its
    // array index in the property "index" and as its id in the group (there is no 1).
    optControl = new QButtonGroup(this);
    optControl->setObjectName(QStringLiteral("optControl"));
    optControl->setExclusive(true);
    for (const ToolButton& tool : kTools) {
        auto* button = new QToolButton(Frame3);
        // One exclusive group: a screen reader says "radio button", not "check box".
        SetAccessibleRole(button, QAccessible::RadioButton);
        button->setObjectName(QStringLiteral("optControl"));
        button->setProperty("index", tool.index);
        button->setText(Text(tool.caption));
        button->setIcon(ToolIcon(tool.index));
        button->setIconSize(QSize(TwipsToPixels(480), TwipsToPixels(480)));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setCheckable(true);
        button->setGeometry(tool.place.Pixels());
        button->setProperty(kOwnDescription, Text(u"プレイエリアをクリックした時の動作"));
        optControl->addButton(button, tool.index);
    }
    optControl->button(0)->setChecked(true);
    // The play area comes after the step buttons and before the tools.
    setTabOrder(cmdNextStep, Frame1);
    setTabOrder(Frame1, optControl->button(0));
    connect(optControl, &QButtonGroup::idClicked, this, [this](int id) { optControl_Click(id); });
    // The play area's cursor is made when the window is first shown, at its screen's ratio.

    StatusBar1 = new QStatusBar(client);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(kStatusBar1.Pixels());
    // A permanent widget: no status tip or message can take the line's place.
    statusText_ = new QLabel(StatusBar1);
    statusText_->setObjectName(QStringLiteral("StatusBar1SimpleText"));
    StatusBar1->addPermanentWidget(statusText_, 1);

    BuildMenus();

    // Placed when first shown: the menu bar's height is known only once its texts are laid
    // out, and the editor's start need not lay them out for a window it does not show yet.

    setAcceptDrops(true);

    shpMain->Show(module_.ShapeValues());
    connect(&module_, &Module1::ShapeChanged, shpMain, &ShapeWidget::Show);
    setWindowTitle(module_.Caption());
    connect(&module_, &Module1::CaptionChanged, this, &QWidget::setWindowTitle);
    connect(&module_, &Module1::StatusChanged, statusText_, &QLabel::setText);
    // A screen reader hears every step move and every change of the shape: the controls a
    // person works from carry the news in their description, and a change of the description
    // of the one with the focus is spoken.
    // A step move tells both its shape and its status line: the news goes out once, when the
    // command is over, so that the reader never hears a half-told state.
    connect(&module_, &Module1::StatusChanged, this, &FrmMain::TellNewsSoon);
    connect(&module_, &Module1::ShapeChanged, this, &FrmMain::TellNewsSoon);
    TellNews();
}

void FrmMain::TellNewsSoon() {
    if (newsPending_) {
        return;
    }
    newsPending_ = true;
    QMetaObject::invokeMethod(this, &FrmMain::TellNews, Qt::QueuedConnection);
}

void FrmMain::TellNews() {
    newsPending_ = false;
    const QString news =
        module_.StatusText().isEmpty()
            ? DescribeShape(module_.Shape())
            : module_.StatusText() + QStringLiteral("、") + DescribeShape(module_.Shape());
    for (QWidget* control : {static_cast<QWidget*>(cmdBackStep), static_cast<QWidget*>(cmdNextStep),
                             static_cast<QWidget*>(Frame1)}) {
        Tell(control, news);
    }
    for (QAbstractButton* tool : optControl->buttons()) {
        Tell(tool, news);
    }
}

void FrmMain::Tell(QWidget* control, const QString& news) {
    const QString own = control->property(kOwnDescription).toString();
    control->setAccessibleDescription(own.isEmpty() ? news : own + QStringLiteral("。") + news);
}

void FrmMain::AttachDialogs(FrmSelectShape& picker, FrmSize& size, QDialog* about) {
    frmSelectShape_ = &picker;
    frmSize_ = &size;
    frmAbout_ = about;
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
    auto route = [this](const char* name, auto command) {
        auto* action = findChild<QAction*>(QString::fromLatin1(name));
        connect(action, &QAction::triggered, this, [this, command] { gate_.Run(command); });
    };
    Module1& m = module_;
    route("mnuNew", [&m] { m.New(); });
    route("mnuOpen", [&m] { m.Open(); });
    route("mnuSave", [&m] { m.Save(); });
    route("mnuSaveAs", [&m] { m.SaveAs(); });
    route("mnuTitle", [&m] { m.BackToTitle(); });
    route("mnuExit", [&m] { m.Exit(); });
    route("mnuUndo", [&m] { m.Undo(); });
    route("mnuRedo", [&m] { m.Redo(); });
    route("mnuFirstStep", [&m] { m.FirstStep(); });
    route("mnuEndStep", [&m] { m.LastStep(); });
    route("mnuBackStep", [&m] { m.Back(); });
    route("mnuNextStep", [&m] { m.Next(); });
    route("mnuToStep", [&m] { m.GoToStep(); });
    route("mnuStepList", [this] { emit StepListWanted(); });
    route("mnuStepCopy", [&m] { m.StepCopy(); });
    route("mnuStepPaste", [&m] { m.StepPaste(); });
    route("mnuStepInsert", [&m] { m.StepInsert(); });
    route("mnuStepClear", [&m] { m.StepClear(); });
    route("mnuStepDelete", [&m] { m.StepDelete(); });
    route("mnuAbout", [this] {
        if (frmAbout_ != nullptr) {
            frmAbout_->exec();
        }
    });

    // Greyed while there is nothing to take back or to do again.
    auto* undo = findChild<QAction*>(QStringLiteral("mnuUndo"));
    auto* redo = findChild<QAction*>(QStringLiteral("mnuRedo"));
    redo->setShortcuts(
        {QKeySequence(QStringLiteral("Ctrl+Y")), QKeySequence(QStringLiteral("Ctrl+Shift+Z"))});
    // The first and last step also answer to the keys text editors give them.
    const auto alsoAnswers = [this](const char* name, const char* extra) {
        auto* action = findChild<QAction*>(QString::fromLatin1(name));
        action->setShortcuts({action->shortcut(), QKeySequence(QString::fromLatin1(extra))});
    };
    alsoAnswers("mnuFirstStep", "Ctrl+Home");
    alsoAnswers("mnuEndStep", "Ctrl+End");
    undo->setEnabled(module_.CanUndo());
    redo->setEnabled(module_.CanRedo());
    connect(&module_, &Module1::UndoOfferChanged, this, [undo, redo](bool canUndo, bool canRedo) {
        undo->setEnabled(canUndo);
        redo->setEnabled(canRedo);
    });
}

const ShapeWidget& FrmMain::ShpMain() const {
    return *shpMain;
}

QString FrmMain::StatusText() const {
    return statusText_->text();
}

Tool FrmMain::SelectedTool() const {
    return static_cast<Tool>(optControl->checkedId());
}

void FrmMain::Frame1_MouseDown(Qt::MouseButton button, float, float) {
    if (button == Qt::RightButton) {
        dragMode_ = !dragMode_;
        if (!dragMode_) {
            module_.EndDrag();
        }
        return;
    }
    if (button != Qt::LeftButton && button != Qt::MiddleButton) {
        return;
    }
    gate_.Run([this] {
        const LiveShape& shape = module_.Shape();
        switch (SelectedTool()) {
        case Tool::ChangeShape:
            if (frmSelectShape_ != nullptr) {
                if (const std::optional<std::int16_t> kind = frmSelectShape_->ChooseKind()) {
                    module_.ChangeKind(*kind);
                }
            }
            break;
        case Tool::Enlarge:
            module_.Enlarge();
            break;
        case Tool::Shrink:
            module_.Shrink();
            break;
        case Tool::SpecifySize:
            if (frmSize_ != nullptr) {
                if (const auto size = frmSize_->AskSize(ShortestDecimal(shape.Height()),
                                                        ShortestDecimal(shape.Width()))) {
                    module_.ChangeSize(size->height, size->width);
                }
            }
            break;
        }
    });
}

bool FrmMain::Frame1_KeyDown(const QKeyEvent& key) {
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier) {
        return false;
    }
    switch (key.key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // As a left click: a held key does not open a dialog again and again.
        if (!key.isAutoRepeat() && modifiers == Qt::NoModifier) {
            Frame1_MouseDown(Qt::LeftButton, 0, 0);
        }
        return true;
    default:
        break;
    }
    const float step = modifiers == Qt::ShiftModifier ? kShiftKeyMove : kKeyMove;
    float dx = 0;
    float dy = 0;
    switch (key.key()) {
    case Qt::Key_Left:
        dx = -step;
        break;
    case Qt::Key_Right:
        dx = step;
        break;
    case Qt::Key_Up:
        dy = -step;
        break;
    case Qt::Key_Down:
        dy = step;
        break;
    default:
        return false;
    }
    if (!gate_.Running()) {
        module_.MoveBy(dx, dy);
    }
    return true;
}

void FrmMain::Frame1_MouseMove(float x, float y) {
    if (!dragMode_ || gate_.Running()) {
        return;
    }
    module_.DragTo(x, y);
}

void FrmMain::optControl_Click(int index) {
    UpdatePlayAreaCursor(index);
}

void FrmMain::UpdatePlayAreaCursor(int index) {
    // Made only when the tool or the pixel ratio changes, not on every showing: each new
    // picture cursor is drawn again and, on X11, sent to the server.
    const qreal ratio = devicePixelRatioF();
    if (index == cursorTool_ && ratio == cursorRatio_) {
        return;
    }
    cursorTool_ = index;
    cursorRatio_ = ratio;
    // The hot spot is the picture's centre: the point the tool acts on.
    Frame1->setCursor(ToolCursor(index, ratio));
}

void FrmMain::Place() {
    if (placed_) {
        return;
    }
    placed_ = true;
    const int menuHeight = menuBar()->sizeHint().height();
    const QRect clientOnScreen =
        TwipsRect(kClientLeftOnScreen, kClientTopOnScreen, kClientWidth, kClientHeight);
    setFixedSize(clientOnScreen.width(), clientOnScreen.height() + menuHeight);
    // The client area below the menu bar lands at its place on the screen.
    setGeometry(clientOnScreen.left(), clientOnScreen.top() - menuHeight, clientOnScreen.width(),
                clientOnScreen.height() + menuHeight);
}

void FrmMain::KeepStatusSize() {
    if (statusSizeKept_) {
        return;
    }
    statusSizeKept_ = true;
    // The status text keeps the size its bar gives it at the first showing. A text of another
    // width (every step move, every open) then repaints the label alone; a label that could
    // grow would relayout the bar each time and shape its text for size hints.
    StatusBar1->layout()->activate();
    statusText_->setFixedSize(statusText_->size());
}

void FrmMain::setVisible(bool visible) {
    if (visible) {
        Place();
    }
    QMainWindow::setVisible(visible);
}

void FrmMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    KeepStatusSize();
    if (!cursorFollowsScreen_ && windowHandle() != nullptr) {
        cursorFollowsScreen_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this,
                [this] { UpdatePlayAreaCursor(optControl->checkedId()); });
    }
    UpdatePlayAreaCursor(optControl->checkedId());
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
        if (event->type() == QEvent::KeyPress) {
            return Frame1_KeyDown(*static_cast<QKeyEvent*>(event));
        }
        if (event->type() == QEvent::FocusOut) {
            // A run of arrow-key moves ends with the focus; it undoes as one.
            module_.EndDrag();
            Frame1->update();
        }
        if (event->type() == QEvent::FocusIn) {
            Frame1->update();
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmMain::closeEvent(QCloseEvent* event) {
    // Unsaved work is asked about first, unless the editor is already ending or the desktop
    // session is: a logout must never wait on a box.
    if (!module_.Unloading() && !module_.SessionEnding()) {
        bool proceed = false;
        gate_.Run([&] { proceed = module_.PromptSaveChanges(); });
        if (!proceed) {
            event->ignore();
            return;
        }
    }
    module_.UnloadAllForms();
    event->accept();
}

void FrmMain::dragEnterEvent(QDragEnterEvent* event) {
    AcceptFileDrag(event);
}

void FrmMain::dropEvent(QDropEvent* event) {
    if (const std::optional<QString> path = TakeDroppedFile(event)) {
        gate_.Run([&] { module_.OpenNamedFile(*path, true); });
    }
}

} // namespace morva
