#include "editor/frm_title.h"

#include "editor/app_info.h"
#include "editor/artwork.h"
#include "editor/module1.h"
#include "editor/svg_picture.h"
#include "platform/accessible_role.h"
#include "platform/dropped_file.h"
#include "platform/fixed_window.h"
#include "platform/twips.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <algorithm>

namespace morva {

namespace {

// Layout in twips: the window's client area, then each control inside its parent.
constexpr TwipsPlace kClientOnScreen{615, 810, 6900, 9780};
constexpr TwipsPlace kImgTitle{855, 120, 5190, 2085};
// The three rows stand 2400 twips apart, with tops at 2280, 4680 and 7080. A picture ends at 120 +
// 2220 = 2340, which leaves 180 twips before its frame at 2520.
constexpr TwipsPlace kImgNew{120, 2280, 2220, 2220};
constexpr TwipsPlace kFrame1{2520, 2280, 4215, 2175};
constexpr TwipsPlace kImgEdit{120, 4680, 2220, 2220};
constexpr TwipsPlace kFrame2{2520, 4680, 4215, 2175};
constexpr TwipsPlace kImgExit{120, 7080, 2220, 2220};
constexpr TwipsPlace kFrame3{2520, 7080, 4215, 2175};
// Relative to the frame and shared by all three: 120 + 3975 = 4095 of 4215 leaves 120 twips free
// at the right, 240 + 1815 = 2055 of 2175 the same below.
constexpr TwipsPlace kLabelInFrame{120, 240, 3975, 1815};
// 9405 + 375 = 9780, the client height, so the bar ends at the bottom edge.
constexpr TwipsPlace kStatusBar1{0, 9405, 6900, 375};

const QString kChooseHint = QStringLiteral("作業内容を選択してください。");
constexpr const char* kHintProperty = "hint";

// A frame whose inside is the window's own paper: the style may tint a frame's inside, which
// on this window's white reads as a grey box.
class PaperFrame final : public QGroupBox {
public:
    PaperFrame(const QString& title, QWidget* parent) : QGroupBox(title, parent) {}

protected:
    void paintEvent(QPaintEvent* event) override {
        QGroupBox::paintEvent(event);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QRect frame =
            style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, this);
        const QRect contents = style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxContents, this);
        // Inside the frame's line and its rounded corners, below the caption.
        QRect paper = frame.adjusted(3, 3, -3, -3);
        paper.setTop(std::max(paper.top(), contents.top()));
        QPainter(this).fillRect(paper, palette().color(QPalette::Window));
    }
};

QString VersionText() {
    return QStringLiteral("MORVA Editorのバージョン情報 - ") + kApplicationTitle +
           QLatin1Char(' ') + kApplicationVersion;
}

} // namespace

FrmTitle::FrmTitle(Module1& module) : module_(module) {
    setObjectName(QStringLiteral("frmTitle"));
    // A top-level window, not a filler, to assistive technology.
    SetAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("MORVA Editor - 作業内容の選択"));
    setWindowFlags(Qt::Window | kFixedBorder);
    setFixedSize(kClientOnScreen.Pixels().size());
    setGeometry(kClientOnScreen.Pixels());
    setAutoFillBackground(true);
    // White paper with black text, whatever the desktop's colours: the pair is forced together.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    white.setColor(QPalette::WindowText, Qt::black);
    white.setColor(QPalette::Text, Qt::black);
    setPalette(white);
    setMouseTracking(true);
    setAcceptDrops(true);

    auto picture = [this](const char* name, TitlePicture art, TwipsPlace place, bool clickable,
                          const QString& accessibleName, const QString& hint) {
        auto* p = new SvgPicture(TitlePictureIcon(art), clickable, this);
        // The logo is a picture to a screen reader, not a button; told before it is named.
        if (!clickable) {
            SetAccessibleRole(p, QAccessible::Graphic);
        }
        p->setObjectName(QString::fromLatin1(name));
        p->setGeometry(place.Pixels());
        p->setAccessibleName(accessibleName);
        // The status line's hint while the pointer is over it.
        p->setProperty(kHintProperty, hint);
        p->installEventFilter(this);
        return p;
    };
    imgTitle = picture("imgTitle", TitlePicture::Title, kImgTitle, false,
                       QStringLiteral("MORVA Editor"), VersionText());
    // The logo says which version this is.
    imgTitle->setAccessibleDescription(VersionText());
    imgNew = picture("imgNew", TitlePicture::New, kImgNew, true, QStringLiteral("新規作成"),
                     QStringLiteral("MORVAの問題を新しく作成します。"));
    imgEdit = picture("imgEdit", TitlePicture::Edit, kImgEdit, true, QStringLiteral("編集"),
                      QStringLiteral("MORVAの問題を確認・編集します。"));
    imgExit = picture("imgExit", TitlePicture::Exit, kImgExit, true, QStringLiteral("終了"),
                      QStringLiteral("MORVA Editorを終了します。"));
    connect(imgNew, &QAbstractButton::clicked, this, [this] { imgNew_Click(); });
    connect(imgEdit, &QAbstractButton::clicked, this, [this] { imgEdit_Click(); });
    connect(imgExit, &QAbstractButton::clicked, this, [this] { imgExit_Click(); });

    // The frames and labels only explain: the pointer over them leaves the hint as it was.
    auto frame = [this](const char* name, const QString& caption, TwipsPlace place,
                        const char* labelName, const QString& text, QLabel*& label) {
        auto* box = new PaperFrame(caption, this);
        box->setObjectName(QString::fromLatin1(name));
        box->setGeometry(place.Pixels());
        box->setAutoFillBackground(true);
        box->setAttribute(Qt::WA_NoMousePropagation);
        label = new QLabel(text, box);
        label->setObjectName(QString::fromLatin1(labelName));
        label->setGeometry(kLabelInFrame.Pixels());
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setAttribute(Qt::WA_TranslucentBackground);
        label->setAttribute(Qt::WA_NoMousePropagation);
        // The style may draw the frame's top line below its caption, where the label begins:
        // the text starts clear of it, the label keeps its place.
        const int clear = box->contentsRect().top() + 2 - label->y();
        label->setContentsMargins(0, std::max(0, clear), 0, 0);
        return box;
    };
    Frame1 = frame("Frame1", QStringLiteral("新規作成"), kFrame1, "Label1",
                   QStringLiteral("新しくMORVAの問題を作成します。問題データが１つもない場合は、"
                                  "この項目を選択して新しい問題を作成してください。"),
                   Label1);
    Frame2 = frame("Frame2", QStringLiteral("編集"), kFrame2, "Label2",
                   QStringLiteral("MORVAの問題を確認・編集します。既にある問題データの詳細を確認"
                                  "したり、加工を加える場合はこの項目を選択してください。"),
                   Label2);
    Frame3 = frame("Frame3", QStringLiteral("終了"), kFrame3, "Label3",
                   QStringLiteral("MORVA Editorを終了します。作成した問題データは自動保存されま"
                                  "せんので、必ず保存処理を行ってから終了するようにしてください。"),
                   Label3);

    // Each choice is described to a screen reader by the text that explains it beside it.
    imgNew->setAccessibleDescription(Label1->text());
    imgEdit->setAccessibleDescription(Label2->text());
    imgExit->setAccessibleDescription(Label3->text());

    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    StatusBar1->setGeometry(kStatusBar1.Pixels());
    StatusBar1->setAttribute(Qt::WA_NoMousePropagation);
    StatusBar1->setAutoFillBackground(true);
    StatusBar1->setPalette(QWidget::style()->standardPalette());
    statusText_ = new QLabel(StatusBar1);
    statusText_->setObjectName(QStringLiteral("StatusBar1SimpleText"));
    StatusBar1->addPermanentWidget(statusText_, 1);

    SetTitleStatus(kChooseHint);
}

void FrmTitle::SetTitleStatus(const QString& text) {
    statusText_->setText(text);
}

QString FrmTitle::StatusText() const {
    return statusText_->text();
}

void FrmTitle::imgNew_Click() {
    gate_.Run([this] { module_.NewFromTitle(); });
}

void FrmTitle::imgEdit_Click() {
    // On success the document asks for the main window; otherwise this window stays.
    gate_.Run([this] { module_.OpenProblem(); });
}

void FrmTitle::imgExit_Click() {
    gate_.Run([this] { module_.UnloadAllForms(); });
}

bool FrmTitle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        // Each picture's description is the status line it shows.
        if (watched == imgTitle || watched == imgNew || watched == imgEdit || watched == imgExit) {
            SetTitleStatus(watched->property(kHintProperty).toString());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmTitle::mouseMoveEvent(QMouseEvent* event) {
    SetTitleStatus(kChooseHint);
    QWidget::mouseMoveEvent(event);
}

// A close that UnloadAllForms started comes back into it here. That nested call closes the windows
// still left and leaves ending the process to the outer one.
void FrmTitle::closeEvent(QCloseEvent* event) {
    // Whenever this window is shown there is no unsaved work: it ends the editor unasked.
    module_.UnloadAllForms();
    event->accept();
}

void FrmTitle::dragEnterEvent(QDragEnterEvent* event) {
    AcceptFileDrag(event);
}

void FrmTitle::dropEvent(QDropEvent* event) {
    if (const std::optional<QString> path = TakeDroppedFile(event)) {
        // The false is promptFirst: on this window nothing waits to be saved.
        gate_.Run([&] { module_.OpenNamedFile(*path, false); });
    }
}

} // namespace morva
